#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace app_it {

struct RunResult {
    int exitCode = -1;
    std::string out;
    std::string err;
};

inline std::string quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) {
        if (c == '\'')
            q += "'\\''";
        else
            q += c;
    }
    return q + "'";
}

inline std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// A fresh folder under the build tree for one test.
inline std::string scratchDir(const std::string& name) {
    const std::string dir = std::string(BRONTEL_TEST_BINARY_DIR) + "/it_scratch/" + name;
    std::system(("rm -rf " + quote(dir) + " && mkdir -p " + quote(dir)).c_str());
    return dir;
}

// Runs the brontel executable with `env` assignments and `args`; stdout and stderr are captured apart. With
// `timeoutSeconds`, a run still going then is killed and exits with 124.
inline RunResult runBrontel(const std::vector<std::string>& args, const std::string& workDir,
                            const std::vector<std::string>& env = {}, int timeoutSeconds = 0) {
    std::string cmd = "cd " + quote(workDir) + " && ";
    if (timeoutSeconds > 0) cmd += "timeout -k 5 " + std::to_string(timeoutSeconds) + " ";
    cmd += "env";
    for (const auto& e : env) cmd += " " + quote(e);
    cmd += " " + quote(BRONTEL_EXE);
    for (const auto& a : args) cmd += " " + quote(a);
    const std::string outFile = workDir + "/stdout.txt";
    const std::string errFile = workDir + "/stderr.txt";
    cmd += " >" + quote(outFile) + " 2>" + quote(errFile);
    RunResult r;
    const int status = std::system(cmd.c_str());
    if (status != -1 && WIFEXITED(status)) r.exitCode = WEXITSTATUS(status);
    r.out = slurp(outFile);
    r.err = slurp(errFile);
    return r;
}

}  // namespace app_it
