// The brontel executable played headless by a touch script, as a player would on a first start: the home
// screen, the easy mode, the stage list with its name popup, the first stage, its pause popup, the stage list
// again and home. Tapping the rate button prints one line on the desktop host, which marks the home screen.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "app_run.h"

namespace {

const char* const kScript =
    "# home: rate, then the easy mode\n"
    "300 down 410 307\n302 up 410 307\n"
    "320 down 540 768\n322 up 540 768\n"
    "# stage list of a first start: the name popup, cancelled; then the first stage\n"
    "420 down 720 780\n422 up 720 780\n"
    "460 down 860 290\n462 up 860 290\n"
    "# in the stage: pause, then the stage list\n"
    "700 down 994 1834\n702 up 994 1834\n"
    "760 down 540 850\n762 up 540 850\n"
    "# the list asks for the name again; back home and rate once more\n"
    "830 down 720 780\n832 up 720 780\n"
    "860 down 120 1780\n862 up 120 1780\n"
    "1000 down 410 307\n1002 up 410 307\n";

size_t count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

TEST(FrontHeadless, HomeToTheFirstStageAndBackIsTheSameRunEveryTime) {
    std::string outputs[2];
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        const std::string dir = app_it::scratchDir("front_headless_" + std::to_string(run));
        std::ofstream(dir + "/touches.txt") << kScript;
        const app_it::RunResult r =
            app_it::runBrontel({"--headless", "--frames", "1100", "--seed", "7", "--touch-script", dir + "/touches.txt",
                                "--data-dir", dir + "/data"},
                               dir);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        // Home at frame 300 and again at frame 1000: the loading screens never hold the script up.
        EXPECT_EQ(count(r.out, "rate: "), 2u) << r.out << r.err;
        outputs[run] = r.out;
    }
    EXPECT_EQ(outputs[0], outputs[1]);
}

}  // namespace
