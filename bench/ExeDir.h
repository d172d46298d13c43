#pragma once

#include <unistd.h>

#include <string>

namespace bench_support {

// The folder of the running executable: the build's other programs are found from there.
inline std::string exeDir() {
    char buf[4096];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return ".";
    std::string p(buf, static_cast<size_t>(n));
    return p.substr(0, p.find_last_of('/'));
}

}  // namespace bench_support
