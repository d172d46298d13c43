// libFuzzer harness for the raw store file: any bytes as brontel.db open (a damaged file moved aside and
// salvaged), read and take a write, or fall back to memory with a message; never a crash.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/platform/KeyValueStore.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    namespace fs = std::filesystem;
    // Removed when the process ends.
    static const struct Scratch {
        fs::path dir = fs::temp_directory_path() / ("brontel-fuzz-store-" + std::to_string(getpid()));
        ~Scratch() {
            std::error_code ec;
            fs::remove_all(dir, ec);
        }
    } scratch;
    const fs::path& dir = scratch.dir;
    std::error_code ec;
    fs::remove_all(dir, ec);
    fs::create_directories(dir, ec);
    std::ofstream(dir / engine::KeyValueStore::kFileName, std::ios::binary)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    engine::KeyValueStore& kv = engine::KeyValueStore::getInstance();
    std::string error;
    const bool opened = kv.open(dir.string(), &error);
    if (!opened && error.empty()) std::abort();
    (void)kv.getDataForKey("userData");
    (void)kv.getStringForKey("displayName", "");
    (void)kv.getBoolForKey("muteMusic", false);
    kv.setStringForKey("displayName", "fuzz");
    if (kv.getStringForKey("displayName", "") != "fuzz" && !kv.readFailed()) std::abort();
    kv.close();
    return 0;
}
