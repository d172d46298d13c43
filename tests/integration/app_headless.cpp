/*
 * Runs the brontel executable as a child process, mostly with --headless, and checks it from
 * outside through its exit code, stdout, stderr and the files it leaves. A test first gets a
 * folder from scratchDir, which wipes and recreates it, then hands runBrontel the arguments and
 * matches the captured text. The expected codes are 0 for a finished run, 1 for a run that could
 * not go ahead and 2 for bad options. Folder names differ from test to test, so tests running side
 * by side do not delete each other's data.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include "app_run.h"

using app_it::runBrontel;
using app_it::scratchDir;

namespace {

// The frame count and the frame time as given on the command line, read back from the one summary line.
struct FramesCase {
    // Becomes part of the test's name and of its scratch folder, so it may hold letters, digits
    // and underscores and has to differ between cases.
    const char* name;
    std::vector<std::string> options;
    const char* summary;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// FramesCase; without it a failure would print the struct's raw bytes.
void PrintTo(const FramesCase& c, std::ostream* os) {
    *os << c.name;
}

class AppHeadlessFrames : public testing::TestWithParam<FramesCase> {};

TEST_P(AppHeadlessFrames, RunsTheRequestedFramesAndPrintsOneSummaryLine) {
    const FramesCase& c = GetParam();
    const std::string dir = scratchDir(std::string("headless_") + c.name);
    std::vector<std::string> args{"--headless"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.insert(args.end(), {"--data-dir", dir + "/data"});
    const app_it::RunResult r = runBrontel(args, dir);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, c.summary);
    // The store lives in the data folder, created on the way.
    EXPECT_FALSE(app_it::slurp(dir + "/data/brontel.db").empty());
}

// The figures are frames times frame time: 600 frames at the default 1/60 s give 10.000 s, and 50
// frames at 0.02 s give 1.000 s. The lambda takes the test's suffix from the case name.
INSTANTIATE_TEST_SUITE_P(
    Runs, AppHeadlessFrames,
    testing::Values(
        FramesCase{
            "SixHundredFrames",
            {"--frames", "600", "--seed", "7"},
            "brontel: ran the game for 600 frames, 10.000 s game time (headless); stopped: --frames 600 reached\n"},
        FramesCase{
            "FrameTimeSetsTheGameClock",
            {"--frames", "50", "--dt", "0.02"},
            "brontel: ran the game for 50 frames, 1.000 s game time (headless); stopped: --frames 50 reached\n"}),
    [](const testing::TestParamInfo<FramesCase>& info) { return std::string(info.param.name); });

TEST(AppHeadless, DemoRunsHeadless) {
    const std::string dir = scratchDir("headless_demo");
    const app_it::RunResult r =
        runBrontel({"--headless", "--demo", "--frames", "200", "--data-dir", dir + "/data"}, dir);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // regex_match has to cover the whole output, so a second line on stdout fails here; the game
    // time is left open.
    EXPECT_TRUE(std::regex_match(r.out, std::regex("brontel: ran the showcase demo for 200 frames, [0-9.]+ s game time "
                                                   "\\(headless\\); stopped: --frames 200 reached\n")))
        << r.out;
}

TEST(AppHeadless, WorldDemoSumsUpThePoolsOnItsLastLine) {
    const std::string dir = scratchDir("headless_world");
    const app_it::RunResult r = runBrontel(
        {"--headless", "--demo", "world", "--frames", "1800", "--seed", "3", "--data-dir", dir + "/data"}, dir);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::smatch m;
    // Other lines may come before this one; the closing newline and $ tie it to the end of the
    // output. The part after the shot-down figure is open for further figures.
    const std::regex last(
        "world: created ([0-9]+), destroyed ([0-9]+), reused ([0-9]+), live ([0-9]+), "
        "shot down ([0-9]+)[^\n]*\n$");
    ASSERT_TRUE(std::regex_search(r.out, m, last)) << r.out;
    const long created = std::stol(m[1]), destroyed = std::stol(m[2]), reused = std::stol(m[3]),
               shotDown = std::stol(m[5]);
    // Thirty seconds of formations: planes die, and what died comes back from the pools.
    EXPECT_GT(shotDown, 0);
    EXPECT_GT(reused, 0);
    // An object has to be destroyed before it can be reused, so reuse cannot outrun destruction.
    EXPECT_LE(reused, destroyed);
    // With, say, 40 created and 100 destroyed, objects must have gone through the pools more than
    // once; without reuse, destroyed could not exceed created.
    EXPECT_LT(created, destroyed) << "objects are made again instead of reused";
}

// The autoplay pilot plays stage 1 through to its result and the run ends by itself with the summary line; the
// same seed plays the same run, and the timeline follows the stage clock.
TEST(AppHeadless, AutoplayEndsWithTheResultLineAndRepeatsForTheSameSeed) {
    const std::regex line(
        "result: stage 1 hard (won|lost) score [0-9]+ final [0-9.]+ boss [0-9.]+ stars [0-3] hp [0-9]+/[0-9]+ "
        "time [0-9.]+ spawned [0-9]+ killed [0-9]+ escaped [0-9]+\n$");
    // Holds a copy of the first run's result line, because m points into that run's r.out, which
    // is gone by the second pass.
    std::string first;
    for (int run = 0; run < 2; ++run) {
        const std::string dir = scratchDir("headless_autoplay_" + std::to_string(run));
        const app_it::RunResult r =
            runBrontel({"--headless", "--autoplay", "--stage", "1", "--mode", "hard", "--seed", "4", "--data-dir",
                        dir + "/data", "--server", "http://127.0.0.1:9", "--timeline", dir + "/timeline.csv"},
                       dir);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        std::smatch m;
        ASSERT_TRUE(std::regex_search(r.out, m, line)) << r.out;
        EXPECT_EQ(m[1], "won") << m[0];
        EXPECT_TRUE(std::regex_search(r.out, std::regex("; stopped: the stage's result showed\nresult: [^\n]*\n$")))
            << "the summary comes just before the result line: " << r.out;
        if (run == 0)
            first = m[0];
        else
            EXPECT_EQ(m[0], first);
        const std::string timeline = app_it::slurp(dir + "/timeline.csv");
        EXPECT_EQ(timeline.rfind("t,phase,enemies,enemy_bullets,bullets,objects,hp,damage,score\n", 0), 0u);
        // The leading newline ties the time to the start of a row, so a row at 1100.5 s does not
        // pass for one at 100.5 s; the 0 after it is the phase column.
        EXPECT_TRUE(std::regex_search(timeline, std::regex("\n100\\.[0-9]+,0,")))
            << "no sample at 100 s of the normal part";
    }
}

// Without --frames a headless run still ends by itself and its closing line says what ran, for how many frames
// and why it stopped; a stage run's result line comes after it, as the last.
TEST(AppHeadless, RunsWithoutFramesEndByThemselvesAndSayWhy) {
    const std::string dir = scratchDir("headless_unbounded");
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the game reads it. Its last touch is at frame 122, and 122 + 600 gives the 722
    // frames expected below.
    std::ofstream(dir + "/touches.txt") << "5 down 540 380\n8 up 540 380\n120 down 540 380\n122 up 540 380\n";
    struct Case {
        std::vector<std::string> args;
        std::string closing;  // a pattern for the closing summary line
        std::string after;    // and for what the run says after it, at its teardown
    };
    const Case cases[] = {
        {{"--headless"},
         "brontel: ran the game for 3600 frames, 60\\.000 s game time \\(headless\\); stopped: a headless run's "
         "default of 3600 frames \\(--frames N for another\\)",
         ""},
        {{"--headless", "--demo", "combat", "--dt", "0.02"},
         "brontel: ran the combat demo for 3600 frames, [0-9.]+ s game time \\(headless\\); stopped: [^\n]*default "
         "of 3600 frames[^\n]*",
         "combat: spawned [^\n]*\n"},
        {{"--headless", "--touch-script", dir + "/touches.txt"},
         "brontel: ran the game with touches from touches\\.txt for 722 frames, [0-9.]+ s game time "
         "\\(headless\\); stopped: 600 frames after the touch script's last touch",
         ""},
        {{"--headless", "--stage", "1", "--seed", "3"},
         "brontel: ran stage 1 easy for [0-9]+ frames, [0-9.]+ s game time \\(headless\\); stopped: the stage's "
         "result showed",
         "result: stage 1 easy (won|lost) [^\n]*\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.back());
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--data-dir", dir + "/data"});
        // A run that fails to end by itself is killed after 120 seconds and comes back as 124, so
        // the exit code check fails instead of the test hanging.
        const app_it::RunResult r = runBrontel(args, dir, {}, 120);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        // Lines before the closing one are allowed, lines after it are limited to the case's own
        // pattern; where that is empty, the closing line has to be the last.
        EXPECT_TRUE(std::regex_search(r.out, std::regex("(^|\n)" + c.closing + "\n" + c.after + "$"))) << r.out;
    }
}

TEST(AppHeadless, BadOptionsExitWithTwoAndOneLine) {
    const std::string dir = scratchDir("headless_bad");
    // A missing value, a value that is no number, an unknown option, --mode without --stage, an
    // unknown demo, and server addresses with a wrong scheme, no scheme or a user name in them.
    const std::vector<std::vector<std::string>> cases = {{"--frames"},
                                                         {"--frames", "abc"},
                                                         {"--nonsense"},
                                                         {"--mode", "hard"},
                                                         {"--demo", "unknown"},
                                                         {"--server", "ftp://example.org"},
                                                         {"--server", "localhost:8080"},
                                                         {"--server", "http://user@host/"}};
    for (const auto& args : cases) {
        const app_it::RunResult r = runBrontel(args, dir, {}, 60);
        EXPECT_EQ(r.exitCode, 2) << args[0];
        EXPECT_TRUE(r.out.empty()) << args[0];
        // Needed before the next check: on an empty string find gives npos and size() - 1 wraps
        // round to the same value, so the comparison would pass.
        ASSERT_FALSE(r.err.empty()) << args[0];
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
        EXPECT_EQ(r.err.rfind("brontel: ", 0), 0u) << r.err;
    }
}

TEST(AppHeadless, VersionAndValuesAfterAnEqualsSign) {
    const std::string dir = scratchDir("headless_version");
    const app_it::RunResult v = runBrontel({"--version"}, dir);
    EXPECT_EQ(v.exitCode, 0);
    EXPECT_TRUE(std::regex_match(v.out, std::regex("brontel [0-9]+\\.[0-9]+\\.[0-9]+\n"))) << v.out;
    // The = form has to give the same result as separate words: 10 frames of 0.02 s make 0.200 s.
    const app_it::RunResult r = runBrontel({"--headless", "--frames=10", "--dt=0.02", "--data-dir=" + dir + "/d"}, dir);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out,
              "brontel: ran the game for 10 frames, 0.200 s game time (headless); stopped: --frames 10 reached\n");
}

TEST(AppHeadless, HelpListsTheOptionsAndExitsCleanly) {
    const std::string dir = scratchDir("headless_help");
    const app_it::RunResult r = runBrontel({"--help"}, dir);
    EXPECT_EQ(r.exitCode, 0);
    for (const char* option : {"--headless", "--frames", "--dt", "--seed", "--data-dir", "--assets", "--screenshot",
                               "--demo", "--stage", "--mode", "--server", "--touch-script"})
        EXPECT_NE(r.out.find(option), std::string::npos) << option;
}

TEST(AppHeadless, MalformedTouchScriptIsRejectedWithItsName) {
    const std::string dir = scratchDir("headless_script");
    {
        std::ofstream script(dir + "/touches.txt");
        script << "10 down 100 100\nnot a line\n";
    }
    const app_it::RunResult r = runBrontel(
        {"--headless", "--frames", "20", "--touch-script", dir + "/touches.txt", "--data-dir", dir + "/data"}, dir);
    // 1 rather than 2: the options themselves are well formed, and what fails is the content of
    // the file they name.
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("touches.txt"), std::string::npos) << r.err;
}

TEST(AppHeadless, ScriptedPressOnTheDemoButtonRunsThrough) {
    const std::string dir = scratchDir("headless_press");
    {
        std::ofstream script(dir + "/touches.txt");
        // The # line checks that a script may carry comments. The release at frame 8 falls well
        // inside the 20 frames of the run.
        script << "# press and release the demo button\n5 down 540 380\n8 up 540 380\n";
    }
    const app_it::RunResult r = runBrontel(
        {"--headless", "--demo", "--frames", "20", "--touch-script", dir + "/touches.txt", "--data-dir", dir + "/data"},
        dir);
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

}  // namespace

namespace {

// Nothing can create folders under /proc, not even root, so the store fails in the same way
// whoever runs the test. Ten frames at 1/60 s print as 0.167 s.
TEST(AppHeadless, UnusableDataFolderIsReportedOnceAndTheRunGoesOn) {
    const std::string dir = scratchDir("headless_nodata");
    const app_it::RunResult r =
        runBrontel({"--headless", "--frames", "10", "--data-dir", "/proc/brontel-no-such/data"}, dir);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out,
              "brontel: ran the game for 10 frames, 0.167 s game time (headless); stopped: --frames 10 reached\n");
    EXPECT_NE(r.err.find("/proc/brontel-no-such/data"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
}

// The store's warning about the folder shows by default, not with --quiet; --verbose adds what the run uses.
TEST(AppHeadless, VerboseAndQuietChooseWhatIsLogged) {
    const std::string dir = scratchDir("headless_log");
    const struct {
        const char* option;
        bool warning, info;
    } cases[] = {{"", true, false}, {"--quiet", false, false}, {"--verbose", true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.option);
        std::vector<std::string> args = {"--headless", "--frames", "3", "--data-dir", "/proc/brontel-no-such/data"};
        // An empty option must stay out of the list, since runBrontel would quote it and the game
        // would get an empty argument.
        if (*c.option) args.push_back(c.option);
        const app_it::RunResult r = runBrontel(args, dir);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.err.find("brontel: key/value store: cannot use '/proc/brontel-no-such/data") != std::string::npos,
                  c.warning)
            << r.err;
        EXPECT_EQ(r.err.find("brontel: saved data in /proc/brontel-no-such/data\n") != std::string::npos, c.info)
            << r.err;
        EXPECT_EQ(r.out.rfind("brontel: ran the game for 3 frames", 0), 0u) << r.out;
    }
}

// Without --data-dir the game keeps its data where SDL says, which on Linux is where it always was.
TEST(AppHeadless, SavedDataGoesToTheXdgDataFolder) {
    const std::string dir = scratchDir("headless_xdg");
    // HOME is redirected along with XDG_DATA_HOME, so the run leaves the real home folder alone
    // whichever of the two is used.
    const app_it::RunResult r =
        runBrontel({"--headless", "--frames", "3", "--verbose"}, dir, {"XDG_DATA_HOME=" + dir + "/xdg", "HOME=" + dir});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("brontel: saved data in " + dir + "/xdg/brontel\n"), std::string::npos) << r.err;
    EXPECT_TRUE(std::ifstream(dir + "/xdg/brontel/brontel.db").good());
}

TEST(AppHeadless, DesktopWithoutADisplaySuggestsHeadless) {
    const std::string dir = scratchDir("desktop_nodisplay");
    // runBrontel places these entries straight after the env command, so the -u pairs act as its
    // options and unset the variables. They have to come before the assignment, where env stops
    // reading options. Naming the x11 driver keeps SDL from picking another that needs no display.
    const app_it::RunResult r = runBrontel({"--frames", "3", "--data-dir", dir + "/data"}, dir,
                                           {"-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER=x11"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.out.empty()) << r.out;
    EXPECT_NE(r.err.find("--headless"), std::string::npos) << r.err;
}

}  // namespace
