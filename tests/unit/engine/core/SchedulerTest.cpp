/*
 * Checks when scheduled callbacks run: in what order, with what dt, and how pausing or changing
 * the schedule affects them. The first tests drive a Scheduler of their own by calling update()
 * with a chosen dt, and use the addresses of local variables as targets. The node tests at the end
 * go through the fixture's running scene and its frames() instead, where entering and leaving the
 * scene also decides whether update() is called.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Node.h"
#include "engine/core/Scheduler.h"
#include "support/EngineFixture.h"

namespace {

using Scheduling = testing_support::EngineFixture;

TEST_F(Scheduling, UpdatesRunByPriorityThenByOrderOfScheduling) {
    engine::Scheduler s;
    std::vector<std::string> log;
    // Only the addresses matter, as keys that tell the targets apart; the values are never set or
    // read.
    int a, b, c, d;
    s.scheduleUpdate(&a, 0, false, [&](float) { log.push_back("a0"); });
    s.scheduleUpdate(&b, -5, false, [&](float) { log.push_back("b-5"); });
    s.scheduleUpdate(&c, 0, false, [&](float) { log.push_back("c0"); });
    s.scheduleUpdate(&d, 3, false, [&](float) { log.push_back("d3"); });
    // Lower priorities run first, and a comes before c at the same priority 0 because it was
    // scheduled first.
    s.update(0.016f);
    EXPECT_EQ(log, (std::vector<std::string>{"b-5", "a0", "c0", "d3"}));
}

TEST_F(Scheduling, TimeScaleMultipliesEveryDt) {
    engine::Scheduler s;
    float seen = 0.f, timerSeen = 0.f;
    int t;
    s.scheduleUpdate(&t, 0, false, [&](float dt) { seen = dt; });
    // An interval of 0 fires on every update, so the timer sees the same scaled dt as the update
    // callback: 0.5 * 0.2 = 0.1.
    s.schedule([&](float dt) { timerSeen = dt; }, &t, "every", 0.f, engine::Scheduler::kRepeatForever, 0.f, false);
    s.setTimeScale(0.2f);
    s.update(0.5f);
    EXPECT_FLOAT_EQ(seen, 0.1f);
    EXPECT_FLOAT_EQ(timerSeen, 0.1f);
}

TEST_F(Scheduling, PausedTargetsAreSkippedUntilResumed) {
    engine::Scheduler s;
    int calls = 0, t;
    s.scheduleUpdate(&t, 0, false, [&](float) { ++calls; });
    s.setTargetPaused(&t, true);
    s.update(0.1f);
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(s.isTargetPaused(&t));
    s.setTargetPaused(&t, false);
    s.update(0.1f);
    EXPECT_EQ(calls, 1);
}

TEST_F(Scheduling, ChangesMadeByCallbacksTakeEffectSafely) {
    engine::Scheduler s;
    std::vector<std::string> log;
    int a, b, late;
    s.scheduleUpdate(&a, 0, false, [&](float) {
        log.push_back("a");
        s.unscheduleUpdate(&b);  // removed before its turn in this pass
        // Priority -1 would sort ahead of a, but an entry added during a pass first runs in the
        // next one.
        s.scheduleUpdate(&late, -1, false, [&](float) { log.push_back("late"); });
        s.unscheduleUpdate(&a);  // removing itself while running
    });
    s.scheduleUpdate(&b, 0, false, [&](float) { log.push_back("b"); });
    s.update(0.1f);
    EXPECT_EQ(log, (std::vector<std::string>{"a"}));
    log.clear();
    s.update(0.1f);
    EXPECT_EQ(log, (std::vector<std::string>{"late"}));
    EXPECT_FALSE(s.isUpdateScheduled(&a));
}

TEST_F(Scheduling, IntervalTimersHonourDelayIntervalAndRepeat) {
    engine::Scheduler s;
    int t;
    std::vector<int> firedAt;
    int frame = 0;
    // First after 0.25 s, then every 0.5 s, two more times.
    s.schedule([&](float) { firedAt.push_back(frame); }, &t, "k", 0.5f, 2, 0.25f, false);
    // With 0.125 s a frame the delay is 2 frames and the interval 4, giving frames 2, 6 and 10.
    // These steps are exact in binary, so no rounding can shift a firing, and running on to frame
    // 20 would expose a fourth one at 14.
    for (frame = 1; frame <= 20; ++frame) s.update(0.125f);
    EXPECT_EQ(firedAt, (std::vector<int>{2, 6, 10}));
    EXPECT_FALSE(s.isScheduled("k", &t));
}

TEST_F(Scheduling, NodeUpdatesWaitUntilTheNodeIsRunningAndFollowPause) {
    engine::Scene* scene = runScene();
    struct Counter : engine::Node {
        int calls = 0;
        void update(float) override { ++calls; }
    };
    auto* n = new Counter();  // our reference, released at the end
    n->scheduleUpdate();
    frames(1);
    EXPECT_EQ(n->calls, 0) << "not in a running scene yet";
    scene->addChild(n);
    frames(2);
    EXPECT_EQ(n->calls, 2);
    n->pause();
    frames(2);
    EXPECT_EQ(n->calls, 2);
    n->resume();
    frames(1);
    EXPECT_EQ(n->calls, 3);

    // Leaving the scene graph pauses it; removal with cleanup drops the schedule.
    scene->removeChild(n, false);
    frames(1);
    EXPECT_EQ(n->calls, 3);
    // The schedule outlived the removal without cleanup, so coming back is enough to start the
    // calls again.
    scene->addChild(n);
    frames(1);
    EXPECT_EQ(n->calls, 4);
    scene->removeChild(n, true);
    EXPECT_FALSE(n->isUpdateScheduled());
    // Cleanup dropped the schedule for good; entering the scene does not bring it back.
    scene->addChild(n);
    frames(1);
    EXPECT_EQ(n->calls, 4);
    n->release();
}

TEST_F(Scheduling, ExplicitPauseSurvivesLeavingAndReenteringTheScene) {
    engine::Scene* scene = runScene();
    struct Counter : engine::Node {
        int calls = 0;
        void update(float) override { ++calls; }
    };
    auto* n = new Counter();
    n->autorelease();
    scene->addChild(n);
    n->scheduleUpdate();
    n->pause();
    // Keeps the node alive between the removal and the second addChild(), whatever the pool does.
    n->retain();
    scene->removeChild(n, false);
    // Entering the scene lifts only the pause that leaving it caused, not one asked for through
    // pause().
    scene->addChild(n);
    frames(2);
    EXPECT_EQ(n->calls, 0);
    n->release();
}

}  // namespace
