#include "game/app/LaunchOptions.h"

#include <algorithm>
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

bool isHostLabelChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
}

// A name or an IPv4 address: dot-separated labels of letters, digits and inner hyphens.
bool isHostName(const std::string& host) {
    if (host.empty()) return false;
    size_t start = 0;
    while (true) {
        const size_t dot = host.find('.', start);
        const std::string label = host.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        if (label.empty() || label.front() == '-' || label.back() == '-') return false;
        for (char c : label)
            if (!isHostLabelChar(c)) return false;
        if (dot == std::string::npos) return true;
        start = dot + 1;
    }
}

bool isBracketedIpv6(const std::string& host) {
    if (host.size() < 4 || host.front() != '[' || host.back() != ']') return false;
    int colons = 0;
    for (size_t i = 1; i + 1 < host.size(); ++i) {
        const char c = host[i];
        const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (c == ':') ++colons;
        if (!hex && c != ':' && c != '.') return false;
    }
    return colons >= 2;
}

// scheme://host[:port][/path] with the scheme http or https. No user, query or fragment: the game appends
// its own paths to the address.
bool isHttpUrl(const std::string& url) {
    const size_t sep = url.find("://");
    if (sep == std::string::npos) return false;
    // Lower case only, as the score client expects it.
    const std::string scheme = url.substr(0, sep);
    if (scheme != "http" && scheme != "https") return false;
    const size_t hostStart = sep + 3;
    const size_t pathStart = std::min(url.find('/', hostStart), url.size());
    const std::string authority = url.substr(hostStart, pathStart - hostStart);
    std::string host = authority;
    const size_t portColon = authority.rfind(':');
    if (portColon != std::string::npos && authority.find(']', portColon) == std::string::npos) {
        host = authority.substr(0, portColon);
        const std::string port = authority.substr(portColon + 1);
        long long n = 0;
        if (port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos ||
            !parseInteger(port, 1, n) || n > 65535)
            return false;
    }
    if (!isHostName(host) && !isBracketedIpv6(host)) return false;
    for (size_t i = pathStart; i < url.size(); ++i) {
        const auto c = static_cast<unsigned char>(url[i]);
        if (c <= ' ' || c >= 0x7f || c == '?' || c == '#') return false;
    }
    return true;
}

// The value as it can be quoted on one line.
std::string oneLine(const std::string& text) {
    std::string out;
    for (char c : text) out += static_cast<unsigned char>(c) < ' ' ? '?' : c;
    return out;
}

}  // namespace

const char* launchUsage() {
    return "usage: brontel [options]\n"
           "  --headless            no window, no audio device, fixed frame time; without --frames a\n"
           "                        stage run ends when its result shows, a touch-script run 600 frames\n"
           "                        after its last touch, any other run after 3600 frames\n"
           "  --frames N            stop after N frames (a headless stage run stops at its result)\n"
           "  --dt S                frame time in seconds (0 < S <= 1); the desktop then steps by S too\n"
           "  --seed N              seed of the game's random numbers (default: the time)\n"
           "  --data-dir DIR        where the key/value store lives\n"
           "                        (default $XDG_DATA_HOME/brontel or ~/.local/share/brontel)\n"
           "  --assets DIR          search DIR for assets before the built-in folders (repeatable)\n"
           "  --screenshot FILE     desktop: write the last frame as a PNG after the run\n"
           "  --demo [NAME]         run a demo instead of the game (NAME: showcase, the default, world or combat)\n"
           "  --stage N             go straight into stage N (1-12) after the start-up load\n"
           "  --mode easy|hard      play mode for --stage (easy by default)\n"
           "  --server URL          score server address: http(s)://host[:port][/path]\n"
           "  --touch-script FILE   headless: replay scripted touches\n"
           "  --autoplay [SKILL]    the autoplay pilot plays (SKILL: full, the default, or passive); headless it\n"
           "                        needs --stage and ends when the result shows, with a 'result:' line\n"
           "  --timeline FILE       with --autoplay: write what is on screen every half second (CSV)\n"
           "  --record FILE         write the stage run as a replay (played by hand, a touch script or the pilot)\n"
           "  --replay FILE         play a replay back, checking its state hashes: headless as fast as it goes,\n"
           "                        exit 0 when all match, 1 at the first difference, 2 for a file that cannot\n"
           "                        be played; the desktop shows it at its recorded speed\n"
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
            if (!isHttpUrl(out.server)) {
                error = "--server needs an http:// or https:// address (host, optional :port and /path), not '" +
                        oneLine(out.server) + "'";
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
        } else if (a == "--record" || a == "--replay") {
            std::string& file = a == "--record" ? out.record : out.replay;
            if (!value(file)) return false;
            if (file.empty()) {
                error = a + " needs a file name";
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
    if (!out.replay.empty()) {
        // The replay says what runs and how; anything else would only make it differ.
        const char* clash = !out.record.empty()        ? "--record"
                            : out.stage > 0            ? "--stage"
                            : out.hasSeed              ? "--seed"
                            : !out.autoplay.empty()    ? "--autoplay"
                            : !out.touchScript.empty() ? "--touch-script"
                            : out.dt > 0.f             ? "--dt"
                            : out.demo                 ? "--demo"
                                                       : nullptr;
        if (clash) {
            error = std::string(
                        "--replay takes the stage, the seed, the frame times and the touches from the file, "
                        "not from ") +
                    clash;
            return false;
        }
    }
    if (!out.record.empty() && out.demo) {
        error = "--record records stage runs, not demos";
        return false;
    }
    if (!out.mode.empty() && out.stage == 0) {
        error = "--mode goes with --stage";
        return false;
    }
    return true;
}

bool endsAtStageResult(const LaunchOptions& options) {
    // A touch script may play on past the result (a replay, the stage list), so it sets the end itself.
    return options.headless && options.stage > 0 && !options.demo && options.touchScript.empty() &&
           options.replay.empty();
}

uint64_t frameLimit(const LaunchOptions& options, uint64_t lastScriptedFrame) {
    if (options.frames > 0 || !options.headless) return options.frames;
    // A replay ends after its last frame.
    if (endsAtStageResult(options) || !options.replay.empty()) return 0;
    if (!options.touchScript.empty()) return lastScriptedFrame + SCRIPT_TAIL_FRAMES;
    return DEFAULT_HEADLESS_FRAMES;
}

std::string describeRun(const LaunchOptions& options) {
    std::string what;
    if (!options.replay.empty()) {
        const size_t slash = options.replay.find_last_of('/');
        return "the replay " + options.replay.substr(slash == std::string::npos ? 0 : slash + 1);
    }
    if (options.demo)
        what = "the " + options.demoName + " demo";
    else if (options.stage > 0)
        what = "stage " + std::to_string(options.stage) + " " + (options.mode.empty() ? "easy" : options.mode);
    else
        what = "the game";
    if (!options.autoplay.empty()) what += " with the " + options.autoplay + " autoplay pilot";
    if (!options.touchScript.empty()) {
        // The file's name only, so that the same script gives the same line wherever it lies.
        const size_t slash = options.touchScript.find_last_of('/');
        what += " with touches from " + options.touchScript.substr(slash == std::string::npos ? 0 : slash + 1);
    }
    return what;
}

}  // namespace kavro
