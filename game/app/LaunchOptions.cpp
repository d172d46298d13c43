#include "game/app/LaunchOptions.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "game/app/DemoScene.h"

namespace kavro {

namespace {

bool parseInteger(const std::string& text, long long minValue, long long& out) {
    if (text.empty()) return false;
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || v < minValue) return false;
    out = v;
    return true;
}

bool parsePositiveFloat(const std::string& text, float& out) {
    if (text.empty()) return false;
    errno = 0;
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    if (errno != 0 || *end != '\0' || !std::isfinite(v) || v <= 0.0 || v > 1.0) return false;
    out = static_cast<float>(v);
    return true;
}

}  // namespace

const char* launchUsage() {
    return "usage: brontel [options]\n"
           "  --headless            no window, no audio device, fixed frame time\n"
           "  --frames N            stop after N frames\n"
           "  --dt S                frame time in seconds (0 < S <= 1); the desktop then steps by S too\n"
           "  --seed N              seed of the game's random numbers (default: the time)\n"
           "  --data-dir DIR        where the key/value store lives\n"
           "                        (default $XDG_DATA_HOME/brontel or ~/.local/share/brontel)\n"
           "  --assets DIR          search DIR for assets before the built-in folders (repeatable)\n"
           "  --screenshot FILE     desktop: write the last frame as a PNG after the run\n"
           "  --demo [NAME]         run a demo instead of the game (NAME: showcase, the default, world or combat)\n"
           "  --stage N             go straight into stage N (1-12) after the start-up load\n"
           "  --mode easy|hard      play mode for --stage (easy by default)\n"
           "  --server URL          score server address\n"
           "  --touch-script FILE   headless: replay scripted touches\n"
           "  --autoplay [SKILL]    the autoplay pilot plays (SKILL: full, the default, or passive); headless it\n"
           "                        needs --stage and ends when the result shows, with a 'result:' line\n"
           "  --timeline FILE       with --autoplay: write what is on screen every half second (CSV)\n"
           "  --help                this text\n";
}

bool parseLaunchOptions(const std::vector<std::string>& args, LaunchOptions& out, std::string& error) {
    out = LaunchOptions();
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](std::string& v) {
            if (i + 1 >= args.size()) {
                error = a + " needs a value";
                return false;
            }
            v = args[++i];
            return true;
        };
        std::string v;
        if (a == "--help" || a == "-h") {
            out.help = true;
        } else if (a == "--headless") {
            out.headless = true;
        } else if (a == "--frames") {
            long long n = 0;
            if (!value(v)) return false;
            if (!parseInteger(v, 1, n)) {
                error = "--frames needs a whole number of at least 1, not '" + v + "'";
                return false;
            }
            out.frames = static_cast<uint64_t>(n);
        } else if (a == "--dt") {
            if (!value(v)) return false;
            if (!parsePositiveFloat(v, out.dt)) {
                error = "--dt needs a frame time in seconds above 0 and at most 1, not '" + v + "'";
                return false;
            }
        } else if (a == "--seed") {
            long long n = 0;
            if (!value(v)) return false;
            if (!parseInteger(v, 0, n) || n > 0x7fffffffLL) {
                error = "--seed needs a whole number from 0 to 2147483647, not '" + v + "'";
                return false;
            }
            out.hasSeed = true;
            out.seed = static_cast<long>(n);
        } else if (a == "--data-dir") {
            if (!value(out.dataDir)) return false;
            if (out.dataDir.empty()) {
                error = "--data-dir needs a folder";
                return false;
            }
        } else if (a == "--assets") {
            if (!value(v)) return false;
            if (v.empty()) {
                error = "--assets needs a folder";
                return false;
            }
            out.assets.push_back(v);
        } else if (a == "--screenshot") {
            if (!value(out.screenshot)) return false;
            if (out.screenshot.empty()) {
                error = "--screenshot needs a file name";
                return false;
            }
        } else if (a == "--demo") {
            out.demo = true;
            out.demoName = DemoScene::DEFAULT_DEMO;
            if (i + 1 < args.size() && args[i + 1].rfind("--", 0) != 0) {
                out.demoName = args[++i];
                if (!DemoScene::isKnownDemo(out.demoName)) {
                    error = "unknown demo '" + out.demoName + "' (known: " + DemoScene::DEFAULT_DEMO + ", " +
                            DemoScene::WORLD_DEMO + ", " + DemoScene::COMBAT_DEMO + ")";
                    return false;
                }
            }
        } else if (a == "--stage") {
            long long n = 0;
            if (!value(v)) return false;
            if (!parseInteger(v, 1, n) || n > 12) {
                error = "--stage needs a stage number from 1 to 12, not '" + v + "'";
                return false;
            }
            out.stage = static_cast<int>(n);
        } else if (a == "--mode") {
            if (!value(out.mode)) return false;
            if (out.mode != "easy" && out.mode != "hard") {
                error = "--mode needs easy or hard, not '" + out.mode + "'";
                return false;
            }
        } else if (a == "--server") {
            if (!value(out.server)) return false;
            if (out.server.empty()) {
                error = "--server needs an address";
                return false;
            }
        } else if (a == "--autoplay") {
            out.autoplay = "full";
            if (i + 1 < args.size() && args[i + 1].rfind("--", 0) != 0) {
                out.autoplay = args[++i];
                if (out.autoplay != "full" && out.autoplay != "passive") {
                    error = "--autoplay takes full or passive, not '" + out.autoplay + "'";
                    return false;
                }
            }
        } else if (a == "--timeline") {
            if (!value(out.timeline)) return false;
            if (out.timeline.empty()) {
                error = "--timeline needs a file name";
                return false;
            }
        } else if (a == "--touch-script") {
            if (!value(out.touchScript)) return false;
            if (out.touchScript.empty()) {
                error = "--touch-script needs a file name";
                return false;
            }
        } else {
            error = "unknown option '" + a + "' (see --help)";
            return false;
        }
    }
    if (!out.touchScript.empty() && !out.headless) {
        error = "--touch-script needs --headless";
        return false;
    }
    if (!out.autoplay.empty() && !out.touchScript.empty()) {
        error = "--autoplay and --touch-script both want the finger";
        return false;
    }
    if (!out.autoplay.empty() && out.headless && out.stage == 0) {
        error = "--autoplay with --headless needs --stage";
        return false;
    }
    if (!out.timeline.empty() && out.autoplay.empty()) {
        error = "--timeline goes with --autoplay";
        return false;
    }
    if (!out.mode.empty() && out.stage == 0) {
        error = "--mode goes with --stage";
        return false;
    }
    return true;
}

}  // namespace kavro
