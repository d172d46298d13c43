#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/platform/HttpLanes.h"

namespace {

using engine::HttpLanes;
using engine::HttpRequest;
using engine::HttpResponse;

HttpRequest request(const std::string& tag, int lane) {
    HttpRequest req;
    req.tag = tag;
    req.lane = lane;
    return req;
}

// The browser's transport leans on these limits alone (it has no workers to run out of): three in flight at
// most, two of one lane.
TEST(HttpLanesTest, TakesInOrderSkippingAFullLaneUpToTheInFlightLimit) {
    HttpLanes lanes(3, 2);
    for (const char* tag : {"a1", "b1", "c1", "d2", "e2"}) lanes.push(request(tag, tag[1] - '0'));

    std::vector<std::string> taken;
    while (auto next = lanes.take()) taken.push_back(next->tag);
    EXPECT_EQ(taken, (std::vector<std::string>{"a1", "b1", "d2"}));
    EXPECT_FALSE(lanes.runnable());
    EXPECT_EQ(lanes.pending(), 5u);

    // Room in lane 2 alone lets the next of lane 2 go, not the older one of the full lane 1.
    lanes.finish(2, nullptr, HttpResponse{}, false);
    auto next = lanes.take();
    ASSERT_TRUE(next);
    EXPECT_EQ(next->tag, "e2");
    lanes.finish(1, nullptr, HttpResponse{}, false);
    next = lanes.take();
    ASSERT_TRUE(next);
    EXPECT_EQ(next->tag, "c1");
    EXPECT_FALSE(lanes.take());
}

TEST(HttpLanesTest, AnAnswerStaysPendingUntilItsTaskIsGone) {
    HttpLanes lanes(3, 2);
    lanes.push(request("score", 0));
    ASSERT_TRUE(lanes.take());

    std::string heard;
    HttpResponse res;
    res.tag = "score";
    auto task = lanes.finish(
        0, [&heard](const HttpResponse& r) { heard = r.tag; }, res, true);
    ASSERT_TRUE(task);
    EXPECT_EQ(lanes.pending(), 1u);  // no longer in flight, not yet called back
    task();
    EXPECT_EQ(heard, "score");
    EXPECT_EQ(lanes.pending(), 1u);
    task = nullptr;  // run and dropped by the main-thread queue
    EXPECT_EQ(lanes.pending(), 0u);

    // Not to be delivered: no task, nothing left pending.
    lanes.push(request("late", 0));
    ASSERT_TRUE(lanes.take());
    EXPECT_FALSE(lanes.finish(
        0, [](const HttpResponse&) { FAIL(); }, HttpResponse{}, false));
    EXPECT_EQ(lanes.pending(), 0u);
}

TEST(HttpLanesTest, CancelSilencesTasksHandedOutAndResetStartsAfresh) {
    HttpLanes lanes(3, 2);
    lanes.push(request("a", 0));
    lanes.push(request("b", 0));
    ASSERT_TRUE(lanes.take());
    ASSERT_TRUE(lanes.take());
    lanes.push(request("queued", 0));
    auto task = lanes.finish(
        0, [](const HttpResponse&) { FAIL() << "called back after cancel"; }, {}, true);

    lanes.cancel();
    task();
    lanes.reset();
    // The one left in flight and the task not yet dropped belong to the old count.
    EXPECT_EQ(lanes.pending(), 0u);
    task = nullptr;
    EXPECT_EQ(lanes.pending(), 0u);

    lanes.push(request("again", 0));
    auto next = lanes.take();
    ASSERT_TRUE(next);
    EXPECT_EQ(next->tag, "again");
    EXPECT_TRUE(lanes.finish(
        0, [](const HttpResponse&) {}, {}, true));
}

}  // namespace
