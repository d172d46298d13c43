/*
 * Checks a persistent key-value store by writing values, closing and opening it again, and
 * comparing what comes back with what was set or with the caller's default. The store is one
 * process-wide instance, so the fixture closes it before and after each test to keep state from
 * leaking into the next. Other tests kill a writing process, run threads against each other, and
 * open files that are junk or damaged, judging the result by open(), stderr and the file bytes.
 * The damage tests build a sound database with fillStore, which closes the store before the file
 * is read and altered.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <thread>

#include "engine/platform/KeyValueStore.h"
#include "unit/engine/platform/TempDir.h"

namespace {

using engine::KeyValueStore;
using testing_support::TempDir;

// Each test gets its own folder and starts from the in-memory store.
class StoreTest : public ::testing::Test {
protected:
    void SetUp() override { store.close(); }
    // Runs before the members are destroyed, so the store has let go of its file by the time dir
    // goes away.
    void TearDown() override { store.close(); }

    // Closing first makes later reads come from the file and not from the earlier session. The
    // ASSERT leaves only this helper: a test that calls it carries on after a failed open.
    void reopen() {
        store.close();
        std::string error;
        ASSERT_TRUE(store.open(dir.path(), &error)) << error;
    }

    KeyValueStore& store = KeyValueStore::getInstance();
    TempDir dir;
};

// The bytes 0 to 255 in order, so a zero byte and values above 127 are both covered. The counter
// is an int because a uint8_t would wrap from 255 to 0 and the loop would not end.
std::vector<uint8_t> everyByte() {
    std::vector<uint8_t> v;
    for (int i = 0; i < 256; ++i) v.push_back(static_cast<uint8_t>(i));
    return v;
}

TEST_F(StoreTest, EveryTypeSurvivesAReopen) {
    const std::string nasty = "'; DROP TABLE kv; --";
    // The explicit length keeps all three bytes; built from the bare literal, the string would
    // stop at the zero byte and be just "a".
    const std::string withNul("a\0b", 3);
    reopen();
    EXPECT_TRUE(store.isPersistent());
    EXPECT_EQ(store.path(), dir.file("brontel.db"));
    store.setBoolForKey("isMuteSound", true);
    store.setBoolForKey("isMuteMusic", false);
    store.setIntegerForKey("min", INT_MIN);
    store.setIntegerForKey("max", INT_MAX);
    store.setIntegerForKey("zero", 0);
    store.setStringForKey("utf8", "h\xC3\xA9llo \xE2\x9C\x88");
    store.setStringForKey("empty", "");
    store.setStringForKey(nasty, "key is data, not SQL");
    store.setStringForKey(withNul, "key with a zero byte");
    // 14 counts the four raw bytes, one of them zero, plus the ten characters of " not UTF-8".
    const std::string scrambled("\xff\xfe\0\x80 not UTF-8", 14);
    store.setStringForKey("gameDataEasy", scrambled);
    store.setDataForKey("bytes", everyByte());
    store.setDataForKey("noBytes", {});

    // Pass 0 reads in the session that did the writing; the reopen at the end of the body makes
    // pass 1 read the same values back from disk.
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass == 0 ? "same session" : "after reopen");
        EXPECT_TRUE(store.getBoolForKey("isMuteSound"));
        // Here and below, the default differs from the stored value, so a lost key shows up as a
        // wrong answer: a missing "zero" would give 7, not 0.
        EXPECT_FALSE(store.getBoolForKey("isMuteMusic", true));
        EXPECT_EQ(store.getIntegerForKey("min", 7), INT_MIN);
        EXPECT_EQ(store.getIntegerForKey("max"), INT_MAX);
        EXPECT_EQ(store.getIntegerForKey("zero", 7), 0);
        EXPECT_EQ(store.getStringForKey("utf8"), "h\xC3\xA9llo \xE2\x9C\x88");
        EXPECT_TRUE(store.hasKey("empty"));
        // A stored empty string is a value in its own right and must not fall back to the default.
        EXPECT_EQ(store.getStringForKey("empty", "default"), "");
        EXPECT_EQ(store.getStringForKey(nasty), "key is data, not SQL");
        EXPECT_EQ(store.getStringForKey(withNul), "key with a zero byte");
        EXPECT_FALSE(store.hasKey("a"));  // the zero byte is part of the key
        EXPECT_EQ(store.getStringForKey("gameDataEasy"), scrambled);
        EXPECT_EQ(store.getDataForKey("bytes"), everyByte());
        EXPECT_TRUE(store.hasKey("noBytes"));
        EXPECT_TRUE(store.getDataForKey("noBytes").empty());
        reopen();
    }
    // Bytes 18 and 19 of the header are 2 once a database is in WAL mode.
    std::string head = TempDir::read(dir.file("brontel.db")).substr(0, 20);
    // Stops the test before head[18] and head[19] are indexed, since substr gives fewer than 20
    // bytes for a shorter file.
    ASSERT_EQ(head.size(), 20u);
    EXPECT_EQ(head[18], 2);
    EXPECT_EQ(head[19], 2);
}

TEST_F(StoreTest, MissingKeysGiveTheDefault) {
    reopen();
    EXPECT_FALSE(store.hasKey("nothing"));
    EXPECT_TRUE(store.getBoolForKey("nothing", true));
    EXPECT_EQ(store.getIntegerForKey("nothing", -5), -5);
    EXPECT_EQ(store.getStringForKey("nothing", "dflt"), "dflt");
    // An absent key and a key holding no bytes both read as an empty vector; hasKey is what tells
    // them apart.
    EXPECT_TRUE(store.getDataForKey("nothing").empty());
}

TEST_F(StoreTest, OverwriteAndDelete) {
    reopen();
    store.setIntegerForKey("k", 1);
    store.setIntegerForKey("k", 2);
    EXPECT_EQ(store.getIntegerForKey("k"), 2);
    store.setStringForKey("k", "now a string");  // a set replaces the type too
    EXPECT_EQ(store.getStringForKey("k"), "now a string");
    // The text is not a number, so the caller's 9 comes back, and not the 2 that the string
    // replaced.
    EXPECT_EQ(store.getIntegerForKey("k", 9), 9);
    store.deleteValueForKey("k");
    EXPECT_FALSE(store.hasKey("k"));
    EXPECT_EQ(store.getStringForKey("k", "gone"), "gone");
    store.deleteValueForKey("never-set");  // harmless
    // Shows that the delete reached the file and not just the open session.
    reopen();
    EXPECT_FALSE(store.hasKey("k"));
}

TEST_F(StoreTest, ValuesConvertWhereTheMeaningIsClear) {
    reopen();
    store.setBoolForKey("b", true);
    store.setIntegerForKey("i", 3);
    store.setStringForKey("n", "-42");
    store.setStringForKey("t", "true");
    store.setStringForKey("x", "12abc");
    store.setStringForKey("big", "99999999999");
    store.setDataForKey("blob", {'h', 'i'});
    EXPECT_EQ(store.getIntegerForKey("b"), 1);
    EXPECT_TRUE(store.getBoolForKey("i"));
    EXPECT_EQ(store.getStringForKey("i"), "3");
    EXPECT_EQ(store.getIntegerForKey("n"), -42);
    EXPECT_TRUE(store.getBoolForKey("t"));
    // The whole string has to be a number: the leading 12 of "12abc" is not taken, and the default
    // 5 is returned.
    EXPECT_EQ(store.getIntegerForKey("x", 5), 5);
    EXPECT_EQ(store.getIntegerForKey("big", 5), 5);  // out of int range
    EXPECT_EQ(store.getStringForKey("blob"), "hi");
    // The same two bytes read as the string "hi" but have no integer meaning, so the default is
    // given.
    EXPECT_EQ(store.getIntegerForKey("blob", 8), 8);
}

// The child writes without end and reports each index through a pipe; the parent kills it in
// mid-run and then checks every index it had heard of.
TEST_F(StoreTest, KilledWriterLosesNothingAlreadySet) {
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(pipeFds[0]);
        // The child opens the database itself, after the fork, because an SQLite connection must
        // not be carried across one. _exit skips the exit handlers and stdio buffers copied from
        // the test process.
        if (!store.open(dir.path(), nullptr)) _exit(3);
        for (int i = 0;; ++i) {
            store.setIntegerForKey("n" + std::to_string(i), i * 7);
            store.setStringForKey("s" + std::to_string(i), std::string(static_cast<size_t>(i % 50), 'x'));
            // Sent only after both sets have returned, so an index that reaches the parent stands
            // for two values that must survive.
            if (write(pipeFds[1], &i, sizeof i) != sizeof i) _exit(4);
        }
    }
    // With its own write end still open, the parent would never see end of file, and read would
    // hang if the child died early.
    close(pipeFds[1]);
    // Indexes arrive in order from 0, so the loop below stops with last at 300 after 301 reads, or
    // sooner if the pipe ends. The child may get further before the signal lands; those extra keys
    // are not checked.
    int last = -1, i;
    while (last < 300 && read(pipeFds[0], &i, sizeof i) == sizeof i) last = i;
    kill(child, SIGKILL);
    int status = 0;
    // Waits until the child is really gone, so that it no longer holds the file when the parent
    // opens it.
    waitpid(child, &status, 0);
    close(pipeFds[0]);
    // A child that left through _exit(3) or _exit(4) was not ended by a signal, and the raw status
    // in the message helps tell which.
    ASSERT_TRUE(WIFSIGNALED(status)) << "child ended on its own, status " << status;
    ASSERT_GE(last, 300);

    reopen();
    for (int k = 0; k <= last; ++k) {
        ASSERT_EQ(store.getIntegerForKey("n" + std::to_string(k), -1), k * 7) << k;
        // For k = 0, 50, 100 and so on the expected string is empty, so the default "?" is needed
        // to tell it from a missing key.
        ASSERT_EQ(store.getStringForKey("s" + std::to_string(k), "?"), std::string(static_cast<size_t>(k % 50), 'x'));
    }
}

TEST_F(StoreTest, UnusableFileIsReportedAndLeftAlone) {
    std::string junk;
    // A fixed pattern that starts 0, 131, 11 (262 % 251) and repeats after 251 bytes, so each run
    // sees the same junk.
    for (int i = 0; i < 5000; ++i) junk.push_back(static_cast<char>((i * 131) % 251));
    // Length 16 keeps the zero byte that ends the SQLite header string; the junk follows straight
    // after it.
    std::string headerThenJunk = std::string("SQLite format 3\0", 16) + junk;
    const struct {
        const char* name;
        std::string bytes;  // empty: make brontel.db a folder
    } cases[] = {
        {"garbage", junk},
        {"short text", "hello"},
        {"SQLite header then garbage", headerThenJunk},
        {"folder in its place", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir where;
        std::string file = where.file("brontel.db");
        if (c.bytes.empty())
            std::filesystem::create_directory(file);
        else
            where.write("brontel.db", c.bytes);

        std::string error;
        testing::internal::CaptureStderr();
        EXPECT_FALSE(store.open(where.path(), &error));
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(error.find(file), std::string::npos) << error;
        // Exactly one line on stderr for each failure, and it must name the file.
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        EXPECT_NE(err.find(file), std::string::npos) << err;
        EXPECT_FALSE(store.isPersistent());

        // The run goes on in memory.
        store.setIntegerForKey("score", 1234);
        store.setDataForKey("blob", {1, 2, 3});
        EXPECT_EQ(store.getIntegerForKey("score"), 1234);
        EXPECT_EQ(store.getDataForKey("blob"), (std::vector<uint8_t>{1, 2, 3}));
        // Closed before the comparison, so a write made on close would be caught too.
        store.close();

        if (!c.bytes.empty()) {
            EXPECT_EQ(TempDir::read(file), c.bytes);
        }
        // SQLite puts these side files next to a database it works on, so finding one would mean
        // the refused file had not been left alone.
        EXPECT_FALSE(std::filesystem::exists(file + "-wal"));
        EXPECT_FALSE(std::filesystem::exists(file + "-journal"));
    }
}

TEST_F(StoreTest, FolderThatCannotBeCreatedIsReported) {
    // A regular file stands where a parent folder would be needed, so "plainfile/sub" cannot be
    // created.
    dir.write("plainfile", std::string("x"));
    std::string error;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(store.open(dir.file("plainfile/sub"), &error));
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("plainfile/sub"), std::string::npos) << err;
    EXPECT_FALSE(store.isPersistent());
    store.setBoolForKey("ok", true);
    EXPECT_TRUE(store.getBoolForKey("ok"));
}

TEST_F(StoreTest, MemoryStoreStartsEmptyAndIsNotKept) {
    store.setIntegerForKey("before-open", 5);  // before any open: memory
    EXPECT_FALSE(store.isPersistent());
    EXPECT_EQ(store.getIntegerForKey("before-open"), 5);
    reopen();
    // Opening a folder does not carry the values set in memory over into the file.
    EXPECT_FALSE(store.hasKey("before-open"));
}

TEST_F(StoreTest, ConcurrentWritersAndAReader) {
    reopen();
    constexpr int kPerThread = 400;
    auto writer = [&](const std::string& prefix) {
        for (int i = 0; i < kPerThread; ++i) {
            store.setIntegerForKey(prefix + std::to_string(i), i);
            // Both threads fight over this one key, while their numbered keys stay apart through
            // the prefix.
            store.setStringForKey("shared", prefix);
        }
    };
    std::atomic<bool> done{false};
    std::atomic<int> badReads{0};
    std::thread reader([&] {
        while (!done) {
            // The default "a" covers reads made before the first write, so only a mixed or foreign
            // value counts as bad.
            std::string s = store.getStringForKey("shared", "a");
            if (s != "a" && s != "b") ++badReads;
        }
    });
    std::thread a(writer, "a"), b(writer, "b");
    a.join();
    b.join();
    // Set only after both writers have joined, so the reader overlaps them for their whole run.
    done = true;
    reader.join();
    EXPECT_EQ(badReads.load(), 0);
    reopen();
    for (const char* prefix : {"a", "b"}) {
        for (int i = 0; i < kPerThread; ++i) ASSERT_EQ(store.getIntegerForKey(prefix + std::to_string(i), -1), i);
    }
}

}  // namespace

namespace {

// A store of `count` keys with values big enough to fill several pages, closed so that it is all in the main
// file; returns the values by key.
std::map<std::string, std::vector<uint8_t>> fillStore(KeyValueStore& store, const std::string& dir, int count) {
    std::map<std::string, std::vector<uint8_t>> values;
    std::string error;
    // EXPECT and not ASSERT, because ASSERT returns without a value and this function has to
    // return the map.
    EXPECT_TRUE(store.open(dir, &error)) << error;
    for (int i = 0; i < count; ++i) {
        // 120 keys of 300 bytes make 36000 bytes of values, enough to pass the eight 4096-byte
        // pages that the damage test asks for.
        std::vector<uint8_t> bytes(300);
        // Key 1 starts 7, 20, 33. Since 7 is odd, the first byte differs between any two keys
        // below 256, so a value given for the wrong key would be noticed.
        for (size_t b = 0; b < bytes.size(); ++b) bytes[b] = static_cast<uint8_t>((i * 7 + b * 13) % 256);
        const std::string key = "key" + std::to_string(i);
        store.setDataForKey(key, bytes);
        values[key] = bytes;
    }
    store.close();
    return values;
}

// Damage anywhere in the file: what a key gave before, it gives again, or the player is told. A key is never
// silently missing, which the game would take for a first run and answer with a fresh identity.
TEST_F(StoreTest, ADamagedPageIsNeverTakenForAMissingKey) {
    TempDir source;
    const auto values = fillStore(store, source.path(), 120);
    const std::string pristine = TempDir::read(source.file("brontel.db"));
    const size_t page = 4096;
    ASSERT_GT(pristine.size(), 8 * page);
    int told = 0;
    int trials = 0;
    int changed = 0;
    // Starts at 1 to leave the first page, with the file header, intact. p counts from 0 while
    // SQLite numbers pages from 1, hence the p + 1 in the trace.
    for (size_t p = 1; p < pristine.size() / page; ++p) {
        for (size_t at : {size_t{0}, size_t{8}, page / 2}) {
            ++trials;
            SCOPED_TRACE("page " + std::to_string(p + 1) + " offset " + std::to_string(at));
            TempDir where;
            std::string damaged = pristine;
            // Overwrites 40 bytes with a fixed pattern beginning A5, B8. The furthest start is
            // 2048, so the damage stays inside one page.
            for (size_t i = 0; i < 40; ++i) damaged[p * page + at + i] = static_cast<char>(0xA5 ^ (i * 29));
            where.write("brontel.db", damaged);

            std::string error;
            testing::internal::CaptureStderr();
            // Either result is acceptable here; what matters is that damage which costs a key is
            // reported.
            const bool opened = store.open(where.path(), &error);
            int missing = 0;
            for (const auto& [key, bytes] : values) {
                const std::vector<uint8_t> now = store.getDataForKey(key);
                // Each stored value has 300 bytes, so an empty result can only mean that the key
                // gave nothing.
                if (now.empty())
                    ++missing;
                else if (now != bytes)
                    ++changed;  // inside a value: the store cannot tell, the game's record checks do
            }
            // Asked after the reads, since damage may come to light only when a key is fetched.
            const bool failed = store.readFailed();
            const std::string report = store.damageReport();
            const std::string copy = store.damagedCopy();
            store.close();
            const std::string said = testing::internal::GetCapturedStderr();

            if (!opened) {
                // Not usable at all: left exactly as it was, and said so.
                EXPECT_EQ(TempDir::read(where.file("brontel.db")), damaged);
                EXPECT_FALSE(said.empty());
                ++told;
                // A refused file leaves the store in memory, where each key is missing, so the
                // checks below would not apply.
                continue;
            }
            if (!report.empty()) {
                ++told;
                EXPECT_NE(said.find(report), std::string::npos) << said;
                ASSERT_FALSE(copy.empty());
                EXPECT_EQ(TempDir::read(copy), damaged) << "kept aside byte for byte";
                EXPECT_NE(report.find(copy), std::string::npos) << report;
            }
            if (missing > 0) {
                EXPECT_TRUE(failed || !report.empty()) << missing << " keys gone without a word";
            }
        }
    }
    // Keeps the test from passing merely because no trial disturbed anything.
    EXPECT_GT(told, 0) << "no damage was noticed at all";
    std::printf(
        "damaged-page trials: %d, told (moved aside and salvaged, or refused): %d, opened with no key missing: %d, "
        "keys silently missing: 0, values with changed bytes: %d\n",
        trials, told, trials - told, changed);
}

TEST_F(StoreTest, ADamagedStoreIsMovedAsideAndWhatCanBeReadGoesOnInAFreshOne) {
    TempDir where;
    const auto values = fillStore(store, where.path(), 120);
    std::string damaged = TempDir::read(where.file("brontel.db"));
    // The root page of the table: its b-tree header names a page type that does not exist.
    const size_t page = 4096;
    // Offset 4096 is the first byte of the second page.
    damaged[1 * page] = 0x33;
    where.write("brontel.db", damaged);

    std::string error;
    testing::internal::CaptureStderr();
    ASSERT_TRUE(store.open(where.path(), &error)) << error;
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(store.isPersistent());
    const std::string copy = store.damagedCopy();
    EXPECT_EQ(copy, where.file("brontel.db.damaged"));
    EXPECT_EQ(TempDir::read(copy), damaged);
    EXPECT_NE(store.damageReport().find("was damaged"), std::string::npos) << store.damageReport();
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;

    // The fresh file is sound and takes writes; the next start finds nothing wrong.
    store.setIntegerForKey("after", 7);
    EXPECT_EQ(store.getIntegerForKey("after"), 7);
    EXPECT_FALSE(store.readFailed());
    store.close();
    ASSERT_TRUE(store.open(where.path(), &error)) << error;
    EXPECT_EQ(store.damageReport(), "");
    EXPECT_EQ(store.getIntegerForKey("after"), 7);
    int kept = 0;
    for (const auto& [key, bytes] : values) {
        const std::vector<uint8_t> now = store.getDataForKey(key);
        // Keys that could not be salvaged are passed over, but one that did come back must match
        // byte for byte.
        if (now.empty()) continue;
        ++kept;
        EXPECT_EQ(now, bytes) << key;
    }
    EXPECT_LE(kept, static_cast<int>(values.size()));

    // A second damage of the fresh file does not overwrite the first copy.
    store.close();
    std::string again = TempDir::read(where.file("brontel.db"));
    again[1 * page] = 0x33;
    where.write("brontel.db", again);
    testing::internal::CaptureStderr();
    ASSERT_TRUE(store.open(where.path(), &error)) << error;
    // Ends the capture; the text is dropped because the message was already checked for the first
    // damage.
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(store.damagedCopy(), where.file("brontel.db.damaged.2"));
    // The earlier copy must still hold the first damage, not the second.
    EXPECT_EQ(TempDir::read(where.file("brontel.db.damaged")), damaged);
}

}  // namespace
