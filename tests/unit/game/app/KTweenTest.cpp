/*
 * Tests a tween engine by stepping it with update(dt) and reading the node's properties. to()
 * queues a tween as pending; the next update makes it active and moves its time forward, valueOf
 * turns the elapsed time into a value and apply writes that to the node. Each step ends with the
 * update callback, and the last one also with the completion callback, after which the tween is
 * gone. The curves and the property writes are checked directly as well, through the static
 * valueOf and apply.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/core/Node.h"
#include "game/app/KTween.h"
#include "support/EngineFixture.h"

using kavro::KEasing;
using kavro::KTween;
using kavro::KTweenData;
using kavro::KTweenProps;

namespace {

// A private tween engine per test and one node, so the shared instance never carries state between tests;
// the engine fixture drains the nodes' autorelease pool.
class KTweenTest : public testing_support::EngineFixture {
protected:
    void TearDown() override {
        // Tweens go before the node, so none is left for a node that is being released. The base
        // class comes last, since it drains the engine's pool.
        tween.removeAllTweens();
        node.reset();
        EngineFixture::TearDown();
    }

    KTween tween;
    // The RefPtr holds its own reference, because create() returns an autoreleased node that no
    // parent keeps alive.
    engine::RefPtr<engine::Node> node{engine::Node::create()};
    engine::Node* n() { return node.get(); }
};

// Steps of 0.3 add up to 0.3, 0.6, 0.9 and 1.2; the last is cut to the duration, so the node ends
// exactly on 1.
TEST_F(KTweenTest, StepsClampToDurationAndCompleteInTheLastStep) {
    struct Case {
        float dt;
        std::vector<float> steps;
    };
    const Case cases[] = {
        {0.25f, {0.25f, 0.5f, 0.75f, 1.0f}},
        {0.3f, {0.3f, 0.6f, 0.9f, 1.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dt);
        std::vector<float> seen;
        int completedAtStep = -1;
        tween.to(
            n(), 1.f, kavro::POS_X, 0.f, 1.f, kavro::LINEAR,
            [&](engine::Node*) { completedAtStep = static_cast<int>(seen.size()); },
            [&](engine::Node* target) { seen.push_back(target->getPositionX()); });
        for (size_t i = 0; i < c.steps.size(); ++i) {
            EXPECT_EQ(completedAtStep, -1) << "completed before step " << i + 1;
            tween.update(c.dt);
        }
        ASSERT_EQ(seen.size(), c.steps.size());
        for (size_t i = 0; i < seen.size(); ++i) EXPECT_NEAR(seen[i], c.steps[i], 1e-6f) << "step " << i + 1;
        EXPECT_FLOAT_EQ(seen.back(), 1.0f);
        // The completion callback stores how many steps were seen so far, so 4 also proves that
        // the last update callback ran before it.
        EXPECT_EQ(completedAtStep, 4);
        EXPECT_EQ(tween.size(), 0u);
        // One update more must not call anything again for a finished tween.
        tween.update(c.dt);
        EXPECT_EQ(seen.size(), c.steps.size());
    }
}

TEST_F(KTweenTest, DelayShowsFromValueAtOnceAndStepsOnlyAfterTheUpdateThatEndsIt) {
    // Differs from the start value, so the 10 read below can only have been written by to().
    n()->setPositionY(-5.f);
    int updates = 0;
    tween.to(
        n(), 1.f, kavro::POS_Y, 10.f, 20.f, kavro::LINEAR, nullptr, [&](engine::Node*) { ++updates; }, 0.5f);
    EXPECT_FLOAT_EQ(n()->getPositionY(), 10.f);  // applied by to() itself

    tween.update(0.25f);  // delay 0.25 left
    tween.update(0.25f);  // delay reaches 0: still nothing applied
    EXPECT_EQ(updates, 0);
    EXPECT_FLOAT_EQ(n()->getPositionY(), 10.f);

    tween.update(0.25f);
    EXPECT_EQ(updates, 1);
    // Only this last update counts towards the duration: 10 + 10 * 0.25 = 12.5. Time spent on the
    // delay is not carried over.
    EXPECT_FLOAT_EQ(n()->getPositionY(), 12.5f);
}

// A linear tween of zero duration leaves the scale at 1, which is neither its start value 3 nor
// its end value 7. The curves in the next test end on 7 instead.
TEST_F(KTweenTest, ZeroDurationLinearShowsOneAndCompletesInItsOnlyStep) {
    int completed = 0;
    tween.to(n(), 0.f, kavro::SCALE, 3.f, 7.f, kavro::LINEAR, [&](engine::Node*) { ++completed; });
    tween.update(0.016f);
    EXPECT_FLOAT_EQ(n()->getScaleX(), 1.0f);
    EXPECT_FLOAT_EQ(n()->getScaleY(), 1.0f);
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(tween.size(), 0u);
}

TEST_F(KTweenTest, ZeroDurationCurvesJumpToTheEndValueWithoutDividingByZero) {
    for (KEasing e : {kavro::EASE_OUT_CUBIC, kavro::EASE_IN_CUBIC, kavro::EASE_IN_OUT_CUBIC, kavro::EASE_OUT_BOUNCE}) {
        SCOPED_TRACE(static_cast<int>(e));
        int completed = 0;
        tween.to(n(), 0.f, kavro::POS_X, 3.f, 7.f, e, [&](engine::Node*) { ++completed; });
        tween.update(0.016f);
        // Elapsed time cut to a duration of 0 would make the progress 0 / 0, which is NaN and
        // would end up in the position.
        EXPECT_FALSE(std::isnan(n()->getPositionX()));
        EXPECT_FLOAT_EQ(n()->getPositionX(), 7.f);
        EXPECT_EQ(completed, 1);
        EXPECT_EQ(tween.size(), 0u);
    }
}

// The drop comes in the first update, with 0.9 of the delay still to run. The node keeps the start
// value 3 that to() wrote, and neither callback is told.
TEST_F(KTweenTest, ZeroDurationWithDelayIsDroppedInItsFirstUpdateWithoutAnyStep) {
    int calls = 0;
    tween.to(
        n(), 0.f, kavro::POS_X, 3.f, 7.f, kavro::LINEAR, [&](engine::Node*) { ++calls; },
        [&](engine::Node*) { ++calls; }, 1.f);
    tween.update(0.1f);
    EXPECT_EQ(tween.size(), 0u);
    EXPECT_EQ(calls, 0);
    EXPECT_FLOAT_EQ(n()->getPositionX(), 3.f);
}

// The cubics can be worked out by hand: at 0.5 ease-out gives 1 - 0.5^3 = 0.875 and ease-in 0.125,
// while ease-in-out at 0.25 gives 4 * 0.25^3 = 0.0625. The first bounce arc gives 7.5625 * 0.25^2
// = 0.47265625. An easing outside the enum yields 0 here.
TEST_F(KTweenTest, CurvesAtKnownPoints) {
    struct Case {
        KEasing easing;
        float elapsed;
        float expected;
    };
    // From 0 to 100 over 1 s.
    const Case cases[] = {
        {kavro::LINEAR, 0.25f, 25.f},
        {kavro::EASE_OUT_CUBIC, 0.5f, 87.5f},
        {kavro::EASE_OUT_CUBIC, 1.f, 100.f},
        {kavro::EASE_IN_CUBIC, 0.5f, 12.5f},
        {kavro::EASE_IN_OUT_CUBIC, 0.25f, 6.25f},
        {kavro::EASE_IN_OUT_CUBIC, 0.5f, 50.f},
        {kavro::EASE_IN_OUT_CUBIC, 0.75f, 93.75f},
        {kavro::EASE_OUT_BOUNCE, 0.25f, 47.265625f},
        {kavro::EASE_OUT_BOUNCE, 0.5f, 76.5625f},
        {kavro::EASE_OUT_BOUNCE, 0.8f, 94.f},
        {kavro::EASE_OUT_BOUNCE, 1.f, 100.f},
        {static_cast<KEasing>(9), 0.5f, 0.f},
    };
    for (const Case& c : cases) {
        KTweenData t;
        t.duration = 1.f;
        t.fromValue = 0.f;
        t.toValue = 100.f;
        t.easing = c.easing;
        t.elapsed = c.elapsed;
        EXPECT_NEAR(KTween::valueOf(t), c.expected, 1e-3f) << "easing " << c.easing << " at " << c.elapsed;
    }
}

TEST_F(KTweenTest, BounceEndsExactlyOnTheTarget) {
    KTweenData t;
    t.duration = 0.7f;
    t.elapsed = 0.7f;
    t.fromValue = -3.f;
    t.toValue = 250.f;
    t.easing = kavro::EASE_OUT_BOUNCE;
    // Compared exactly, not nearly: scaling the distance of 253 by the curve could miss the target
    // by a rounding error, and the node would then rest slightly off.
    EXPECT_EQ(KTween::valueOf(t), 250.f);
}

// The value is multiplied by 255 and cut, not rounded: 0.5 gives 127.5 and so 127. Above 1 it
// wraps: 1.2 gives 306, whose low byte is 306 - 256 = 50. Negative values and NaN give 0.
TEST_F(KTweenTest, OpacityTruncatesClampsNegativesAndKeepsTheLowByte) {
    const std::pair<float, int> cases[] = {{1.0f, 255}, {0.5f, 127}, {0.999f, 254}, {0.f, 0},
                                           {-0.2f, 0},  {1.2f, 50},  {NAN, 0}};
    for (const auto& c : cases) {
        // No row expects 77, so an apply that wrote nothing would fail in each of them.
        n()->setOpacity(77);
        KTween::apply(n(), kavro::OPACITY, c.first);
        EXPECT_EQ(n()->getOpacity(), c.second) << c.first;
    }
}

TEST_F(KTweenTest, EachPropertyDrivesItsOwnField) {
    struct Case {
        KTweenProps prop;
        float x, y, sx, sy;
    };
    const Case cases[] = {
        {kavro::POS_X, 5.f, 0.f, 1.f, 1.f},   {kavro::POS_Y, 0.f, 5.f, 1.f, 1.f},
        {kavro::SCALE_X, 0.f, 0.f, 5.f, 1.f}, {kavro::SCALE_Y, 0.f, 0.f, 1.f, 5.f},
        {kavro::SCALE, 0.f, 0.f, 5.f, 5.f},   {static_cast<KTweenProps>(42), 0.f, 0.f, 1.f, 1.f},
    };
    for (const Case& c : cases) {
        // A new node for each row, so a value written by an earlier row cannot pass for a result
        // of this one.
        engine::RefPtr<engine::Node> fresh(engine::Node::create());
        KTween::apply(fresh.get(), c.prop, 5.f);
        EXPECT_EQ(fresh->getPositionX(), c.x) << c.prop;
        EXPECT_EQ(fresh->getPositionY(), c.y) << c.prop;
        EXPECT_EQ(fresh->getScaleX(), c.sx) << c.prop;
        EXPECT_EQ(fresh->getScaleY(), c.sy) << c.prop;
        EXPECT_EQ(fresh->getOpacity(), 255) << c.prop;
    }
}

TEST_F(KTweenTest, TweenStartedFromACallbackWaitsForTheNextUpdate) {
    engine::RefPtr<engine::Node> other(engine::Node::create());
    int secondSteps = 0;
    tween.to(n(), 0.1f, kavro::POS_X, 0.f, 1.f, kavro::LINEAR, [&](engine::Node*) {
        tween.to(other.get(), 1.f, kavro::POS_X, 0.f, 1.f, kavro::LINEAR, nullptr,
                 [&](engine::Node*) { ++secondSteps; });
    });
    tween.update(0.1f);
    EXPECT_EQ(secondSteps, 0);
    // The new tween sits in the pending queue, so the list being walked does not change while the
    // callback runs.
    ASSERT_EQ(tween.getPendingTweens().size(), 1u);
    EXPECT_TRUE(tween.getActiveTweens().empty());
    tween.update(0.1f);
    EXPECT_EQ(secondSteps, 1);
}

// Both tweens write x in each update, in the order they were added: first 50, then -50, which
// stays.
TEST_F(KTweenTest, TheTweenAddedLastDecidesASharedProperty) {
    tween.to(n(), 1.f, kavro::POS_X, 0.f, 100.f, kavro::LINEAR);
    tween.to(n(), 1.f, kavro::POS_X, 0.f, -100.f, kavro::LINEAR);
    tween.update(0.5f);
    EXPECT_FLOAT_EQ(n()->getPositionX(), -50.f);
}

TEST_F(KTweenTest, RemovalDropsRunningAndPendingTweensWithoutCallbacks) {
    engine::RefPtr<engine::Node> other(engine::Node::create());
    int calls = 0;
    auto count = [&](engine::Node*) { ++calls; };
    tween.to(n(), 1.f, kavro::POS_X, 0.f, 1.f, kavro::LINEAR, count, count);
    tween.update(0.1f);                                                       // running
    tween.to(n(), 1.f, kavro::POS_Y, 0.f, 1.f, kavro::LINEAR, count, count);  // pending
    tween.to(other.get(), 1.f, kavro::POS_X, 0.f, 1.f, kavro::LINEAR);
    // The update above already called the counter for the running tween, so it is set back before
    // the removal is tested.
    calls = 0;

    tween.removeTween(n());
    EXPECT_EQ(tween.size(), 1u);
    // Two seconds run past the other node's duration of 1, so it ends on its target and shows that
    // its tween was not removed.
    tween.update(2.f);
    EXPECT_EQ(calls, 0);
    EXPECT_FLOAT_EQ(other->getPositionX(), 1.f);

    tween.to(n(), 1.f, kavro::POS_X, 0.f, 1.f, kavro::LINEAR, count, count);
    tween.removeAllTweens();
    tween.update(0.1f);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(tween.size(), 0u);
}

TEST_F(KTweenTest, RemovingEverythingFromACallbackEndsThePass) {
    engine::RefPtr<engine::Node> a(engine::Node::create()), b(engine::Node::create()), c(engine::Node::create());
    std::vector<char> order;
    tween.to(a.get(), 1.f, kavro::POS_X, 0.f, 1.f, kavro::LINEAR, nullptr,
             [&](engine::Node*) { order.push_back('a'); });
    tween.to(b.get(), 1.f, kavro::POS_X, 0.f, 1.f, kavro::LINEAR, nullptr, [&](engine::Node*) {
        order.push_back('b');
        tween.removeAllTweens();
        // Queued after the removal but still inside the same pass, so the end of that pass must
        // not sweep it away.
        tween.to(a.get(), 1.f, kavro::POS_Y, 0.f, 1.f, kavro::LINEAR);
    });
    tween.to(c.get(), 1.f, kavro::POS_X, 0.f, 1.f, kavro::LINEAR, nullptr,
             [&](engine::Node*) { order.push_back('c'); });
    tween.update(0.1f);
    EXPECT_EQ(order, (std::vector<char>{'a', 'b'}));
    // c comes after b in the pass, so its tween is dropped before it takes a step.
    EXPECT_EQ(c->getPositionX(), 0.f);
    // Only the tween queued after the removal survives.
    EXPECT_EQ(tween.size(), 1u);
    tween.update(0.5f);
    EXPECT_EQ(order.size(), 2u);
    // 0.5 and not 0.6: the pass in which the tween was queued did not move it.
    EXPECT_FLOAT_EQ(a->getPositionY(), 0.5f);
}

// The removal happens while the engine is still walking its tweens and takes out both the
// finishing one and one not yet reached. With its turn, the second would have put y at 0.5 / 2 =
// 0.25.
TEST_F(KTweenTest, ACompletionCanRemoveItsOwnNodesTweens) {
    int completions = 0;
    tween.to(n(), 0.5f, kavro::POS_X, 0.f, 1.f, kavro::LINEAR, [&](engine::Node* target) {
        ++completions;
        tween.removeTween(target);
    });
    tween.to(n(), 2.f, kavro::POS_Y, 0.f, 1.f, kavro::LINEAR);
    tween.update(0.5f);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(tween.size(), 0u);
    EXPECT_FLOAT_EQ(n()->getPositionY(), 0.f);  // removed before its turn in the same pass
}

TEST_F(KTweenTest, NullNodeIsIgnored) {
    int calls = 0;
    tween.to(
        nullptr, 1.f, kavro::POS_X, 0.f, 1.f, kavro::LINEAR, [&](engine::Node*) { ++calls; },
        [&](engine::Node*) { ++calls; });
    // to() turns the null node away before queuing anything, so no later update can reach it.
    EXPECT_EQ(tween.size(), 0u);
    // A tween on a real node beside it runs as ever; nothing of the ignored one is called.
    tween.to(n(), 1.f, kavro::POS_X, 0.f, 1.f, kavro::LINEAR);
    tween.update(1.f);
    EXPECT_EQ(calls, 0);
    EXPECT_FLOAT_EQ(n()->getPositionX(), 1.f);
    EXPECT_EQ(tween.size(), 0u);
}

}  // namespace
