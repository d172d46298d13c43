/*
 * Turns command-line arguments into checked settings, and derives from them the log level, the
 * frame limit and a short description of the run. A single option table feeds both the parser and
 * the help text. Parsing resets the settings, lets CLI11 collect the values, checks them one by
 * one and then refuses combinations that contradict each other. The first problem ends it with
 * false and a line of error text, so the settings count only after true. The functions at the end
 * read the finished settings, where a stage or frame count of 0 or an empty text means that no
 * choice was made.
 */
#include "game/app/LaunchOptions.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "game/app/DemoScene.h"

namespace kavro {

namespace {

// Reads a whole decimal number and writes out only on success. The empty text is refused first,
// because strtoll would stop at its end at once and it could pass for 0.
bool parseInteger(const std::string& text, long long minValue, long long& out) {
    if (text.empty()) return false;
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(text.c_str(), &end, 10);
    // errno catches numbers too large for long long, and *end catches trailing characters, as in
    // "12x".
    if (errno != 0 || *end != '\0' || v < minValue) return false;
    out = v;
    return true;
}

bool parsePositiveFloat(const std::string& text, float& out) {
    if (text.empty()) return false;
    errno = 0;
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    // NaN would slip through both range comparisons, so isfinite() has to catch it.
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
        // Each round takes the label up to the next dot; without a further dot, the rest is the
        // last label.
        const size_t dot = host.find('.', start);
        const std::string label = host.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        // The empty-label test also refuses "a..b" and a dot at either end, and it must come first
        // because front() and back() need a character.
        if (label.empty() || label.front() == '-' || label.back() == '-') return false;
        for (char c : label)
            if (!isHostLabelChar(c)) return false;
        if (dot == std::string::npos) return true;
        start = dot + 1;
    }
}

// Checks the characters and the brackets, not the full IPv6 grammar. The shortest text that passes
// is "[::]", hence the minimum length of 4.
bool isBracketedIpv6(const std::string& host) {
    if (host.size() < 4 || host.front() != '[' || host.back() != ']') return false;
    int colons = 0;
    for (size_t i = 1; i + 1 < host.size(); ++i) {
        const char c = host[i];
        const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (c == ':') ++colons;
        // Dots are let through for addresses that end in IPv4 notation.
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
    // Without a path this is the end of the text, so the authority takes all the rest and the path
    // loop below has nothing to do.
    const size_t pathStart = std::min(url.find('/', hostStart), url.size());
    const std::string authority = url.substr(hostStart, pathStart - hostStart);
    std::string host = authority;
    const size_t portColon = authority.rfind(':');
    // A colon with a ']' after it belongs to an IPv6 address and not to a port: "[a::b]" has no
    // port, while "[a::b]:80" splits into "[a::b]" and "80".
    if (portColon != std::string::npos && authority.find(']', portColon) == std::string::npos) {
        host = authority.substr(0, portColon);
        const std::string port = authority.substr(portColon + 1);
        long long n = 0;
        // Digits are checked here because parseInteger() alone would accept a sign or leading
        // spaces, as in "+80".
        if (port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos ||
            !parseInteger(port, 1, n) || n > 65535)
            return false;
    }
    // This also refuses a user part, since '@' is not a label character, and a '?' or '#' that
    // follows the host without a slash.
    if (!isHostName(host) && !isBracketedIpv6(host)) return false;
    for (size_t i = pathStart; i < url.size(); ++i) {
        const auto c = static_cast<unsigned char>(url[i]);
        // As unsigned values, bytes outside ASCII lie above 0x7f and are refused together with
        // spaces and control characters.
        if (c <= ' ' || c >= 0x7f || c == '?' || c == '#') return false;
    }
    return true;
}

// The value as it can be quoted on one line.
std::string oneLine(const std::string& text) {
    std::string out;
    // The cast keeps UTF-8 text whole: where char is signed its bytes are negative and would all
    // turn into '?'.
    for (char c : text) out += static_cast<unsigned char>(c) < ' ' ? '?' : c;
    return out;
}

}  // namespace

namespace {

// Values read as text first, so that each gets the game's own one-line message when it is wrong.
struct RawValues {
    std::string frames, dt, seed, stage, demo, autoplay;
    std::vector<std::string> assets;
};

// The help's option names take this many columns; descriptions wrap to stay within kHelpWidth.
constexpr size_t kNameColumn = 24, kHelpWidth = 110;

// Breaks a description at spaces, filling each line as far as it goes. A single word longer than
// the space left of the name column still gets a line of its own, uncut.
std::string wrapped(const std::string& text) {
    std::string out, line;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(' ', start);
        if (end == std::string::npos) end = text.size();
        const std::string word = text.substr(start, end - start);
        // The 1 is the space before the word. With 80 characters on the line, a word of 5 makes 24
        // + 80 + 1 + 5 = 110 and still fits; a word of 6 starts a new line.
        if (!line.empty() && kNameColumn + line.size() + 1 + word.size() > kHelpWidth) {
            out += line + "\n";  // the formatter indents what follows
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
        start = end + 1;
    }
    return out + line;
}

// The one table of options: parsing and --help both come from it.
void describeOptions(CLI::App& cli, LaunchOptions& o, RawValues& raw) {
    // The last of a repeated option counts, as it always has; --assets adds up.
    cli.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    cli.set_help_flag();  // ours below: asking for help is not an error
    cli.get_formatter()->column_width(kNameColumn);
    cli.add_flag("--headless", o.headless,
                 wrapped("no window, no audio device, fixed frame time; without --frames a stage run ends when its "
                         "result shows, a touch-script run 600 frames after its last touch, any other run after 3600 "
                         "frames"));
    cli.add_option("--frames", raw.frames, wrapped("stop after N frames (a headless stage run stops at its result)"))
        ->type_name("N");
    cli.add_option("--dt", raw.dt, wrapped("frame time in seconds (0 < S <= 1); the desktop then steps by S too"))
        ->type_name("S");
    cli.add_option("--seed", raw.seed, wrapped("seed of the game's random numbers (default: the time)"))
        ->type_name("N");
    cli.add_option(
           "--data-dir", o.dataDir,
           wrapped("where the key/value store lives (default $XDG_DATA_HOME/brontel or ~/.local/share/brontel)"))
        ->type_name("DIR");
    cli.add_option("--assets", raw.assets, wrapped("search DIR for assets before the built-in folders (repeatable)"))
        ->type_name("DIR")
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    cli.add_option("--screenshot", o.screenshot, wrapped("desktop: write the last frame as a PNG after the run"))
        ->type_name("FILE");
    cli.add_flag("--fullscreen", o.fullscreen, wrapped("desktop: start fullscreen (F11 or Alt+Enter toggles it)"));
    // The name may be left out; raw.demo is then empty and parseLaunchOptions() fills in the
    // default. --autoplay works the same way.
    cli.add_option("--demo", raw.demo,
                   wrapped("run a demo instead of the game (NAME: showcase, the default, world or combat)"))
        ->expected(0, 1)
        ->type_name("[NAME]");
    cli.add_option("--stage", raw.stage, wrapped("go straight into stage N (1-12) after the start-up load"))
        ->type_name("N");
    cli.add_option("--mode", o.mode, wrapped("play mode for --stage (easy by default)"))->type_name("easy|hard");
    cli.add_option("--server", o.server, wrapped("score server address: http(s)://host[:port][/path]"))
        ->type_name("URL");
    cli.add_option("--touch-script", o.touchScript, wrapped("headless: replay scripted touches"))->type_name("FILE");
    cli.add_option("--autoplay", raw.autoplay,
                   wrapped("the autoplay pilot plays (SKILL: full, the default, or passive); headless it needs --stage "
                           "and ends when the result shows, with a 'result:' line"))
        ->expected(0, 1)
        ->type_name("[SKILL]");
    cli.add_option("--timeline", o.timeline,
                   wrapped("with --autoplay: write what is on screen every half second (CSV)"))
        ->type_name("FILE");
    cli.add_option("--record", o.record,
                   wrapped("write the stage run as a replay (played by hand, a touch script or the pilot)"))
        ->type_name("FILE");
    cli.add_option(
           "--replay", o.replay,
           wrapped("play a replay back, checking its state hashes: headless as fast as it goes, exit 0 when all "
                   "match, 1 at the first difference, 2 for a file that cannot be played; the desktop shows it at "
                   "its recorded speed"))
        ->type_name("FILE");
    cli.add_flag("--verbose", o.verbose, wrapped("log what the game does too (info and debug lines)"));
    cli.add_flag("--quiet", o.quiet, wrapped("log errors only (by default warnings show as well)"));
    cli.add_flag("-h,--help", o.help, wrapped("this text"));
    cli.add_flag("--version", o.version, wrapped("the game's version"));
}

const char* const kAbout =
    "brontel: a portrait vertical-scrolling aerial shooter.\n"
    "Options take their value as --opt VALUE or --opt=VALUE.\n"
    "Desktop keys: arrows or WASD steer, Space lifts the finger (slow motion and the item slots),\n"
    "1-3 pick a slot, Esc pauses, F11 or Alt+Enter toggles fullscreen. A gamepad steers with its\n"
    "stick or pad, A lifts, X/Y/B pick a slot, Start pauses.";

}  // namespace

// The table binds its options to variables by reference, so o and raw exist here only to give it
// targets that outlive the help() call.
std::string launchUsage() {
    CLI::App cli(kAbout, "brontel");
    LaunchOptions o;
    RawValues raw;
    describeOptions(cli, o, raw);
    return cli.help();
}

bool parseLaunchOptions(const std::vector<std::string>& args, LaunchOptions& out, std::string& error) {
    // Clears what an earlier parse left. Flags and unchecked texts are written straight into out
    // during the parse, so after a failure it may be partly filled.
    out = LaunchOptions();
    CLI::App cli(kAbout, "brontel");
    RawValues raw;
    describeOptions(cli, out, raw);
    // Extras are ours to name: one line, the game's wording.
    cli.allow_extras(true);
    try {
        // CLI11 takes a vector of arguments from the back, so they go in reversed. They must not
        // include the program name, which would end up among the extras and be refused.
        std::vector<std::string> reversed(args.rbegin(), args.rend());
        cli.parse(reversed);
    } catch (const CLI::ParseError& e) {
        const std::string what = oneLine(e.what());
        // The part before the colon is the option's name, so the message becomes "--frames needs a
        // value". Other parse errors keep CLI11's own text.
        const size_t colon = what.find(':');
        // "--frames: 1 required TEXT missing"
        if (e.get_name() == "ArgumentMismatch" && what.rfind("--", 0) == 0 && colon != std::string::npos)
            error = what.substr(0, colon) + " needs a value";
        else
            error = what;
        return false;
    }
    const std::vector<std::string> extras = cli.remaining();
    // Stray words without dashes land here too, as the table has no positional arguments. Only the
    // first one is named.
    if (!extras.empty()) {
        error = "unknown option '" + oneLine(extras.front()) + "' (see --help)";
        return false;
    }
    // Tells an option given with an empty value from one not given at all, which the texts alone
    // cannot show.
    auto given = [&cli](const char* name) { return cli.count(name) > 0; };
    if (given("--frames")) {
        long long n = 0;
        if (!parseInteger(raw.frames, 1, n)) {
            error = "--frames needs a whole number of at least 1, not '" + oneLine(raw.frames) + "'";
            return false;
        }
        // At least 1 here, so 0 remains free to mean that no limit was asked for; frameLimit()
        // relies on that.
        out.frames = static_cast<uint64_t>(n);
    }
    if (given("--dt") && !parsePositiveFloat(raw.dt, out.dt)) {
        error = "--dt needs a frame time in seconds above 0 and at most 1, not '" + oneLine(raw.dt) + "'";
        return false;
    }
    if (given("--seed")) {
        long long n = 0;
        // The upper bound keeps the cast below in range even where long has 32 bits.
        if (!parseInteger(raw.seed, 0, n) || n > 0x7fffffffLL) {
            error = "--seed needs a whole number from 0 to 2147483647, not '" + oneLine(raw.seed) + "'";
            return false;
        }
        // 0 is a valid seed, so a separate flag has to say that one was given.
        out.hasSeed = true;
        out.seed = static_cast<long>(n);
    }
    // Options that name a file or a folder take no empty one.
    const std::pair<const char*, const std::string*> named[] = {
        {"--data-dir", &out.dataDir}, {"--screenshot", &out.screenshot}, {"--timeline", &out.timeline},
        {"--record", &out.record},    {"--replay", &out.replay},         {"--touch-script", &out.touchScript},
    };
    // The checks further down take an empty text as an option not given, so an empty name let
    // through here would be silently ignored.
    for (const auto& [name, value] : named) {
        if (given(name) && value->empty()) {
            error = std::string(name) + (std::string(name) == "--data-dir" ? " needs a folder" : " needs a file name");
            return false;
        }
    }
    for (const std::string& dir : raw.assets) {
        if (dir.empty()) {
            error = "--assets needs a folder";
            return false;
        }
    }
    out.assets = raw.assets;
    if (given("--demo")) {
        out.demo = true;
        out.demoName = raw.demo.empty() ? DemoScene::DEFAULT_DEMO : raw.demo;
        // Runs on the default name as well, so one check covers both cases.
        if (!DemoScene::isKnownDemo(out.demoName)) {
            error = "unknown demo '" + oneLine(out.demoName) + "' (known: " + DemoScene::DEFAULT_DEMO + ", " +
                    DemoScene::WORLD_DEMO + ", " + DemoScene::COMBAT_DEMO + ")";
            return false;
        }
    }
    if (given("--stage")) {
        long long n = 0;
        if (!parseInteger(raw.stage, 1, n) || n > 12) {
            error = "--stage needs a stage number from 1 to 12, not '" + oneLine(raw.stage) + "'";
            return false;
        }
        // From 1 to 12 here; 0 means that no stage was asked for, and the checks below test for
        // it.
        out.stage = static_cast<int>(n);
    }
    // An empty value fails here as well, so from now on an empty mode means that --mode was not
    // given.
    if (given("--mode") && out.mode != "easy" && out.mode != "hard") {
        error = "--mode needs easy or hard, not '" + oneLine(out.mode) + "'";
        return false;
    }
    if (given("--server") && !isHttpUrl(out.server)) {
        error = "--server needs an http:// or https:// address (host, optional :port and /path), not '" +
                oneLine(out.server) + "'";
        return false;
    }
    if (given("--autoplay")) {
        out.autoplay = raw.autoplay.empty() ? "full" : raw.autoplay;
        if (out.autoplay != "full" && out.autoplay != "passive") {
            error = "--autoplay takes full or passive, not '" + oneLine(out.autoplay) + "'";
            return false;
        }
    }
    // From here on the values are good in themselves, and only their combinations are checked. The
    // order decides which message a command line with several conflicts gets.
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
        // Only the first clash in the order above is named: with both --stage and --seed it is
        // --stage. --mode needs no entry, because it fails either here through its --stage or in
        // the last check without one. --frames may be combined with a replay.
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
    if (out.verbose && out.quiet) {
        error = "--verbose and --quiet contradict each other";
        return false;
    }
    if (!out.mode.empty() && out.stage == 0) {
        error = "--mode goes with --stage";
        return false;
    }
    return true;
}

engine::Log::Level logLevel(const LaunchOptions& options) {
    // Quiet is tested first and would win if both were set, though the parser refuses that pair.
    if (options.quiet) return engine::Log::Level::Error;
    return options.verbose ? engine::Log::Level::Debug : engine::Log::Level::Warning;
}

// Says whether the stage result ends the run. frameLimit() then sets no limit of its own, unless
// --frames gives one.
bool endsAtStageResult(const LaunchOptions& options) {
    // A touch script may play on past the result (a replay, the stage list), so it sets the end itself.
    return options.headless && options.stage > 0 && !options.demo && options.touchScript.empty() &&
           options.replay.empty();
}

// Gives the number of frames after which the run stops, or 0 for no limit by count.
// lastScriptedFrame matters only for a headless touch script without --frames.
uint64_t frameLimit(const LaunchOptions& options, uint64_t lastScriptedFrame) {
    // An explicit --frames wins over everything below. A run with a window and no --frames returns
    // its 0 here and goes on without a limit.
    if (options.frames > 0 || !options.headless) return options.frames;
    // A replay ends after its last frame.
    if (endsAtStageResult(options) || !options.replay.empty()) return 0;
    // The tail lets the game play on after the last touch. With the 600 frames named in the help,
    // a last touch at frame 900 ends the run at 1500.
    if (!options.touchScript.empty()) return lastScriptedFrame + SCRIPT_TAIL_FRAMES;
    return DEFAULT_HEADLESS_FRAMES;
}

// Builds a phrase for use within a sentence: stage 3 with no mode and the full pilot gives "stage
// 3 easy with the full autoplay pilot".
std::string describeRun(const LaunchOptions& options) {
    std::string what;
    // A replay is described by its file name alone, and the parts below are skipped. For
    // "runs/a.rep" that is "a.rep"; a name without a slash is taken whole.
    if (!options.replay.empty()) {
        const size_t slash = options.replay.find_last_of('/');
        return "the replay " + options.replay.substr(slash == std::string::npos ? 0 : slash + 1);
    }
    // A demo comes before a stage when both are set, in line with endsAtStageResult(), which does
    // not count a demo as a stage run.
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
