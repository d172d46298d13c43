#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Log.h"

namespace kavro {

// What the brontel executable was asked to do.
struct LaunchOptions {
    bool headless = false;
    uint64_t frames = 0;  // 0 = until quit (headless: see frameLimit)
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
    std::string record;       // write the stage run as a replay
    std::string replay;       // play a replay back and check it
    bool fullscreen = false;  // desktop: start fullscreen
    bool verbose = false;     // log info and debug lines too
    bool quiet = false;       // log errors only
    bool help = false;
    bool version = false;
};

// A headless run given no --frames still ends by itself: a stage run without a touch script when the
// stage's result shows, a touch-script run SCRIPT_TAIL_FRAMES after its last touch, any other run after
// DEFAULT_HEADLESS_FRAMES.
constexpr uint64_t DEFAULT_HEADLESS_FRAMES = 3600;
constexpr uint64_t SCRIPT_TAIL_FRAMES = 600;

// False with one line in `error` for an unknown option or a bad value.
bool parseLaunchOptions(const std::vector<std::string>& args, LaunchOptions& out, std::string& error);

// The options and what they do, generated from the same table the parser reads.
std::string launchUsage();

// What the log shows: errors and warnings, errors only with --quiet, everything with --verbose.
engine::Log::Level logLevel(const LaunchOptions& options);
// Whether the run ends when the stage's result shows.
bool endsAtStageResult(const LaunchOptions& options);
// The frames after which the run stops, 0 for no limit; `lastScriptedFrame` is the frame of the touch
// script's last touch.
uint64_t frameLimit(const LaunchOptions& options, uint64_t lastScriptedFrame);
// What the run plays, for its closing line: "the game", "the world demo", "stage 3 hard with the full
// autoplay pilot"; "the game with touches from NAME" for a touch-script run (the file's name without its folder).
std::string describeRun(const LaunchOptions& options);

}  // namespace kavro
