/*
 * Checks a binary replay format from both ends: what encode writes, decode must give back, and
 * input that is cut, altered or out of range must be refused with a message. One valid sample
 * replay is the usual starting point. A test either changes a field before encoding or edits the
 * bytes afterwards, and then mends the closing checksum if the edit is meant to get past it. The
 * save and load tests use real folders under the test binary directory and count what is left
 * there. The shelf test builds on those files and follows which run stays as the last and which as
 * the best.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "game/replay/ReplayFile.h"
#include "game/replay/ReplayShelf.h"

using kavro::Replay;
using kavro::ReplayFile;

namespace {

// The parts must agree with each other, because the refusal tests break one rule at a time and
// expect that rule's message. The frame runs add up to the frame count (120 + 1 + 179 = 300),
// touches are in frame order, and the last touch and checkpoint sit on frame 299, the highest
// valid index.
Replay sample() {
    Replay r;
    r.configDigest = "0123456789abcdef0123456789abcdef";
    r.stage = 6;
    r.mode = 2;
    r.bossReplay = true;
    r.firstPlayHints = true;
    r.scoredStageCount = 5;
    r.normalScore = 4321;
    r.seed = 11;
    // Twelve hex digits fill exactly 48 bits, the widest state the reader accepts.
    r.randomState = 0xBEEF1234ABCDull;
    r.screenWidth = 1271.25f;
    r.frameCount = 300;
    r.frameTimes = {{120, 1.f / 60.f}, {1, 0.0213f}, {179, 1.f / 60.f}};
    // Ids below the escape, at it and past it, and a negative one.
    r.touches = {{0, 0, Replay::BEFORE_FRAME, 0, 540.f, 400.f},
                 {0, 1, Replay::IN_FRAME, 7, 541.5f, 401.f},
                 {10, 1, Replay::BEFORE_FRAME, 31, -3.f, 2e3f},
                 {10, 2, Replay::IN_FRAME, 40, 1.f, 2.f},
                 {299, 3, Replay::IN_FRAME, -2, 0.f, 0.f}};
    // The hashes include all bits set and zero, so a value shortened on the way or taken as absent
    // would show up.
    r.checkpoints = {{59, 0x1111222233334444ull}, {119, 0xffffffffffffffffull}, {299, 0}};
    r.won = true;
    r.score = 4985;
    r.finalScore = 5773.67f;
    return r;
}

// Floats are compared exactly, since the format has to keep their bits and not a rounded value.
// The size assertions come before the loops because indexing b would otherwise run past a shorter
// list. A failed one leaves only this helper, and the calling test goes on.
void expectSame(const Replay& a, const Replay& b) {
    EXPECT_EQ(a.configDigest, b.configDigest);
    EXPECT_EQ(a.stage, b.stage);
    EXPECT_EQ(a.mode, b.mode);
    EXPECT_EQ(a.bossReplay, b.bossReplay);
    EXPECT_EQ(a.firstPlayHints, b.firstPlayHints);
    EXPECT_EQ(a.scoredStageCount, b.scoredStageCount);
    EXPECT_EQ(a.normalScore, b.normalScore);
    EXPECT_EQ(a.seed, b.seed);
    EXPECT_EQ(a.randomState, b.randomState);
    EXPECT_EQ(a.screenWidth, b.screenWidth);
    EXPECT_EQ(a.screenHeight, b.screenHeight);
    EXPECT_EQ(a.frameCount, b.frameCount);
    ASSERT_EQ(a.frameTimes.size(), b.frameTimes.size());
    for (size_t i = 0; i < a.frameTimes.size(); ++i) {
        EXPECT_EQ(a.frameTimes[i].frames, b.frameTimes[i].frames);
        EXPECT_EQ(a.frameTimes[i].dt, b.frameTimes[i].dt);
    }
    ASSERT_EQ(a.touches.size(), b.touches.size());
    for (size_t i = 0; i < a.touches.size(); ++i) {
        const Replay::Touch &x = a.touches[i], &y = b.touches[i];
        EXPECT_EQ(x.frame, y.frame) << i;
        EXPECT_EQ(x.phase, y.phase) << i;
        EXPECT_EQ(x.slot, y.slot) << i;
        EXPECT_EQ(x.id, y.id) << i;
        EXPECT_EQ(x.x, y.x) << i;
        EXPECT_EQ(x.y, y.y) << i;
    }
    ASSERT_EQ(a.checkpoints.size(), b.checkpoints.size());
    for (size_t i = 0; i < a.checkpoints.size(); ++i) {
        EXPECT_EQ(a.checkpoints[i].frame, b.checkpoints[i].frame);
        EXPECT_EQ(a.checkpoints[i].hash, b.checkpoints[i].hash);
    }
    EXPECT_EQ(a.won, b.won);
    EXPECT_EQ(a.score, b.score);
    EXPECT_EQ(a.finalScore, b.finalScore);
}

// The same FNV-1a the file closes with, so that a test can change a field and still get past the checksum.
void resum(std::vector<uint8_t>& bytes) {
    // Needs at least 8 bytes, because the sum is written at size - 8. For 100 bytes the loop
    // hashes 0 to 91 and the sum goes into 92 to 99, lowest byte first. Writing the test as i + 8
    // < size avoids the unsigned wrap that size - 8 would have on short input.
    uint64_t h = 0xcbf29ce484222325ull;
    for (size_t i = 0; i + 8 < bytes.size(); ++i) {
        h ^= bytes[i];
        h *= 0x100000001b3ull;
    }
    for (int i = 0; i < 8; ++i) bytes[bytes.size() - 8 + i] = static_cast<uint8_t>(h >> (8 * i));
}

// For tests that care only about acceptance and the message; the decoded replay is dropped.
bool decodes(const std::vector<uint8_t>& bytes, std::string& error) {
    Replay out;
    return ReplayFile::decode(bytes.data(), bytes.size(), out, error);
}

}  // namespace

TEST(ReplayFileTest, EveryFieldSurvivesTheRoundTrip) {
    const Replay r = sample();
    const std::vector<uint8_t> bytes = ReplayFile::encode(r);
    Replay back;
    std::string error;
    ASSERT_TRUE(ReplayFile::decode(bytes.data(), bytes.size(), back, error)) << error;
    expectSame(r, back);
    // Frame 120 is the single odd frame between two runs, so these three lookups check both edges:
    // 0 to 119 belong to the first run and 121 starts the third.
    EXPECT_EQ(back.frameTime(0), 1.f / 60.f);
    EXPECT_EQ(back.frameTime(120), 0.0213f);
    EXPECT_EQ(back.frameTime(121), 1.f / 60.f);
}

TEST(ReplayFileTest, SaveReplacesTheFileWholeAndLeavesNothingBeside) {
    const std::string dir = std::string(BRONTEL_TEST_BINARY_DIR) + "/replay_file_test";
    // Leftovers of an earlier run would upset the entry count below.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::string path = dir + "/run.rpl";
    std::string error;
    Replay r = sample();
    ASSERT_TRUE(ReplayFile::save(path, r, error)) << error;
    // The changed score tells the second save from the first when the file is loaded again.
    r.score = 1;
    ASSERT_TRUE(ReplayFile::save(path, r, error)) << error;
    Replay back;
    ASSERT_TRUE(ReplayFile::load(path, back, error)) << error;
    EXPECT_EQ(back.score, 1);
    // One entry means that neither save left a helper file next to the target.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()), 1);
    // Saving does not create missing parent folders; it fails and says so.
    EXPECT_FALSE(ReplayFile::save(dir + "/no/such/folder/run.rpl", r, error));
    EXPECT_NE(error.find("cannot write"), std::string::npos) << error;
}

// The target comes from the command line too: a save puts a file in place of a file, never of a pipe, a device
// or a folder (as root, renaming over /dev/null would replace the device).
TEST(ReplayFileTest, SaveReplacesOnlyARegularFile) {
    const std::string dir = std::string(BRONTEL_TEST_BINARY_DIR) + "/replay_save_target_" + std::to_string(::getpid());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const struct {
        const char* name;
        const char* says;
    } cases[] = {{"pipe", "not a regular file"}, {"device", "not a regular file"}, {"folder", "it is a directory"}};
    ASSERT_EQ(::mkfifo((dir + "/pipe").c_str(), 0600), 0);
    // A link to the device stands in for the device itself, so a wrong replacement would cost only
    // the link.
    std::filesystem::create_symlink("/dev/null", dir + "/device");
    std::filesystem::create_directories(dir + "/folder");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir + "/" + c.name;
        // symlink_status looks at the link and not at what it points to. With status, a link
        // replaced by a regular file would be compared by its target's type instead of its own.
        const auto before = std::filesystem::symlink_status(path).type();
        std::string error;
        EXPECT_FALSE(ReplayFile::save(path, sample(), error));
        EXPECT_NE(error.find(path), std::string::npos) << error;
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
        EXPECT_EQ(std::filesystem::symlink_status(path).type(), before) << "the target was replaced";
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()), 3)
        << "something was left beside the targets";
    std::filesystem::remove_all(dir);
}

TEST(ReplayFileTest, EveryTruncationAndEveryFlippedByteIsRefused) {
    const std::vector<uint8_t> bytes = ReplayFile::encode(sample());
    std::string error;
    // Starts at the empty file and stops one byte short of the whole one.
    for (size_t n = 0; n < bytes.size(); ++n) {
        const std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
        EXPECT_FALSE(decodes(cut, error)) << "cut at " << n;
    }
    for (size_t i = 0; i < bytes.size(); ++i) {
        std::vector<uint8_t> bad = bytes;
        // One flipped bit always changes an FNV-1a sum, since xor and multiplication by an odd
        // number can both be undone. The loop also covers the stored sum's own 8 bytes.
        bad[i] ^= 0x04;
        EXPECT_FALSE(decodes(bad, error)) << "byte " << i;
        EXPECT_FALSE(error.empty());
    }
}

// Files that carry a valid checksum but say something no recorder writes.
TEST(ReplayFileTest, SoundChecksumsWithUnsoundContentsAreRefused) {
    // The change is made before encoding, so the writer has to let bad values through and sum them
    // correctly; the refusal then comes from the reader's own checks. The error field is a part of
    // the expected message, which proves that the intended rule fired and not another one.
    struct Case {
        const char* name;
        std::function<void(Replay&)> change;
        const char* error;
    };
    const std::vector<Case> cases = {
        {"stage 0", [](Replay& r) { r.stage = 0; }, "stage 0"},
        {"stage 13", [](Replay& r) { r.stage = 13; }, "stage 13"},
        {"mode 3", [](Replay& r) { r.mode = 3; }, "mode 3"},
        {"no digest", [](Replay& r) { r.configDigest.clear(); }, "digest"},
        {"digest not hex", [](Replay& r) { r.configDigest = "not/a digest"; }, "digest"},
        {"state past 48 bits", [](Replay& r) { r.randomState = 1ull << 50; }, "48 bits"},
        {"no frames",
         [](Replay& r) {
             // The lists are emptied along with the count; otherwise their entries would break
             // rules of their own.
             r.frameCount = 0;
             r.frameTimes.clear();
             r.touches.clear();
             r.checkpoints.clear();
         },
         "frame count"},
        {"frame times short of the frames", [](Replay& r) { r.frameTimes.back().frames -= 1; }, "cover"},
        {"frame time of 0", [](Replay& r) { r.frameTimes[1].dt = 0.f; }, "frame time"},
        {"frame time of 2 s", [](Replay& r) { r.frameTimes[1].dt = 2.f; }, "frame time"},
        {"frame time not a number", [](Replay& r) { r.frameTimes[1].dt = std::nanf(""); }, "finite"},
        {"touch past the end", [](Replay& r) { r.touches.back().frame = 300; }, "past the last frame"},
        {"touch before a frame after one in it",
         [](Replay& r) {
             // Both touches belong to frame 0, so swapping their slots puts the one before the
             // frame after the one during it while the frame numbers stay in order.
             r.touches[0].slot = Replay::IN_FRAME;
             r.touches[1].slot = Replay::BEFORE_FRAME;
         },
         "follows one during it"},
        {"touch far away", [](Replay& r) { r.touches[0].x = 1e9f; }, "far off"},
        {"checkpoint past the end", [](Replay& r) { r.checkpoints.back().frame = 300; }, "past the last frame"},
        {"negative normal score", [](Replay& r) { r.normalScore = -5; }, "negative"},
    };
    for (const Case& c : cases) {
        Replay r = sample();
        c.change(r);
        std::string error;
        EXPECT_FALSE(decodes(ReplayFile::encode(r), error)) << c.name;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.name << ": " << error;
    }
}

TEST(ReplayFileTest, ACountTheFileCannotHoldIsRefusedBeforeAnythingIsReserved) {
    Replay r = sample();
    // With both lists empty their counts take one zero byte each, which gives the tail a fixed
    // length of 19 bytes from the touch count on.
    r.touches.clear();
    r.checkpoints.clear();
    std::vector<uint8_t> bytes = ReplayFile::encode(r);
    // From the end: checksum 8, final score 4, score 4, won 1, checkpoint count 1, then the touch count.
    const auto at = static_cast<std::ptrdiff_t>(bytes.size() - 8 - 4 - 4 - 1 - 1 - 1);
    // Guards the offset: if the layout of the tail changes, the test stops here instead of
    // damaging some other field.
    ASSERT_EQ(bytes[static_cast<size_t>(at)], 0);
    bytes[static_cast<size_t>(at)] = 0xff;
    // Together with the 0xff before them these make one five-byte number with seven bits in each
    // byte, lowest first: 28 bits from the first four and 4 from 0x0f, so 4294967295.
    bytes.insert(bytes.begin() + at + 1, {0xff, 0xff, 0xff, 0x0f});  // four billion touches
    // Without a fresh sum the file would be refused for its checksum and the count would never be
    // looked at.
    resum(bytes);
    std::string error;
    EXPECT_FALSE(decodes(bytes, error));
    EXPECT_NE(error.find("too short for its touches"), std::string::npos) << error;
}

// A seeded mutation fuzzer over the reader: flips, inserts, deletes and overwrites with boundary values, the
// checksum mended half the time so the parser behind it is reached. Nothing may crash or hang, and whatever is
// accepted must write back to a file that reads the same.
// Named on the command line, so anything may be given: what is not a regular file is refused at once, with the
// name, and never read until it ends.
TEST(ReplayFileTest, WhatIsNotARegularFileIsRefusedAtOnce) {
    const std::string dir = std::string(BRONTEL_TEST_BINARY_DIR) + "/replay_not_a_file_" + std::to_string(::getpid());
    std::filesystem::create_directories(dir);
    const std::string fifo = dir + "/pipe.rpl";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);  // nobody ever writes to it
    // Each path fails differently: a folder has no bytes to read, opening a pipe without a writer
    // normally blocks, /dev/zero never ends, and the last does not exist. A reader that simply
    // reads to the end would hang on two of them.
    for (const std::string& path : {dir, fifo, std::string("/dev/zero"), dir + "/missing.rpl"}) {
        SCOPED_TRACE(path);
        kavro::Replay replay;
        std::string error;
        EXPECT_FALSE(kavro::ReplayFile::load(path, replay, error));
        EXPECT_NE(error.find(path), std::string::npos) << error;
    }
    std::filesystem::remove_all(dir);
}

TEST(ReplayFileTest, MutatedFilesNeverCrashTheReader) {
    const std::vector<uint8_t> seed = ReplayFile::encode(sample());
    // The fixed seed makes the sequence repeatable, so the run number in a failure message leads
    // back to the same bytes.
    std::mt19937 rng(20261225);
    constexpr int RUNS = 200000;
    int accepted = 0;
    for (int run = 0; run < RUNS; ++run) {
        // Edits start from the valid file again in each run and do not pile up, which keeps the
        // input close enough to valid to get deep into the parser.
        std::vector<uint8_t> bytes = seed;
        const int edits = 1 + static_cast<int>(rng() % 4);
        // The check for empty keeps the modulo below from dividing by zero after deletions.
        for (int e = 0; e < edits && !bytes.empty(); ++e) {
            const size_t at = rng() % bytes.size();
            switch (rng() % 4) {
                case 0:
                    bytes[at] ^= static_cast<uint8_t>(1u << (rng() % 8));
                    break;
                case 1:
                    bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(at), static_cast<uint8_t>(rng()));
                    break;
                case 2:
                    bytes.erase(bytes.begin() + static_cast<std::ptrdiff_t>(at));
                    break;
                default: {
                    static const uint8_t boundary[] = {0x00, 0x01, 0x7f, 0x80, 0xff};
                    bytes[at] = boundary[rng() % 5];
                }
            }
        }
        // The size check comes first because resum must not be given fewer than 8 bytes.
        if (bytes.size() > 14 && rng() % 2) resum(bytes);
        Replay out;
        std::string error;
        if (!ReplayFile::decode(bytes.data(), bytes.size(), out, error)) {
            EXPECT_FALSE(error.empty());
            continue;
        }
        ++accepted;
        // The comparison is between two encodings and not with the mutated bytes, as the reader
        // may accept a spelling the writer would not choose. Comparing bytes also works where a
        // field comparison would not, as with a float that is not a number.
        const std::vector<uint8_t> again = ReplayFile::encode(out);
        Replay back;
        ASSERT_TRUE(ReplayFile::decode(again.data(), again.size(), back, error)) << "run " << run << ": " << error;
        EXPECT_EQ(ReplayFile::encode(back), again) << "run " << run;
    }
    std::printf("replay reader: %d mutated files, %d accepted\n", RUNS, accepted);
}

TEST(ReplayShelfTest, KeepsTheLastRunAndTheBestWin) {
    const std::string dir = std::string(BRONTEL_TEST_BINARY_DIR) + "/replay_shelf_test";
    // The folder is removed and not made again, so the first keep has to create it along with the
    // replays folder inside.
    std::filesystem::remove_all(dir);
    const kavro::ReplayShelf shelf(dir);
    auto run = [](bool won, int score) {
        Replay r = sample();
        r.won = won;
        r.score = score;
        return r;
    };
    // Gives -1 for a file that is missing or cannot be read, which no score in the steps equals.
    auto scoreOf = [](const std::string& path) {
        Replay r;
        std::string error;
        return ReplayFile::load(path, r, error) ? r.score : -1;
    };
    const std::string last = shelf.pathFor(6, 2, "last"), best = shelf.pathFor(6, 2, "best");
    // The stage is padded to two digits and mode 2 is spelled out as a word.
    EXPECT_EQ(last, dir + "/replays/stage_06_hard_last.rpl");
    struct Step {
        bool won;
        int score;
        int last, best;  // what is kept after it; -1 for no file
    };
    const Step steps[] = {
        {false, 900, 900, -1},     // a loss is only the last run
        {true, 500, 500, 500},     // the first win is the best
        {true, 400, 400, 500},     // a lower win is not
        {false, 9000, 9000, 500},  // a high loss is not
        {true, 800, 800, 800},     // a higher win is
    };
    std::string error;
    // The steps share one shelf and their order matters: the win with 400 leaves the best at 500
    // only because the step before put it there.
    for (const Step& s : steps) {
        ASSERT_TRUE(shelf.keep(run(s.won, s.score), error)) << error;
        EXPECT_EQ(scoreOf(last), s.last) << s.score;
        EXPECT_EQ(scoreOf(best), s.best) << s.score;
    }
    // A best that can no longer be read gives way to the next win, whatever its score.
    std::FILE* f = std::fopen(best.c_str(), "wb");
    std::fputs("scribbled over", f);
    std::fclose(f);
    // A score of 10 is far below the 800 kept before, so it can become the best only if the
    // unreadable file counts as none.
    ASSERT_TRUE(shelf.keep(run(true, 10), error)) << error;
    EXPECT_EQ(scoreOf(best), 10);
    // Two entries, the last and the best: seven files would be the sign of a shelf that adds
    // instead of replacing, and a third one of a leftover.
    EXPECT_EQ(
        std::distance(std::filesystem::directory_iterator(dir + "/replays"), std::filesystem::directory_iterator()), 2);
}
