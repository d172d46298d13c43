#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kavro {

// What the brontel executable was asked to do.
struct LaunchOptions {
    bool headless = false;
    uint64_t frames = 0;  // 0 = until quit
    float dt = 0.f;       // 0 = the backend's own frame time
    bool hasSeed = false;
    long seed = 0;
    std::string dataDir;              // "" = the user's data directory
    std::vector<std::string> assets;  // extra search paths, in order
    std::string screenshot;
    bool demo = false;
    std::string demoName;
    int stage = 0;     // 0 = none
    std::string mode;  // "", "easy" or "hard"
    std::string server;
    std::string touchScript;
    std::string autoplay;  // "", "full" or "passive"
    std::string timeline;
    bool help = false;
};

// False with one line in `error` for an unknown option or a bad value.
bool parseLaunchOptions(const std::vector<std::string>& args, LaunchOptions& out, std::string& error);

const char* launchUsage();

}  // namespace kavro
