/*
 * Records stage runs flown by the autoplay pilot, plays the files back in a new process and
 * compares exit codes and printed lines. recorded makes a run the first time a test process asks
 * for a stage and mode and returns the stored one after that; replay starts the playback; load and
 * save let a test change a recording in between. Playback is expected to exit with 0 when every
 * checkpoint matches, 1 when the state differs and 2 when the file cannot be played.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app_run.h"
#include "game/replay/ReplayFile.h"

using app_it::runBrontel;
using app_it::scratchDir;
using kavro::Replay;
using kavro::ReplayFile;

namespace {

// Trailing newlines are skipped first: for "a\nb\n" end is 2 and the newline before it is at 1, so
// one character from 2 is returned, "b". Text of newlines alone gives an empty string.
std::string lastLine(const std::string& text) {
    const size_t end = text.find_last_not_of('\n');
    if (end == std::string::npos) return "";
    const size_t start = text.rfind('\n', end);
    return text.substr(start == std::string::npos ? 0 : start + 1,
                       end - (start == std::string::npos ? 0 : start + 1) + 1);
}

// The lines of `text` that contain `part`.
std::vector<std::string> linesWith(const std::string& text, const std::string& part) {
    std::vector<std::string> out;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        // A last line without a newline still counts; start then lands past the end and stops the
        // loop. An empty `part` is found in every line, which the test of bad files uses to count
        // lines.
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        if (line.find(part) != std::string::npos) out.push_back(line);
        start = end + 1;
    }
    return out;
}

// One pilot run recorded per stage and mode, shared by the cases below (each is a couple of seconds).
class AppReplay : public ::testing::Test {
protected:
    struct Recorded {
        std::string file;
        std::string resultLine;
    };

    // The returned reference points into a static vector, so it is good until a call with a new
    // stage or mode adds an entry.
    static const Recorded& recorded(int stage, const std::string& mode) {
        static std::vector<std::pair<std::string, Recorded>> runs;
        const std::string key = std::to_string(stage) + mode;
        for (const auto& r : runs)
            if (r.first == key) return r.second;
        // ctest runs each case in a process of its own, side by side: each records into folders of its own.
        const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        const std::string dir = scratchDir("replay_rec_" + key + "_" + test);
        const app_it::RunResult r =
            runBrontel({"--headless", "--stage", std::to_string(stage), "--mode", mode, "--autoplay", "--seed", "11",
                        "--data-dir", dir + "/data", "--record", dir + "/run.rpl"},
                       dir, {}, 300);
        // EXPECT and not ASSERT, because ASSERT returns without a value and this function has one
        // to return. A failed run is stored too, so later calls do not start it again.
        EXPECT_EQ(r.exitCode, 0) << r.err;
        runs.push_back({key, {dir + "/run.rpl", lastLine(r.out)}});
        // The game keeps the same run as the last of its stage and mode.
        char kept[64];
        std::snprintf(kept, sizeof kept, "/data/replays/stage_%02d_%s_last.rpl", stage, mode.c_str());
        EXPECT_EQ(app_it::slurp(dir + kept), app_it::slurp(dir + "/run.rpl"));
        return runs.back().second;
    }

    static app_it::RunResult replay(const std::string& file, const std::string& name) {
        const std::string dir =
            scratchDir("replay_play_" + name + "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        return runBrontel({"--headless", "--replay", file, "--data-dir", dir + "/data"}, dir, {}, 300);
    }

    static Replay load(const std::string& file) {
        Replay r;
        std::string error;
        EXPECT_TRUE(ReplayFile::load(file, r, error)) << error;
        return r;
    }

    // The folder is wiped on each call and its name holds no test name, so `name` must not be used
    // by two tests.
    static std::string save(const Replay& r, const std::string& name) {
        const std::string path = scratchDir("replay_edit_" + name) + "/edited.rpl";
        std::string error;
        EXPECT_TRUE(ReplayFile::save(path, r, error)) << error;
        return path;
    }
};

TEST_F(AppReplay, APilotRunReplaysInAFreshProcessWithEveryHashAndTheScore) {
    const struct {
        int stage;
        const char* mode;
    } runs[] = {{1, "easy"}, {6, "hard"}, {12, "easy"}};
    for (const auto& run : runs) {
        SCOPED_TRACE(std::to_string(run.stage) + " " + run.mode);
        const Recorded& rec = recorded(run.stage, run.mode);
        ASSERT_EQ(rec.resultLine.rfind("result: stage " + std::to_string(run.stage) + " " + run.mode + " ", 0), 0u)
            << rec.resultLine;
        const Replay file = load(rec.file);
        EXPECT_EQ(file.stage, run.stage);
        EXPECT_EQ(file.seed, 11);
        EXPECT_GT(file.checkpoints.size(), 100u);

        const app_it::RunResult r = replay(rec.file, std::to_string(run.stage) + run.mode);
        ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
        // Count and score come from the file as loaded here, so the game's message is checked
        // against the recording and not against itself.
        const std::string matched = "all " + std::to_string(file.checkpoints.size()) + " checkpoints match, score " +
                                    std::to_string(file.score);
        EXPECT_EQ(linesWith(r.out, matched).size(), 1u) << r.out;
        // The replay ends the stage as the recorded run did, to the last figure.
        EXPECT_EQ(lastLine(r.out), rec.resultLine);
    }
}

TEST_F(AppReplay, ATouchMovedByOneFrameIsCaughtAtTheNextCheckpoint) {
    Replay r = load(recorded(1, "easy").file);
    // A lift of the finger (it slows time) that can move a frame later without passing the next touch.
    size_t pick = r.touches.size();
    // Takes the first fit. A lift at frame 700 fits if the next touch is at 702 or later; with one
    // at 701 the moved lift would land on the same frame. The bound i + 1 leaves out the last
    // touch, which has no next one to compare.
    for (size_t i = 0; i + 1 < r.touches.size() && pick == r.touches.size(); ++i)
        if (r.touches[i].frame > 600 && r.touches[i].phase == 2 && r.touches[i + 1].frame > r.touches[i].frame + 1)
            pick = i;
    ASSERT_LT(pick, r.touches.size()) << "the pilot never lifted its finger";
    const uint32_t moved = r.touches[pick].frame;
    ++r.touches[pick].frame;
    uint32_t expected = 0;
    size_t index = 0;
    while (index < r.checkpoints.size() && r.checkpoints[index].frame < moved) ++index;
    ASSERT_LT(index, r.checkpoints.size());
    // The first checkpoint at or after the old frame of the lift is the one expected to report the
    // change. The message counts checkpoints from 1, hence index + 1 below.
    expected = r.checkpoints[index].frame;

    const app_it::RunResult run = replay(save(r, "moved"), "moved");
    EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
    const std::vector<std::string> lines = linesWith(run.err, "state differs");
    ASSERT_EQ(lines.size(), 1u) << run.err;
    EXPECT_NE(
        lines[0].find("at frame " + std::to_string(expected) + " (checkpoint " + std::to_string(index + 1) + " of "),
        std::string::npos)
        << lines[0] << " (touch moved from frame " << moved << ")";
}

TEST_F(AppReplay, FilesThatCannotBePlayedGetOneLineAndExitTwo) {
    const std::string file = recorded(1, "easy").file;
    const std::string bytes = app_it::slurp(file);
    Replay other = load(file);
    // Saved again through ReplayFile, so the file passes the checksum and is refused for its
    // digest alone.
    other.configDigest = std::string(32, 'f');
    const struct {
        const char* name;
        std::string contents;
        const char* says;
    } cases[] = {
        // The middle of a pilot run's file is its touches.
        {"touch byte changed",
         bytes.substr(0, bytes.size() / 2) + static_cast<char>(bytes[bytes.size() / 2] ^ 0x20) +
             bytes.substr(bytes.size() / 2 + 1),
         "checksum"},
        {"cut short", bytes.substr(0, bytes.size() / 3), "checksum"},
        {"not a replay", "result: stage 1 easy won\n", "not a replay"},
        {"another config", app_it::slurp(save(other, "digest")), "config digest"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Just the first letter of the case name goes into the folder, so the names have to start
        // with different letters.
        const std::string dir = scratchDir(std::string("replay_bad_") + c.name[0]);
        {
            std::FILE* f = std::fopen((dir + "/bad.rpl").c_str(), "wb");
            ASSERT_NE(f, nullptr);
            std::fwrite(c.contents.data(), 1, c.contents.size(), f);
            std::fclose(f);
        }
        const app_it::RunResult r = replay(dir + "/bad.rpl", std::string("bad_") + c.name[0]);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(linesWith(r.err, "").size(), 1u) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    }
}

}  // namespace
