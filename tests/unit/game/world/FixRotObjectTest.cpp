/*
 * Steps a FixRotObject along prepared moves and checks its bank and its rotation after a known
 * number of frames. A test makes the body, gives it steps, calls startMoving and then lets the
 * frames run; startMoving comes first because an unstarted body does nothing. In each frame the
 * movement since lastPos gives the side, targetRoll grows toward that side or fades, and roll
 * follows at a limited speed. The expected numbers are per-frame or per-second rates multiplied
 * out, so they depend on the frame length and the frame count.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "game/app/GameUtils.h"
#include "game/world/FixRotObject.h"
#include "game/world/MoveData.h"
#include "support/WorldFixture.h"

namespace {

using engine::Vec2;
using kavro::FixRotObject;
using kavro::LinearMoveData;

// The default frame of step. Expectations built from DT hold only while the two are the same.
constexpr float DT = 1.f / 60.f;
const Vec2 START(540.f, 960.f);

class FixRotObjectTest : public testing_support::WorldFixture {
protected:
    FixRotObject* body(Vec2 pos = START) {
        FixRotObject* o = FixRotObject::create();
        addObject(o);
        o->setPosition(pos);
        return o;
    }
    // A straight line from START toward a heading; speed mode, or time mode when duration > 0.
    static LinearMoveData* lineToward(float heading, float speed, float duration = 0.f) {
        Vec2 n;
        kavro::GameUtils::rotToNormal(heading, n);
        auto* line = LinearMoveData::create();
        line->hasStartPos = true;
        line->startPos = START;
        // The line is 400 long. At 120 per second ten frames cover 20 of it, so the step is still
        // running when the results are read.
        line->endPos = START + n * 400.f;
        line->speed = speed;
        line->duration = duration;
        return line;
    }
};

TEST_F(FixRotObjectTest, FollowerNeverTurnsTheBody) {
    FixRotObject* o = body();
    EXPECT_FALSE(o->faceDirection);
    o->setMoveDatas({lineToward(90.f, 120.f)});
    o->startMoving();
    step(10);
    EXPECT_FLOAT_EQ(o->getRotation(), 0.f);
    EXPECT_GT(o->getPositionX(), START.x);
    o->reset();
    EXPECT_FALSE(o->faceDirection);
}

TEST_F(FixRotObjectTest, BanksTowardTheSideItSlidesToAndTurnsOnlyWhenFarOff) {
    struct Case {
        float travel;      // direction of travel; the body faces up (0)
        float targetRoll;  // after 10 frames
        float turned;      // rotation after 10 frames
    };
    // Ten frames at 20 degrees per second: 3.33 degrees.
    const float turn = 10.f * 20.f * DT;
    // clang-format off
    const Case cases[] = {
        {90.f, 10.f, 0.f},     // right: 90 is not above 90, so no turn
        {135.f, 10.f, turn},   // down-right: also turns clockwise
        {180.f, 10.f, turn},   // straight down counts as clockwise
        {270.f, -10.f, 0.f},   // left
        {225.f, -10.f, -turn}, // down-left: turns counter-clockwise
        {45.f, 10.f, 0.f},
        {0.f, 0.f, 0.f},       // straight ahead: no side
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.travel);
        FixRotObject* o = body();
        o->setMoveDatas({lineToward(c.travel, 120.f)});
        o->startMoving();
        // Starting puts lastPos on the step's start point, so the first frame already measures a
        // true displacement.
        EXPECT_EQ(o->lastPos, START);
        step(10);
        EXPECT_NEAR(o->targetRoll, c.targetRoll, 1e-4f);
        // targetRoll moves by 1 per frame and reaches 10, but roll follows at no more than 29 per
        // second, so after ten frames it is at 29 x 10 / 60 = 4.83. copysign carries the side over
        // to the left-hand cases.
        EXPECT_NEAR(o->roll, std::copysign(std::fmin(std::fabs(c.targetRoll), 29.f * 10.f * DT), c.targetRoll), 1e-3f);
        EXPECT_NEAR(o->getRotation(), c.turned, 1e-3f);
        EXPECT_EQ(o->lastPos, o->getPosition());
    }
}

TEST_F(FixRotObjectTest, BankStopsAtItsLimit) {
    FixRotObject* o = body();
    o->setMoveDatas({lineToward(90.f, 60.f)});
    o->startMoving();
    step(40);
    // Forty frames at 1 per frame would give 40; the limit holds it at 29.
    EXPECT_FLOAT_EQ(o->targetRoll, 29.f);
}

TEST_F(FixRotObjectTest, LevelOutLetsTheBankFadeInTheLastPartOfAStep) {
    struct Case {
        bool levelOut;
        float targetRoll;  // after 15 frames of 1/8 s on a 2 s step
    };
    // Frames 1..11 (stepTime up to 1.375 < 1.4) build; frames 12..15 are in the last 30 %.
    const Case cases[] = {{true, 11.f * 0.9f * 0.9f * 0.9f * 0.9f}, {false, 15.f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.levelOut);
        FixRotObject* o = body();
        o->levelOut = c.levelOut;
        o->setMoveDatas({lineToward(90.f, 0.f, 2.f)});
        o->startMoving();
        // Bank grows per frame and not per second: eleven frames of 1/8 s still give 11.
        step(11, 0.125f);
        EXPECT_NEAR(o->targetRoll, 11.f, 1e-4f);
        step(4, 0.125f);
        // 15 x 0.125 = 1.875 s of a 2 s step, so the fade seen here comes from levelOut and not
        // from the step having ended. With it on, 11 x 0.9^4 = 7.22 is left.
        ASSERT_NE(o->currentStep, nullptr);
        EXPECT_NEAR(o->targetRoll, c.targetRoll, 1e-4f);
    }
}

TEST_F(FixRotObjectTest, StandingBodyTurnsBackToItsFixedRotation) {
    // The turn back runs at 20 degrees per second: 15 frames give 5 degrees. The 10 degrees from
    // 170 to 180 take 30 frames, and frame 31 would overshoot if the turn did not stop at
    // fixedRot. NO_ROTATION switches it off.
    struct Case {
        float from, fixedRot;
        int frames;
        float expected;
    };
    // clang-format off
    const Case cases[] = {
        {170.f, 180.f, 15, 175.f},
        {170.f, 180.f, 31, 180.f},  // arrives exactly
        {170.f, 180.f, 60, 180.f},  // and stays
        {190.f, 180.f, 15, 185.f},
        {170.f, FixRotObject::NO_ROTATION, 30, 170.f},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " -> " << c.fixedRot << " in " << c.frames);
        FixRotObject* o = body();
        o->setRotation(c.from);
        o->fixedRot = c.fixedRot;
        o->startMoving();  // no steps: it stands
        // Without steps there is no start point to take, so lastPos is set by hand; a difference
        // from the position would count as movement and build bank.
        o->lastPos = o->getPosition();
        o->targetRoll = 10.f;
        step(c.frames);
        EXPECT_NEAR(o->getRotation(), c.expected, 1e-3f);
        // Standing also lets the bank fade.
        EXPECT_NEAR(o->targetRoll, 10.f * std::pow(0.9f, static_cast<float>(c.frames)), 1e-3f);
    }
}

TEST_F(FixRotObjectTest, DoesNothingUntilStartedAndPoolResetUnstartsIt) {
    FixRotObject* o = body();
    o->setRotation(170.f);
    o->fixedRot = 180.f;
    o->lastPos = o->getPosition();
    step(10);
    EXPECT_FLOAT_EQ(o->getRotation(), 170.f);
    o->startMoving();
    EXPECT_TRUE(o->started);
    o->resetForInGamePool();
    EXPECT_FALSE(o->started);
    EXPECT_FALSE(o->faceDirection);
}

TEST_F(FixRotObjectTest, OnlyTheFirstStartTakesTheFirstStepsStartPoint) {
    FixRotObject* o = body({0.f, 0.f});
    LinearMoveData* first = lineToward(90.f, 120.f);
    o->setMoveDatas({first});
    o->startMoving();
    EXPECT_EQ(o->lastPos, START);
    o->lastPos = Vec2(1.f, 2.f);
    // Neither START nor (1, 2), so taking the start point a second time would show in lastPos.
    first->startPos = Vec2(7.f, 7.f);
    o->startMoving();
    EXPECT_EQ(o->lastPos, Vec2(1.f, 2.f));

    // With a companion its list counts.
    FixRotObject* c = body({0.f, 0.f});
    c->setComboMoveDatas({lineToward(90.f, 120.f)}, false, true);
    c->startMoving();
    EXPECT_EQ(c->lastPos, START);
}

TEST_F(FixRotObjectTest, CompanionDrivenBodyBanksAsItSlides) {
    FixRotObject* o = body();
    o->setComboMoveDatas({lineToward(270.f, 120.f)}, false, true);
    o->startMoving();
    step(10);
    // The companion walks the path and the body is put on its path point; the bank still comes
    // from the body's own displacement.
    EXPECT_EQ(o->getPosition(), o->getComboLeader()->pathPoint);
    EXPECT_LT(o->getPositionX(), START.x);
    EXPECT_NEAR(o->targetRoll, -10.f, 1e-4f);
    EXPECT_FLOAT_EQ(o->getRotation(), 0.f);
}

TEST_F(FixRotObjectTest, HomingStepTurnsTheBodyAndTheBankFollowsTheTurn) {
    FixRotObject* o = body();
    auto* homing = kavro::TargetMoveData::create();
    homing->speed = 120.f;
    homing->turnRate = 60.f;
    homing->fixedPoint = std::make_shared<Vec2>(START.x + 600.f, START.y);
    o->setMoveDatas({homing});
    o->startMoving();
    step(10);
    EXPECT_TRUE(o->faceDirection);
    // The point lies at heading 90 and the turn rate is 60 degrees per second, so ten frames allow
    // up to about 10 degrees.
    EXPECT_GT(o->getRotation(), 5.f);  // turning clockwise toward the point on the right
    EXPECT_GT(o->targetRoll, 0.f);
    EXPECT_NE(o->lastRotation, FixRotObject::NO_ROTATION);
}

}  // namespace
