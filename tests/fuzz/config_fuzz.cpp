// libFuzzer harness for data/config.json: each input is read as the configuration file, checked against its own
// digest (so the parser behind the integrity check is reached), and gives a state and a message, never a crash.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "game/model/ConfigDigest.h"
#include "game/model/GameModel.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Removed when the process ends.
    static const struct Scratch {
        std::string path =
            (std::filesystem::temp_directory_path() / ("brontel-fuzz-config-" + std::to_string(getpid()) + ".json"))
                .string();
        ~Scratch() { std::remove(path.c_str()); }
    } scratch;
    const std::string& path = scratch.path;
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    const std::string digested = text.substr(0, text.find('\0'));
    kavro::GameModel& model = *kavro::GameModel::getInstance();
    model.loadMapData(path, kavro::md5Hex(digested.data(), digested.size()));
    using State = kavro::GameModel::ConfigState;
    if (model.getConfigState() == State::OK) {
        if (!model.getConfigMessage().empty() || !model.config["map_data"].is_array()) std::abort();
    } else if (model.getConfigMessage().empty()) {
        std::abort();
    }
    return 0;
}
