/*
 * Feeds argument lists to parseLaunchOptions and compares the LaunchOptions it fills in, or the
 * error text it leaves when it returns false. The other functions under test, such as logLevel,
 * frameLimit and describeRun, work on an already parsed LaunchOptions, so their tests parse first
 * and stop with an ASSERT if that fails. Most tests are tables with a fresh LaunchOptions and
 * error string per row, so one row cannot leak into the next. No scene or engine is started here.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "game/app/LaunchOptions.h"

using kavro::LaunchOptions;
using kavro::parseLaunchOptions;

namespace {

// A single command line sets many options together, which also shows that they can be combined: a
// demo with a stage, a mode, a server and a touch script is accepted. Autoplay, timeline, record
// and replay have rows in the later tables.
TEST(LaunchOptions, ReadsEveryOption) {
    LaunchOptions o;
    std::string error;
    // ASSERT rather than EXPECT, because the field checks below say nothing useful after a failed
    // parse.
    ASSERT_TRUE(parseLaunchOptions({"--headless",
                                    "--frames",
                                    "600",
                                    "--dt",
                                    "0.02",
                                    "--seed",
                                    "42",
                                    "--data-dir",
                                    "/tmp/d",
                                    "--assets",
                                    "/a",
                                    "--assets",
                                    "/b",
                                    "--screenshot",
                                    "x.png",
                                    "--demo",
                                    "--stage",
                                    "3",
                                    "--mode",
                                    "hard",
                                    "--server",
                                    "http://127.0.0.1:9",
                                    "--touch-script",
                                    "t.txt"},
                                   o, error))
        << error;
    EXPECT_TRUE(o.headless);
    EXPECT_EQ(o.frames, 600u);
    EXPECT_FLOAT_EQ(o.dt, 0.02f);
    // A separate flag marks that a seed was given, so no seed number has to be set aside to mean
    // "none".
    EXPECT_TRUE(o.hasSeed);
    EXPECT_EQ(o.seed, 42);
    EXPECT_EQ(o.dataDir, "/tmp/d");
    // Repeats of --assets add up in the order given, unlike --frames, where the last one wins.
    EXPECT_EQ(o.assets, (std::vector<std::string>{"/a", "/b"}));
    EXPECT_EQ(o.screenshot, "x.png");
    EXPECT_TRUE(o.demo);
    // The word after --demo here is --stage, which is an option and so is not taken as a name; the
    // demo falls back to "showcase".
    EXPECT_EQ(o.demoName, "showcase");
    EXPECT_EQ(o.stage, 3);
    EXPECT_EQ(o.mode, "hard");
    EXPECT_EQ(o.server, "http://127.0.0.1:9");
    EXPECT_EQ(o.touchScript, "t.txt");
    EXPECT_FALSE(o.help);
}

// The three parses share one LaunchOptions, so after the first the test looks just at fields that
// the latest command line sets. An empty argument list is a success, not an error.
TEST(LaunchOptions, DefaultsAndOptionalDemoName) {
    LaunchOptions o;
    std::string error;
    ASSERT_TRUE(parseLaunchOptions({}, o, error));
    EXPECT_FALSE(o.headless);
    // Zero means "not given" here. It cannot be confused with a typed value, since "--frames 0"
    // and "--dt 0" are both refused.
    EXPECT_EQ(o.frames, 0u);
    EXPECT_EQ(o.dt, 0.f);
    EXPECT_FALSE(o.hasSeed);
    EXPECT_FALSE(o.demo);
    ASSERT_TRUE(parseLaunchOptions({"--demo", "showcase", "--frames", "2"}, o, error));
    EXPECT_TRUE(o.demo);
    EXPECT_EQ(o.frames, 2u);
    ASSERT_TRUE(parseLaunchOptions({"--help"}, o, error));
    EXPECT_TRUE(o.help);
}

TEST(LaunchOptions, AutoplayTakesAnOptionalSkillAndATimeline) {
    struct Case {
        std::vector<std::string> args;
        // Empty when no autoplay was asked for; a bare --autoplay yields "full".
        std::string skill;
        std::string timeline;
    };
    // The word after --autoplay is taken as the skill unless it is another option: "--autoplay
    // passive" gives "passive", while "--autoplay --headless" gives "full" and still reads
    // --headless. The first row has neither --headless nor a stage and is valid; with --headless,
    // autoplay without a stage is refused.
    const Case cases[] = {
        {{"--autoplay"}, "full", ""},
        {{"--autoplay", "passive", "--stage", "2"}, "passive", ""},
        {{"--headless", "--autoplay", "full", "--stage", "12", "--mode", "hard", "--timeline", "t.csv"},
         "full",
         "t.csv"},
        {{"--autoplay", "--headless", "--stage", "1"}, "full", ""},
        {{}, "", ""},
    };
    for (const Case& c : cases) {
        LaunchOptions o;
        std::string error;
        ASSERT_TRUE(parseLaunchOptions(c.args, o, error)) << error;
        EXPECT_EQ(o.autoplay, c.skill);
        EXPECT_EQ(o.timeline, c.timeline);
    }
}

// Both spellings, "--frames 7" and "--frames=7", go to the same field and may be mixed on one
// line.
TEST(LaunchOptions, ValuesMayFollowAnEqualsSignAndTheLastOfARepeatCounts) {
    struct Case {
        std::vector<std::string> args;
        uint64_t frames;
        std::string demo;
        std::string autoplay;
        std::vector<std::string> assets;
    };
    // In the second row 5 is replaced by 7, while the last row keeps both asset directories. Only
    // the first equals sign splits, so "--assets=/a=b" holds "/a=b".
    const Case cases[] = {
        {{"--frames=10"}, 10, "", "", {}},
        {{"--frames", "5", "--frames=7"}, 7, "", "", {}},
        {{"--demo=world", "--frames=3"}, 3, "world", "", {}},
        {{"--autoplay=passive", "--stage=4"}, 0, "", "passive", {}},
        // A value with an equals sign of its own keeps it.
        {{"--assets=/a=b", "--assets", "/c"}, 0, "", "", {"/a=b", "/c"}},
    };
    for (const Case& c : cases) {
        LaunchOptions o;
        std::string error;
        // Using args[0] as the label needs at least one argument in a row, so an empty list does
        // not belong in this table.
        ASSERT_TRUE(parseLaunchOptions(c.args, o, error)) << c.args[0] << ": " << error;
        EXPECT_EQ(o.frames, c.frames) << c.args[0];
        // The name counts only while the demo is on; with it off, the row's empty string is
        // matched whatever demoName holds.
        EXPECT_EQ(o.demo ? o.demoName : "", c.demo) << c.args[0];
        EXPECT_EQ(o.autoplay, c.autoplay) << c.args[0];
        EXPECT_EQ(o.assets, c.assets) << c.args[0];
    }
    LaunchOptions o;
    std::string error;
    ASSERT_TRUE(parseLaunchOptions({"--version", "--fullscreen"}, o, error)) << error;
    EXPECT_TRUE(o.version);
    EXPECT_TRUE(o.fullscreen);
    // The range check applies to the equals form too, and the message has to name the option at
    // fault.
    EXPECT_FALSE(parseLaunchOptions({"--frames=0"}, o, error));
    EXPECT_NE(error.find("--frames"), std::string::npos) << error;
    EXPECT_FALSE(parseLaunchOptions({"--headless=maybe"}, o, error)) << "a flag takes no word";
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
}

// Without either option the log level is Warning; --quiet raises the bar to Error and --verbose
// lowers it to Debug. Giving both is refused, which the table of bad input checks.
TEST(LaunchOptions, VerboseAndQuietSetWhatTheLogShows) {
    using Level = engine::Log::Level;
    const struct {
        std::vector<std::string> args;
        Level level;
    } cases[] = {
        {{}, Level::Warning},
        {{"--quiet"}, Level::Error},
        {{"--verbose"}, Level::Debug},
        {{"--headless", "--verbose", "--frames=5"}, Level::Debug},
    };
    for (const auto& c : cases) {
        LaunchOptions o;
        std::string error;
        ASSERT_TRUE(parseLaunchOptions(c.args, o, error)) << error;
        EXPECT_EQ(kavro::logLevel(o), c.level) << c.args.size();
    }
}

// The list is written out by hand, placeholders included, so a new option is checked here only
// after it is added. A changed placeholder, such as "--frames N" becoming "--frames COUNT", fails
// too.
TEST(LaunchOptions, HelpIsTheOptionTableAndNamesEveryOption) {
    const std::string help = kavro::launchUsage();
    for (const char* option : {"--headless",
                               "--frames N",
                               "--dt S",
                               "--seed N",
                               "--data-dir DIR",
                               "--assets DIR",
                               "--screenshot FILE",
                               "--fullscreen",
                               "--demo [NAME]",
                               "--stage N",
                               "--mode easy|hard",
                               "--server URL",
                               "--touch-script FILE",
                               "--autoplay [SKILL]",
                               "--timeline FILE",
                               "--record FILE",
                               "--replay FILE",
                               "--verbose",
                               "--quiet",
                               "--help",
                               "--version"})
        EXPECT_NE(help.find(option), std::string::npos) << option;
    // Every line fits a terminal.
    size_t start = 0;
    // Walks the text line by line. The find gives npos when no newline is left, and min turns that
    // into the text's length, so a last line without a newline is measured as well. Setting start
    // to end + 1 skips the newline, and ends the loop once the text is used up.
    while (start < help.size()) {
        const size_t end = std::min(help.find('\n', start), help.size());
        EXPECT_LE(end - start, 110u) << help.substr(start, end - start);
        start = end + 1;
    }
}

// A row passes when the parse returns false and leaves a message that is not empty and has no
// newline.
TEST(LaunchOptions, RejectsBadInputWithOneLine) {
    // Some rows are wrong on their own, such as "--frames 12x" with its trailing letter or stage
    // 13, one past the 12 that other tables accept. Others are wrong by combination: "--mode easy"
    // has no stage, "--touch-script" has no --headless, and --autoplay clashes with a touch
    // script. An empty value counts as missing, both as "--frames=" and as "--data-dir" followed
    // by an empty string.
    const std::vector<std::vector<std::string>> cases = {
        {"--bogus"},
        {"--frames"},
        {"--frames", "0"},
        {"--frames", "-5"},
        {"--frames", "12x"},
        {"--dt", "0"},
        {"--dt", "2"},
        {"--dt", "nan"},
        {"--seed", "-1"},
        {"--seed", "abc"},
        {"--stage", "13"},
        {"--stage", "0"},
        {"--stage", "2", "--mode", "medium"},
        {"--mode", "easy"},
        {"--demo", "nonesuch"},
        {"--demo=nonesuch"},
        {"--frames="},
        {"--stage", "3", "extra"},
        {"--data-dir", ""},
        {"--touch-script", "t.txt"},
        {"headless"},
        {"--autoplay", "expert"},
        {"--headless", "--autoplay"},
        {"--headless", "--autoplay", "--stage", "1", "--touch-script", "t.txt"},
        {"--timeline", "t.csv"},
        {"--autoplay", "--timeline", ""},
        {"--record"},
        {"--record", ""},
        {"--demo", "--record", "r.rpl"},
        // A replay brings its own stage, seed, frame times and touches.
        {"--replay", "r.rpl", "--stage", "2"},
        {"--replay", "r.rpl", "--seed", "3"},
        {"--replay", "r.rpl", "--autoplay"},
        {"--replay", "r.rpl", "--headless", "--touch-script", "t.txt"},
        {"--replay", "r.rpl", "--dt", "0.02"},
        {"--replay", "r.rpl", "--record", "s.rpl"},
        {"--verbose", "--quiet"},
    };
    for (const auto& args : cases) {
        LaunchOptions o;
        std::string error;
        std::string joined;
        // Used just to label failures; an empty argument shows up as a doubled space.
        for (const auto& a : args) joined += a + " ";
        EXPECT_FALSE(parseLaunchOptions(args, o, error)) << joined;
        EXPECT_FALSE(error.empty()) << joined;
        EXPECT_EQ(error.find('\n'), std::string::npos) << joined;
    }
}

// The address needs a lower-case http or https scheme and a host, then optionally a port and a
// path. A user name, query or fragment is refused.
TEST(LaunchOptions, ServerTakesOnlyAnHttpAddress) {
    struct Case {
        const char* url;
        bool ok;
    };
    // Ports run from 1 to 65535, so the rows try 65535, 65536 and 0. A colon with nothing after it
    // is refused instead of meaning the default port. Host names may hold a hyphen inside but not
    // at the start, and no underscore, empty label or trailing dot. An IPv6 host needs its closing
    // bracket and valid hex digits.
    const Case cases[] = {
        {"http://127.0.0.1:9", true},
        {"http://localhost", true},
        {"https://scores.example.org/api/v2/", true},
        {"http://score-server:8080/", true},
        {"https://[::1]:8443/x", true},
        {"http://a.b.c:65535", true},
        {"", false},
        {"localhost:8080", false},
        {"127.0.0.1", false},
        {"ftp://example.org", false},
        {"HTTP://example.org", false},
        {"http:/example.org", false},
        {"http://", false},
        {"http:///path", false},
        {"http://:8080", false},
        {"http://host:", false},
        {"http://host:0", false},
        {"http://host:65536", false},
        {"http://host:80x", false},
        {"http://host:-1", false},
        {"http://user:pw@host", false},
        {"http://bad_host", false},
        {"http://-host", false},
        {"http://host..org", false},
        {"http://host.", false},
        {"http://host?x=1", false},
        {"http://host/p?x=1", false},
        {"http://host/p#top", false},
        {"http://host/a b", false},
        {"http://[::1", false},
        {"http://[zz::1]", false},
        {"http://host\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        LaunchOptions o;
        std::string error;
        EXPECT_EQ(parseLaunchOptions({"--server", c.url}, o, error), c.ok) << error;
        if (c.ok) {
            // The address is kept exactly as typed, trailing slash included.
            EXPECT_EQ(o.server, c.url);
        } else {
            EXPECT_NE(error.find("--server"), std::string::npos) << error;
            // The last row has a newline in its value, so the message cannot repeat the value raw
            // and still stay on one line.
            EXPECT_EQ(error.find('\n'), std::string::npos) << error;
        }
    }
}

// A headless run needs no --frames to end: a stage run at its result, a touch-script run a while after its
// last touch, anything else after a default; a desktop run goes on until the window closes.
TEST(LaunchOptions, EveryHeadlessRunHasAnEnd) {
    struct Case {
        std::vector<std::string> args;
        // Whether the run stops when its stage has a result. This is independent of the limit:
        // "--stage 3 --frames 50" has both, and whichever comes first can end it.
        bool atResult;
        uint64_t limit;  // with the script's last touch at frame 1000
    };
    const uint64_t tail = 1000 + kavro::SCRIPT_TAIL_FRAMES;
    // A limit of 0 means no frame limit. An explicit --frames wins over the script's tail, so 20
    // stands although the last touch is at 1000. A touch script also turns off the stop at the
    // stage result, and a demo given a stage counts as a demo, with the default limit.
    const Case cases[] = {
        {{"--headless"}, false, kavro::DEFAULT_HEADLESS_FRAMES},
        {{"--headless", "--demo", "world"}, false, kavro::DEFAULT_HEADLESS_FRAMES},
        {{"--headless", "--frames", "50"}, false, 50},
        {{"--headless", "--stage", "3"}, true, 0},
        {{"--headless", "--stage", "3", "--frames", "50"}, true, 50},
        {{"--headless", "--autoplay", "--stage", "1", "--mode", "hard"}, true, 0},
        {{"--headless", "--demo", "--stage", "1"}, false, kavro::DEFAULT_HEADLESS_FRAMES},
        {{"--headless", "--touch-script", "t.txt"}, false, tail},
        {{"--headless", "--stage", "2", "--touch-script", "t.txt"}, false, tail},
        {{"--headless", "--touch-script", "t.txt", "--frames", "20"}, false, 20},
        {{}, false, 0},
        {{"--stage", "3"}, false, 0},
        {{"--frames", "7"}, false, 7},
        // A replay runs to its own last frame; recording changes nothing.
        {{"--headless", "--replay", "r.rpl"}, false, 0},
        {{"--headless", "--replay", "r.rpl", "--frames", "9"}, false, 9},
        {{"--headless", "--stage", "3", "--autoplay", "--record", "r.rpl"}, true, 0},
    };
    for (const Case& c : cases) {
        std::string joined;
        for (const auto& a : c.args) joined += a + " ";
        SCOPED_TRACE(joined);
        LaunchOptions o;
        std::string error;
        ASSERT_TRUE(parseLaunchOptions(c.args, o, error)) << error;
        EXPECT_EQ(kavro::endsAtStageResult(o), c.atResult);
        // The last touch is passed for every row, so the rows without a script also show that it
        // is ignored there.
        EXPECT_EQ(kavro::frameLimit(o, 1000), c.limit);
    }
}

// The sentence names the demo, stage, replay or plain game, then what steers it.
TEST(LaunchOptions, DescribesWhatRuns) {
    struct Case {
        std::vector<std::string> args;
        const char* what;
    };
    // --headless does not change the text, and a stage without a mode reads "easy". Files appear
    // without their directories: "/tmp/run 2/press.txt" becomes "press.txt", with the space in the
    // folder name doing no harm.
    const Case cases[] = {
        {{"--headless"}, "the game"},
        {{"--demo"}, "the showcase demo"},
        {{"--demo", "combat", "--headless"}, "the combat demo"},
        {{"--stage", "3"}, "stage 3 easy"},
        {{"--headless", "--autoplay", "passive", "--stage", "12", "--mode", "hard"},
         "stage 12 hard with the passive autoplay pilot"},
        {{"--headless", "--touch-script", "t.txt"}, "the game with touches from t.txt"},
        {{"--headless", "--touch-script", "/tmp/run 2/press.txt"}, "the game with touches from press.txt"},
        {{"--headless", "--replay", "runs/r.rpl"}, "the replay r.rpl"},
    };
    for (const Case& c : cases) {
        LaunchOptions o;
        std::string error;
        ASSERT_TRUE(parseLaunchOptions(c.args, o, error)) << error;
        EXPECT_EQ(kavro::describeRun(o), c.what);
    }
}

}  // namespace
