/*
 * Checks that queued jobs run in order on another thread, and how long waiting for them may take.
 * Promises act as gates that hold a job until the test lets it go, so the blocked states do not
 * depend on timing luck.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/platform/WorkQueue.h"

using namespace std::chrono_literals;

namespace {

TEST(WorkQueueTest, JobsRunInTheOrderPostedOffTheCallersThreadAndFinishWaitsForThem) {
    engine::WorkQueue queue("test");
    std::mutex m;
    std::vector<int> order;
    std::vector<std::thread::id> threads;
    std::promise<void> gate;
    std::shared_future<void> open = gate.get_future().share();
    // The first job holds the queue, so all five are posted before any has run.
    queue.post([open] { open.wait(); });
    for (int i = 0; i < 5; ++i)
        queue.post([&, i] {
            std::lock_guard<std::mutex> lock(m);
            order.push_back(i);
            threads.push_back(std::this_thread::get_id());
        });
    // The gated job plus the five behind it; a job counts until it has run.
    EXPECT_EQ(queue.pending(), 6u);
    // Nothing can complete while the gate is shut, so this wait has to run out.
    EXPECT_FALSE(queue.finish(20ms));
    gate.set_value();
    ASSERT_TRUE(queue.finish(10s));
    EXPECT_EQ(queue.pending(), 0u);
    // The jobs are done by now, so the vectors are read without the lock.
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
    for (std::thread::id id : threads) EXPECT_NE(id, std::this_thread::get_id());
}

TEST(WorkQueueTest, ItsEndWaitsForThePostedJobs) {
    std::atomic<int> ran{0};
    {
        engine::WorkQueue queue("test");
        for (int i = 0; i < 3; ++i)
            queue.post([&ran] {
                std::this_thread::sleep_for(10ms);
                ++ran;
            });
    }
    EXPECT_EQ(ran.load(), 3);
}

TEST(WorkQueueTest, AJobThatNeverEndsDoesNotHoldUpTheQueuesEndPastItsLimit) {
    // The job outlives the queue here, so what it uses is held by value or shared pointer, not by
    // reference to locals.
    auto gate = std::make_shared<std::promise<void>>();
    std::shared_future<void> open = gate->get_future().share();
    auto finished = std::make_shared<std::promise<void>>();
    std::future<void> jobDone = finished->get_future();
    const auto start = std::chrono::steady_clock::now();
    {
        engine::WorkQueue queue("test", 50ms);
        queue.post([open, finished] {
            open.wait();
            finished->set_value();
        });
    }
    // Left to its thread: let it go, and it still ends.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    // Opened only after the queue's destructor has returned, which shows that the destructor gave
    // up on the job.
    gate->set_value();
    EXPECT_EQ(jobDone.wait_for(10s), std::future_status::ready);
}

}  // namespace
