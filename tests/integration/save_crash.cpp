// The game killed (kill -9) at any moment while it saves: every record it finds on the next start is one it
// wrote in full, old or new, and it starts on it without setting anything aside. Trials: BRONTEL_KILL_TRIALS
// (a few by default; run it with 100 or more to hunt).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "engine/platform/KeyValueStore.h"
#include "game/model/GameModel.h"
#include "unit/engine/platform/TempDir.h"

namespace {

using kavro::GameModel;

int trials() {
    const char* env = std::getenv("BRONTEL_KILL_TRIALS");
    const int n = env ? std::atoi(env) : 0;
    return n > 0 ? n : 6;
}

// What the child does until it is killed: start as the game does, then save the easy record over and over,
// each version one higher, with the counter set after the record.
[[noreturn]] void saveForever(const std::string& dir) {
    engine::KeyValueStore& store = engine::KeyValueStore::getInstance();
    if (!store.open(dir)) _exit(3);
    GameModel* m = GameModel::getInstance();
    m->reset();
    m->loadUserData();
    m->playMode = 1;
    m->loadGameData();
    // The last run may have died between a record and its counter: start from the record.
    store.setIntegerForKey("savedVersion", m->bestScore.getVal());
    for (int v = m->bestScore.getVal() + 1;; ++v) {
        m->bestScore = v;
        for (int s = 0; s < GameModel::STAGE_COUNT; ++s) m->normalScores[static_cast<size_t>(s)] = v;
        m->saveGameData();
        store.setIntegerForKey("savedVersion", v);
    }
}

TEST(SaveCrash, AKilledSaveLeavesTheOldRecordOrTheNewAndTheGameStartsOnIt) {
    testing_support::TempDir dir;
    engine::KeyValueStore& store = engine::KeyValueStore::getInstance();
    GameModel* m = GameModel::getInstance();
    uint64_t identityTime = 0;
    uint32_t identityRandom = 0;
    int lastVersion = 0;
    unsigned seed = 12345;
    const int n = trials();
    int progressed = 0;
    for (int t = 0; t < n; ++t) {
        SCOPED_TRACE("trial " + std::to_string(t));
        store.close();
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) saveForever(dir.path());
        // Killed somewhere between its start-up and a few hundred saves in.
        std::this_thread::sleep_for(std::chrono::microseconds(2000 + rand_r(&seed) % 40000));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the saver stopped by itself with " << WEXITSTATUS(status);

        std::string error;
        testing::internal::CaptureStderr();
        ASSERT_TRUE(store.open(dir.path(), &error)) << error;
        m->reset();
        m->loadUserData();
        m->playMode = 1;
        m->loadGameData();
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(m->lastBackupKey(), "") << said;
        EXPECT_EQ(store.damageReport(), "");
        // Whole: every list entry is the version of its record, which is no older than the last one seen and
        // at most one ahead of the counter set after it.
        const int version = m->bestScore.getVal();
        for (const auto& score : m->normalScores) ASSERT_EQ(score.getVal(), version) << "a torn record";
        EXPECT_GE(version, lastVersion);
        const int counter = store.getIntegerForKey("savedVersion", 0);
        EXPECT_TRUE(version == counter || version == counter + 1) << version << " vs " << counter;
        if (version > lastVersion) ++progressed;
        lastVersion = version;
        // The identity made on the first start stays.
        if (identityTime == 0) {
            identityTime = m->userStartTime;
            identityRandom = m->userRandom;
        }
        if (identityTime != 0) {
            EXPECT_EQ(m->userStartTime, identityTime);
            EXPECT_EQ(m->userRandom, identityRandom);
        }
    }
    store.close();
    m->reset();
    std::printf("kill -9 trials: %d, saves seen to advance in %d, last record version %d, losses 0\n", n, progressed,
                lastVersion);
}

}  // namespace
