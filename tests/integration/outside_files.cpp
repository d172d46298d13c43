// Files that are not what they should be, handed to the executable: a pipe that nobody writes, a device that
// never ends, a folder. Each run ends by itself and names the file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "app_run.h"

using app_it::runBrontel;
using app_it::scratchDir;

namespace {

struct BadFile {
    const char* name;
    // Makes the bad file at `path`.
    void (*make)(const std::string& path);
    const char* reason;
};

void makeFifo(const std::string& path) {
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
}
void linkToZero(const std::string& path) {
    std::filesystem::create_symlink("/dev/zero", path);
}
void makeFolder(const std::string& path) {
    std::filesystem::create_directories(path);
}

const BadFile kBadFiles[] = {
    {"a pipe nobody writes", makeFifo, "not a regular file"},
    {"a device that never ends", linkToZero, "not a regular file"},
    {"a folder", makeFolder, "it is a directory"},
};

TEST(OutsideFiles, AConfigurationThatIsNoFileIsRefusedAndTheRunGoesOn) {
    for (const BadFile& c : kBadFiles) {
        SCOPED_TRACE(c.name);
        const std::string dir = scratchDir("bad_config");
        std::filesystem::create_directories(dir + "/over/data");
        c.make(dir + "/over/data/config.json");
        // The bad file first, the real assets behind it.
        const std::string assets = "BRONTEL_ASSETS=" + dir + "/over:" + BRONTEL_TEST_ASSETS;
        const app_it::RunResult r =
            runBrontel({"--headless", "--frames", "30", "--data-dir", dir + "/data"}, dir, {assets}, 60);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_NE(r.err.find("config.json"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
    }
}

TEST(OutsideFiles, ATouchScriptThatIsNoFileIsRefusedWithItsName) {
    for (const BadFile& c : kBadFiles) {
        SCOPED_TRACE(c.name);
        const std::string dir = scratchDir("bad_script");
        c.make(dir + "/touches.txt");
        const app_it::RunResult r = runBrontel(
            {"--headless", "--frames", "20", "--touch-script", dir + "/touches.txt", "--data-dir", dir + "/data"}, dir,
            {}, 60);
        EXPECT_EQ(r.exitCode, 1) << r.err;
        EXPECT_NE(r.err.find("touches.txt"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
    }
}

// Refused before the stage is played, so nobody plays a run the file cannot take, and left as it was.
TEST(OutsideFiles, AReplayTargetThatIsNoFileIsRefusedBeforeTheRun) {
    for (const BadFile& c : kBadFiles) {
        SCOPED_TRACE(c.name);
        const std::string dir = scratchDir("bad_record");
        const std::string target = dir + "/run.rpl";
        c.make(target);
        const auto before = std::filesystem::symlink_status(target).type();
        const app_it::RunResult r = runBrontel({"--headless", "--stage", "1", "--autoplay", "--seed", "1", "--record",
                                                target, "--data-dir", dir + "/data"},
                                               dir, {}, 60);
        EXPECT_EQ(r.exitCode, 2) << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_NE(r.err.find(target), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
        EXPECT_EQ(std::filesystem::symlink_status(target).type(), before);
    }
}

}  // namespace
