/*
 * Tests a timer manager by stepping it with update(dt). setTimeout takes an id from a stack of
 * free ones and leaves the timer pending; the next update makes it active and counts its time, and
 * the id goes back to the stack once the timer has ended or been cleared. In-thread callbacks run
 * on another thread, but their end is handled inside a later update on the calling thread. Most
 * tests own their manager, so ids start at 499; the one that uses the shared instance clears it
 * before and after.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <set>
#include <thread>
#include <vector>

#include "game/app/KTimerManager.h"

using kcom::KTimerManager;

namespace {

// Every id is either free or held by one live timer: the free stack never holds one twice.
void expectIdsConsistent(const KTimerManager& m, size_t live) {
    // The count alone can hide an error: with 17 on the stack twice and 230 lost it would still be
    // 500. The set below holds distinct ids, so it would come to 499 and give the duplicate away.
    EXPECT_EQ(m.freeIdCount() + live, KTimerManager::ID_COUNT);
    std::set<uint32_t> seen;
    for (uint32_t id = 0; id < KTimerManager::ID_COUNT; ++id)
        if (m.isFree(id)) seen.insert(id);
    EXPECT_EQ(seen.size(), m.freeIdCount()) << "an id sits twice on the free stack";
}

// Updates until `done` turns true, for at most a few seconds of wall time (in-thread callbacks report
// asynchronously).
template <typename Pred>
bool updateUntil(KTimerManager& m, Pred done) {
    for (int i = 0; i < 2000 && !done(); ++i) {
        // A step of zero lets the manager take in finished threads without moving any timer's time
        // forward.
        m.update(0.f);
        if (!done()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
}

TEST(KTimerManager, IdsComeFromTheTopOfAStackOfFiveHundred) {
    KTimerManager m;
    // The loop has no condition because the counter is unsigned: expected >= 0 would hold forever,
    // and going below 0 would wrap. It ends after id 0 has been checked.
    for (uint32_t expected = 499;; --expected) {
        EXPECT_EQ(m.setTimeout(1.f, nullptr, nullptr, 1, false), expected);
        if (expected == 0) break;
    }
    EXPECT_EQ(m.pendingCount(), 500u);
    EXPECT_EQ(m.freeIdCount(), 0u);

    // With the stack empty, setTimeout returns 0, which is also a real id. The refusal therefore
    // shows only in the unchanged pending count and in a callback that does not fire.
    int fired = 0;
    EXPECT_EQ(m.setTimeout(
                  0.f, [&] { ++fired; }, nullptr, 1, false),
              0u);
    EXPECT_EQ(m.pendingCount(), 500u);

    // The id freed last is handed out first.
    m.clearTimeout(17);
    m.clearTimeout(230);
    EXPECT_EQ(m.setTimeout(1.f, nullptr, nullptr, 1, false), 230u);
    EXPECT_EQ(m.setTimeout(1.f, nullptr, nullptr, 1, false), 17u);

    m.update(0.1f);
    EXPECT_EQ(fired, 0);
    EXPECT_EQ(m.activeCount(), 500u);
}

// One update brings the elapsed time up to the delay and the next one fires. With delay 1 and dt
// 0.25 the fourth update reaches 1 and the fifth fires, then counting starts over, giving 5, 10,
// 15. With delay 0.3 and dt 0.2 the second reaches 0.4 and the third fires. A repeat of 0 or below
// acts as 1.
TEST(KTimerManager, FiresOneUpdateAfterItsTimeRunsOut) {
    struct Case {
        float delay;
        int repeat;
        float dt;
        std::vector<int> firingUpdates;
    };
    const Case cases[] = {
        {0.f, 1, 0.25f, {1}},   {1.f, 3, 0.25f, {5, 10, 15}}, {0.5f, 0, 0.25f, {3}},
        {0.5f, -4, 0.25f, {3}}, {0.3f, 2, 0.2f, {3, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "delay " << c.delay << " repeat " << c.repeat);
        KTimerManager m;
        std::vector<int> firings;
        int update = 0;
        int doneAt = -1;
        const uint32_t id = m.setTimeout(
            c.delay, [&] { firings.push_back(update); }, [&](int) { doneAt = update; }, c.repeat, false);
        // The callbacks read this counter by reference. The five extra updates are a full period
        // of the slowest case, so one firing too many would show.
        for (update = 1; update <= c.firingUpdates.back() + 5; ++update) m.update(c.dt);
        EXPECT_EQ(firings, c.firingUpdates);
        // The done callback belongs to the same update as the last firing, not to a later one.
        EXPECT_EQ(doneAt, c.firingUpdates.back());
        EXPECT_TRUE(m.isFree(id));
        EXPECT_EQ(m.activeCount(), 0u);
    }
}

TEST(KTimerManager, DoneCallbackAloneRunsOnceWithTheId) {
    KTimerManager m;
    std::vector<int> ids;
    const uint32_t id = m.setTimeout(
        0.5f, nullptr, [&](int i) { ids.push_back(i); }, 1, false);
    m.update(0.5f);
    EXPECT_TRUE(ids.empty());
    m.update(0.5f);
    EXPECT_EQ(ids, std::vector<int>{static_cast<int>(id)});
    m.update(0.5f);
    EXPECT_EQ(ids.size(), 1u);
}

// A pending timer has not joined the active ones yet, so it can be dropped on the spot and neither
// callback runs.
TEST(KTimerManager, ClearingAPendingTimerFreesItsIdAtOnce) {
    KTimerManager m;
    int calls = 0;
    const uint32_t id = m.setTimeout(
        0.f, [&] { ++calls; }, [&](int) { ++calls; }, 1, false);
    m.clearTimeout(id);
    EXPECT_TRUE(m.isFree(id));
    EXPECT_EQ(m.pendingCount(), 0u);
    m.update(1.f);
    EXPECT_EQ(calls, 0);
}

TEST(KTimerManager, ClearingAnActiveTimerStopsItAndFreesItsIdAtTheNextUpdate) {
    KTimerManager m;
    int fired = 0, done = 0;
    const uint32_t id = m.setTimeout(
        0.f, [&] { ++fired; }, [&](int) { ++done; }, 3, false);
    m.update(0.1f);
    EXPECT_EQ(fired, 1);
    m.clearTimeout(id);
    // Clearing an active timer only stops it; the id stays taken until the next update removes the
    // timer, so no new timer can get it in between.
    EXPECT_FALSE(m.isFree(id));
    m.update(1.f);
    EXPECT_TRUE(m.isFree(id));
    m.update(1.f);
    m.update(1.f);
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(done, 0);
    expectIdsConsistent(m, 0);
}

// 3 is a valid id that no timer holds, and 123456 lies outside the range. Pushing either onto the
// free stack would break the count.
TEST(KTimerManager, UnknownIdsAreIgnored) {
    KTimerManager m;
    m.clearTimeout(3);
    m.clearTimeout(123456);
    expectIdsConsistent(m, 0);
}

// Both done callbacks run after both firings: had each followed its own firing, the orders would
// match. Ended timers are thus handled from the last to the first.
TEST(KTimerManager, DoneCallbacksRunInReverseOrderOfFiring) {
    KTimerManager m;
    std::vector<int> fired, done;
    const uint32_t first = m.setTimeout(
        0.f, [&] { fired.push_back(1); }, [&](int) { done.push_back(1); }, 1, false);
    const uint32_t second = m.setTimeout(
        0.f, [&] { fired.push_back(2); }, [&](int) { done.push_back(2); }, 1, false);
    ASSERT_GT(first, second);
    m.update(0.1f);
    // Lower ids are visited first, so the later timer fires first and finishes last.
    EXPECT_EQ(fired, (std::vector<int>{2, 1}));
    EXPECT_EQ(done, (std::vector<int>{1, 2}));
}

TEST(KTimerManager, ADoneCallbackMayReuseTheIdJustFreed) {
    KTimerManager m;
    // Not a possible id, so the check below also shows that the callback ran.
    uint32_t again = 9999;
    int secondFired = 0;
    const uint32_t id = m.setTimeout(
        0.f, nullptr,
        [&](int) {
            again = m.setTimeout(
                0.f, [&] { ++secondFired; }, nullptr, 1, false);
        },
        1, false);
    m.update(0.1f);
    // The id is back on the stack before the done callback runs, so a timer set there gets the
    // same one.
    EXPECT_EQ(again, id);
    EXPECT_EQ(secondFired, 0);
    m.update(0.1f);
    EXPECT_EQ(secondFired, 1);
    expectIdsConsistent(m, 0);
}

// Even a delay of 0 waits, because new timers are queued and not added to the pass under way. A
// callback that sets itself again therefore cannot keep one update running forever.
TEST(KTimerManager, TimersSetFromACallbackWaitForTheNextUpdate) {
    KTimerManager m;
    int inner = 0;
    m.setTimeout(
        0.f,
        [&] {
            m.setTimeout(
                0.f, [&] { ++inner; }, nullptr, 1, false);
        },
        nullptr, 1, false);
    m.update(0.1f);
    EXPECT_EQ(inner, 0);
    m.update(0.1f);
    EXPECT_EQ(inner, 1);
}

TEST(KTimerManager, ClearAllFromACallbackEndsThePass) {
    KTimerManager m;
    std::vector<int> calls;
    // Visited in ascending id order: 497, 498, 499.
    m.setTimeout(
        0.f, [&] { calls.push_back(499); }, [&](int) { calls.push_back(-499); }, 1, false);
    m.setTimeout(
        0.f,
        [&] {
            calls.push_back(498);
            m.clearAll();
        },
        [&](int) { calls.push_back(-498); }, 1, false);
    m.setTimeout(
        0.f, [&] { calls.push_back(497); }, [&](int) { calls.push_back(-497); }, 1, false);
    m.update(0.1f);
    // Timer 497 had already fired, yet its done callback is dropped as well, and 499 is not
    // visited at all.
    EXPECT_EQ(calls, (std::vector<int>{497, 498}));
    EXPECT_EQ(m.activeCount(), 0u);
    expectIdsConsistent(m, 0);
    m.update(0.1f);
    EXPECT_EQ(calls.size(), 2u);
}

// The first timer's id is already free when its done callback calls clearAll, which must return
// only the id of the second timer.
TEST(KTimerManager, ClearAllInADoneCallbackFreesEachIdOnce) {
    KTimerManager m;
    m.setTimeout(
        0.f, nullptr, [&](int) { m.clearAll(); }, 1, false);
    m.setTimeout(5.f, nullptr, nullptr, 1, false);
    m.update(0.1f);
    expectIdsConsistent(m, 0);
}

TEST(KTimerManager, InThreadCallbackRunsElsewhereAndIsReportedOnTheMainThread) {
    KTimerManager m;
    const auto mainThread = std::this_thread::get_id();
    // Atomic because the other thread writes it; doneId and doneThread can be plain, since the
    // done callback runs inside update on this thread.
    std::atomic<bool> ranElsewhere{false};
    std::thread::id doneThread;
    int doneId = -1;
    const uint32_t id = m.setTimeout(
        0.f, [&] { ranElsewhere = std::this_thread::get_id() != mainThread; },
        [&](int i) {
            doneId = i;
            doneThread = std::this_thread::get_id();
        },
        1, true);
    ASSERT_TRUE(updateUntil(m, [&] { return doneId >= 0; }));
    EXPECT_TRUE(ranElsewhere);
    EXPECT_EQ(doneId, static_cast<int>(id));
    EXPECT_EQ(doneThread, mainThread);
    expectIdsConsistent(m, 0);
}

// The callback is still running when its timer is cleared; by the time its thread reports, the id has been
// freed and handed to a new timer. The report must neither free that id again nor end the new timer.
TEST(KTimerManager, LateReportFromAClearedInThreadTimerIsIgnored) {
    for (bool clearAll : {false, true}) {
        SCOPED_TRACE(clearAll ? "clearAll" : "clearTimeout");
        KTimerManager m;
        // These fix the order of the two threads: started says the callback is running, gate holds
        // it there, and reported says the thread has let go of it.
        std::promise<void> started, gate, reported;
        // A shared_future can be copied into the lambda, which keeps the lambda copyable; a plain
        // future could only be moved.
        std::shared_future<void> gateOpen = gate.get_future().share();
        // Destroyed with the thread's copy of the callback, which happens after the thread has reported.
        std::shared_ptr<void> lastCopy(nullptr, [&](void*) { reported.set_value(); });
        int oldDone = 0;
        const uint32_t id = m.setTimeout(
            0.f,
            [&started, gateOpen, keep = lastCopy] {
                started.set_value();
                gateOpen.wait();
            },
            [&](int) { ++oldDone; }, 1, true);
        // The test's own reference has to go, or the deleter would not run when the thread drops
        // its copy and the wait on reported would hang.
        lastCopy.reset();

        m.update(0.1f);
        started.get_future().wait();
        if (clearAll)
            m.clearAll();
        else
            m.clearTimeout(id);
        // After clearTimeout the id of an active timer is freed only by an update, so one is
        // needed before the check.
        m.update(0.1f);
        ASSERT_TRUE(m.isFree(id));

        int newFired = 0, newDone = 0;
        // The 10 second delay is far beyond the two 0.1 updates that follow, so any call counted
        // here could come only from the old thread's report.
        const uint32_t reused = m.setTimeout(
            10.f, [&] { ++newFired; }, [&](int) { ++newDone; }, 1, false);
        ASSERT_EQ(reused, id);

        gate.set_value();
        reported.get_future().wait();
        m.update(0.1f);
        m.update(0.1f);

        EXPECT_EQ(oldDone, 0);
        EXPECT_EQ(newDone, 0);
        EXPECT_EQ(newFired, 0);
        EXPECT_EQ(m.activeCount(), 1u);
        EXPECT_FALSE(m.isFree(id));
        expectIdsConsistent(m, 1);

        m.clearTimeout(reused);
        m.update(0.1f);
        expectIdsConsistent(m, 0);
    }
}

TEST(KTimerManager, SharedInstanceIsOneObject) {
    // What one caller sets through getInstance() another sees and runs through _instance, and back.
    KTimerManager* shared = KTimerManager::getInstance();
    // The instance is shared by the whole process, so a timer left by other code would spoil the
    // count of 1 below.
    shared->clearAll();
    int fired = 0;
    const uint32_t id = shared->setTimeout(
        0.1f, [&fired] { ++fired; }, nullptr);
    EXPECT_FALSE(KTimerManager::_instance.isFree(id));
    EXPECT_EQ(KTimerManager::_instance.activeCount() + KTimerManager::_instance.pendingCount(), 1u);
    // Two steps of 0.05 reach the delay of 0.1 and the third fires; the fourth shows that the
    // default is a single firing.
    for (int i = 0; i < 4; ++i) KTimerManager::_instance.update(0.05f);
    EXPECT_EQ(fired, 1);
    EXPECT_TRUE(shared->isFree(id));
    shared->clearAll();
}

// Which timer a scene's update visits first follows its id; after clearAll the ids come out as from a new
// manager, whatever the scenes before did with theirs.
TEST(KTimerManagerTest, AfterClearAllIdsComeOutAsFromANewManager) {
    KTimerManager m;
    std::vector<uint32_t> ids;
    // These get ids 499 down to 495, and the update makes them active. Clearing 496 and 498 then
    // frees them out of order.
    for (int i = 0; i < 5; ++i) ids.push_back(m.setTimeout(1.f, nullptr, nullptr));
    m.update(0.f);
    // Freed out of order, and one more handed out in between: the free stack is shuffled.
    m.clearTimeout(ids[3]);
    m.clearTimeout(ids[1]);
    m.update(0.f);
    m.setTimeout(1.f, nullptr, nullptr);
    m.clearAll();
    expectIdsConsistent(m, 0);
    // Pushing the ids back in whatever order they were held would not do: clearAll has to rebuild
    // the stack with 499 on top.
    EXPECT_EQ(m.setTimeout(1.f, nullptr, nullptr), KTimerManager::ID_COUNT - 1);
    EXPECT_EQ(m.setTimeout(1.f, nullptr, nullptr), KTimerManager::ID_COUNT - 2);
}

}  // namespace
