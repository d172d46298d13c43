/*
 * Runs path followers through lists of movement steps in a small world and checks where they
 * stand, which way they face and which step is running after a known number of frames. The helpers
 * build single steps, spawn hands them to an object in the world and starts it, and step() then
 * advances the frames. Homing tests also install a fake target finder as the current one before
 * the first frame, since the follower reaches its targets through that shared pointer. Expected
 * values are worked out by hand from the frame time, so changing a frame count or a duration
 * changes the numbers that follow.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/render/DrawNode.h"
#include "game/app/GameUtils.h"
#include "game/app/GlobalVals.h"
#include "game/world/GameObject.h"
#include "game/world/MoveData.h"
#include "game/world/PathObject.h"
#include "game/world/TargetFinder.h"
#include "support/WorldFixture.h"

namespace {

using engine::Vec2;
using kavro::GameObject;
using kavro::LinearMoveData;
using kavro::MoveData;
using kavro::PathObject;
using kavro::RotMoveData;
using kavro::TargetMoveData;

// Frame times that are exact in binary keep the step thresholds exact too.
constexpr float QUARTER = 0.25f;
constexpr float EIGHTH = 0.125f;

// fmod keeps the sign of its input, so a negative remainder is lifted by a full turn: -90 gives
// 270, and 750.5 gives 30.5.
float wrapped(float deg) {
    float r = std::fmod(deg, 360.f);
    return r < 0.f ? r + 360.f : r;
}

// Kind of the running step, -1 when none runs.
int runningKind(const PathObject* o) {
    // currentStep is null before the first frame and again after a step has ended until the next
    // frame starts another, so it has to be checked before it is read.
    return o->currentStep ? o->currentStep->kind : -1;
}

// Signed smallest difference b - a in degrees.
float angleDelta(float a, float b) {
    // Folding first and then taking 360 off anything over 180 gives the short way: 350 to 10 is
    // -340, folded to 20, while 10 to 350 is 340, which becomes -20. An exact half turn comes out
    // as +180.
    float d = wrapped(b - a);
    return d > 180.f ? d - 360.f : d;
}

// The arguments select how the line runs: with a speed it covers distance frame by frame, with
// speed 0 and a duration it is placed along the line by time and easing.
LinearMoveData* line(Vec2 from, Vec2 to, float speed = 0.f, float duration = 0.f, int easing = 0) {
    LinearMoveData* m = LinearMoveData::create();
    m->startPos = from;
    // Without this flag the step ignores startPos and begins wherever the object happens to be.
    m->hasStartPos = true;
    m->endPos = to;
    m->speed = speed;
    m->duration = duration;
    m->easing = easing;
    return m;
}

// The creation reference goes away with the next frame, so a step has to be put in a follower's
// list, or held in a RefPtr, before the world is stepped.
MoveData* stand(float duration) {
    MoveData* m = MoveData::create();
    m->kind = MoveData::STAND;
    m->duration = duration;
    return m;
}

// Hands out the first active candidate not claimed by someone else.
class FakeFinder : public kavro::TargetFinder {
public:
    // Type and range arguments are ignored and candidates are tried in order, so a test picks the
    // expected target by its place in the list. Marks set by other seekers count only in an
    // exclusive search.
    kavro::GameObject* findTarget(kavro::KTargetType, PathObject*, bool exclusive, float, float, float) override {
        ++searches;
        for (GameObject* c : candidates)
            if (c->active && !(exclusive && c->isTargeted)) return c;
        return nullptr;
    }
    // The call is counted even when there are no candidates, which lets a test see how often a
    // seeker gave up on the marks.
    void clearTargetMarks() override {
        ++clears;
        for (GameObject* c : candidates) c->isTargeted = false;
    }

    std::vector<GameObject*> candidates;
    int searches = 0;
    int clears = 0;
};

class PathObjectTest : public testing_support::WorldFixture {
protected:
    // Tests keep their finder on the stack, so it is already destroyed here. The shared pointer to
    // it must be cleared before the world is torn down.
    void TearDown() override {
        kavro::TargetFinder::setCurrent(nullptr);
        WorldFixture::TearDown();
    }

    // Position and rotation are set before the start because a step without its own start point or
    // angle takes them from the object. The type parameter lets a test spawn a subclass through
    // that subclass's own create().
    template <typename T = PathObject>
    T* spawn(const std::vector<MoveData*>& steps, Vec2 pos = {}, float rotation = 0.f) {
        T* o = add(T::create());
        o->setPosition(pos);
        o->setRotation(rotation);
        o->setMoveDatas(steps);
        o->startMoving();
        return o;
    }

    // The finder skips inactive candidates, so this relies on a new GameObject being active.
    GameObject* targetAt(Vec2 pos) {
        GameObject* t = add(GameObject::create());
        t->setPosition(pos);
        return t;
    }
};

// --- list handling --------------------------------------------------------------------

TEST_F(PathObjectTest, EmptyListNeverStartsMoving) {
    // startMoving() on an empty list leaves isMoving false, so the ten frames that follow change
    // nothing.
    PathObject* o = spawn({}, {10.f, 20.f});
    EXPECT_FALSE(o->isMoving);
    step(10, QUARTER);
    EXPECT_EQ(o->getPosition(), Vec2(10.f, 20.f));
}

// The list owns one reference per step. Each count below is the test's own RefPtr plus one while
// the step is listed.
TEST_F(PathObjectTest, StepsAreHeldWhileListedAndDroppedOnReset) {
    engine::RefPtr<MoveData> a(stand(1.f));
    engine::RefPtr<MoveData> b(stand(1.f));
    step(1);  // the creation references are gone: only ours remain
    ASSERT_EQ(a->getReferenceCount(), 1u);

    PathObject* o = spawn({a.get(), b.get()});
    EXPECT_EQ(a->getReferenceCount(), 2u);
    // Here the argument is the object's own list. Releasing the old entries while reading the new
    // ones would go wrong in this case, so the count must stay at 2.
    o->setMoveDatas(o->moveDatas);  // the same list: nothing changes
    EXPECT_EQ(a->getReferenceCount(), 2u);
    // b is in both the old and the new list and must survive the swap, while a loses the list's
    // reference.
    o->setMoveDatas({b.get()});
    EXPECT_EQ(a->getReferenceCount(), 1u);
    EXPECT_EQ(b->getReferenceCount(), 2u);
    o->reset();
    EXPECT_EQ(b->getReferenceCount(), 1u);
    EXPECT_TRUE(o->moveDatas.empty());
    EXPECT_FALSE(o->isMoving);
    EXPECT_FALSE(o->isUpdateScheduled());
}

// Four frames of 0.125 s add up to exactly 0.5 s, which does not pass the duration. The fifth
// reaches 0.625 s and ends the stand, leaving one frame end with no running step.
TEST_F(PathObjectTest, StandEndsInTheFrameThatPassesItsDuration) {
    PathObject* o = spawn({stand(0.5f), line({0.f, 0.f}, {0.f, 100.f}, 0.f, 1.f)}, {5.f, 5.f});
    step(4, EIGHTH);  // exactly 0.5 s: still standing
    ASSERT_NE(o->currentStep, nullptr);
    EXPECT_EQ(runningKind(o), MoveData::STAND);
    step(1, EIGHTH);
    EXPECT_EQ(o->currentStep, nullptr);
    EXPECT_EQ(o->getPosition(), Vec2(5.f, 5.f));
    // The line's own start point replaces (5, 5), and one frame of 0.125 s out of 1 s covers 12.5
    // of the 100 units.
    step(1, EIGHTH);  // the line begins and runs in the same frame
    ASSERT_NE(o->currentStep, nullptr);
    EXPECT_EQ(runningKind(o), MoveData::LINE);
    EXPECT_NEAR(o->getPositionY(), 12.5f, 1e-4f);
}

// The timed line lands on its end in the second frame, but isMoving stays true until the third
// frame looks for another step and finds none.
TEST_F(PathObjectTest, LastStepEndsThenFollowerStops) {
    PathObject* o = spawn({line({0.f, 0.f}, {0.f, 100.f}, 0.f, 0.5f)});
    step(2, QUARTER);
    EXPECT_EQ(o->getPosition(), Vec2(0.f, 100.f));
    EXPECT_TRUE(o->isMoving);
    step(1, QUARTER);
    EXPECT_FALSE(o->isMoving);
    step(3, QUARTER);
    EXPECT_EQ(o->getPosition(), Vec2(0.f, 100.f));
}

TEST_F(PathObjectTest, LoopRestartsTheListFromTheFirstStep) {
    MoveData* loop = MoveData::create();
    loop->kind = MoveData::LOOP;
    PathObject* o = spawn({line({0.f, 0.f}, {0.f, 100.f}, 0.f, 0.5f), loop});
    step(2, QUARTER);
    EXPECT_EQ(o->getPositionY(), 100.f);
    step(1, QUARTER);  // the loop step: restarts, does not move
    EXPECT_EQ(o->getPositionY(), 100.f);
    EXPECT_TRUE(o->isMoving);
    // stepIndex names the step to start next: the loop sets it back to 0, and starting the line
    // again moves it on to 1.
    EXPECT_EQ(o->stepIndex, 0);
    step(1, QUARTER);
    EXPECT_NEAR(o->getPositionY(), 50.f, 1e-4f);
    EXPECT_EQ(o->stepIndex, 1);
}

// A kind the follower does not know still has its start position applied, then holds the object
// there. The zero-length stand behind it is not reached even after 10 s.
TEST_F(PathObjectTest, UnknownKindNeverEnds) {
    MoveData* odd = MoveData::create();
    odd->kind = 9;
    odd->startPos = {3.f, 4.f};
    odd->hasStartPos = true;
    PathObject* o = spawn({odd, stand(0.f)});
    step(40, QUARTER);
    EXPECT_EQ(o->currentStep, odd);
    EXPECT_EQ(o->getPosition(), Vec2(3.f, 4.f));
}

TEST_F(PathObjectTest, StepTaskIsPerformedOnceWhenItsStepBegins) {
    struct Recorder : PathObject {
        // spawn() calls T::create(), and the inherited one would build a plain PathObject, so the
        // subclass has to supply its own with the same init and autorelease steps.
        static Recorder* create() {
            auto* r = new Recorder();
            r->init();
            r->autorelease();
            return r;
        }
        void performTask(kavro::KGameTask* task) override { seen.push_back(task); }
        std::vector<kavro::KGameTask*> seen;
    };
    auto task = std::make_shared<kavro::KGameTask>();
    MoveData* first = stand(0.25f);
    MoveData* second = stand(0.25f);
    second->task = task;
    Recorder* r = spawn<Recorder>({first, second});
    // The first frame only reaches 0.25 s and the second ends the first stand, so the second stand
    // and its task begin in the third.
    step(2, QUARTER);
    EXPECT_TRUE(r->seen.empty());
    step(1, QUARTER);
    ASSERT_EQ(r->seen.size(), 1u);
    EXPECT_EQ(r->seen[0], task.get());
    step(5, QUARTER);
    EXPECT_EQ(r->seen.size(), 1u);
}

// Four frames of 0.25 s at half speed are 0.5 s of game time, and 40 units a second make that 20
// units.
TEST_F(PathObjectTest, RunsOnScaledGameTime) {
    PathObject* o = spawn({line({0.f, 0.f}, {0.f, 1000.f}, 40.f)});
    setTimeScale(0.5f);
    step(4, QUARTER);
    EXPECT_NEAR(o->getPositionY(), 20.f, 1e-4f);
}

TEST_F(PathObjectTest, DebugModeOutlinesTheHitRectangle) {
    // The flag must be set before the object is created: the debug node exists from then on, and
    // an object made after the flag is off has none.
    GlobalVals::isDebug = true;  // the fixture switches it back off
    PathObject* o = add(PathObject::create());
    ASSERT_NE(o->getDebugNode(), nullptr);
    EXPECT_EQ(o->getDebugNode()->getParent(), o->getBodyNode());
    // The node is there from the start but holds no drawing until setRect() supplies a rectangle.
    EXPECT_TRUE(o->getDebugNode()->isEmpty());
    o->setRect(-10.f, -10.f, 20.f, 20.f);
    EXPECT_FALSE(o->getDebugNode()->isEmpty());
    GlobalVals::isDebug = false;
    EXPECT_EQ(add(PathObject::create())->getDebugNode(), nullptr);
}

// --- lines ----------------------------------------------------------------------------

TEST_F(PathObjectTest, SpeedLineEndsAfterTheFrameThatPassesItsLength) {
    // 10 units a frame: 100 is reached, not passed, after ten frames.
    PathObject* o = spawn({line({0.f, 0.f}, {0.f, 100.f}, 40.f), stand(100.f)});
    step(10, QUARTER);
    EXPECT_EQ(runningKind(o), MoveData::LINE);
    EXPECT_NEAR(o->getPositionY(), 100.f, 1e-4f);
    step(1, QUARTER);
    EXPECT_EQ(o->currentStep, nullptr);
    // The frame that passes the length still moves its full 10 units, so a speed line overshoots
    // to 110, whereas a timed line lands exactly on its end.
    EXPECT_NEAR(o->getPositionY(), 110.f, 1e-4f);
}

TEST_F(PathObjectTest, SpeedLineAtSixtyFramesTakesAboutItsLengthOverSpeed) {
    PathObject* o = spawn({line({0.f, 0.f}, {0.f, 100.f}, 60.f), stand(100.f)});
    // The condition needs the null check because no step is running between the line and the
    // stand.
    int frames = stepUntil([&] { return o->currentStep && o->currentStep->kind == MoveData::STAND; }, 200);
    // The stand begins one frame after the line ended.
    EXPECT_NEAR((frames - 1) / 60.f, 100.f / 60.f, 1.5f / 60.f);
    EXPECT_GE(o->getPositionY(), 100.f);
    // One frame covers 1 unit, so the overshoot is at most about one unit, with a little room for
    // rounding.
    EXPECT_LE(o->getPositionY(), 101.01f);
}

TEST_F(PathObjectTest, SpeedRampRisesLinearlyThenHoldsTheEndSpeed) {
    // The speed of 1 does not appear in the distances: the ramp's own speeds replace it, and
    // duration is the ramp time. Each frame moves at the speed reached at its end, so the first
    // covers 20 * 0.25 = 5.
    LinearMoveData* m = line({0.f, 0.f}, {0.f, 1000.f}, 1.f, 1.f);
    m->startSpeed = 0.f;
    m->endSpeed = 80.f;
    PathObject* o = spawn({m});
    // Speeds 20, 40, 60, 80 over the first second, then 80: 5 + 10 + 15 + 20 + 20.
    const float expected[] = {5.f, 15.f, 30.f, 50.f, 70.f};
    for (float y : expected) {
        step(1, QUARTER);
        EXPECT_NEAR(o->getPositionY(), y, 1e-3f);
    }
}

TEST_F(PathObjectTest, TimeLineEasingsAtKnownTimes) {
    struct Case {
        int easing;
        float at05, at10, at15;
    };
    // After 0.5 s of 2 s, u is 0.25. Ease-out gives 1 - 0.75^3 = 0.578125, ease-in gives 0.25^3 =
    // 0.015625 and ease-in-out gives 4 * 0.25^3 = 0.0625, each times 100 units.
    const Case cases[] = {
        {MoveData::EASE_LINEAR, 25.f, 50.f, 75.f},
        {MoveData::EASE_OUT_CUBIC, 57.8125f, 87.5f, 98.4375f},
        {MoveData::EASE_IN_CUBIC, 1.5625f, 12.5f, 42.1875f},
        {MoveData::EASE_IN_OUT_CUBIC, 6.25f, 50.f, 93.75f},
        {7, 0.f, 0.f, 0.f},  // unknown curve: stays put, then lands on the end
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.easing);
        PathObject* o = spawn({line({0.f, 0.f}, {0.f, 100.f}, 0.f, 2.f, c.easing), stand(100.f)});
        step(2, QUARTER);
        EXPECT_NEAR(o->getPositionY(), c.at05, 1e-3f);
        step(2, QUARTER);
        EXPECT_NEAR(o->getPositionY(), c.at10, 1e-3f);
        step(2, QUARTER);
        EXPECT_NEAR(o->getPositionY(), c.at15, 1e-3f);
        step(1, QUARTER);
        EXPECT_EQ(runningKind(o), MoveData::LINE);
        // A timed line ends in the frame that reaches its duration, unlike a stand, which has to
        // pass it. The end point is set exactly, which is why even the unknown curve arrives.
        step(1, QUARTER);  // t = 2: exactly at the end
        EXPECT_EQ(o->getPosition(), Vec2(0.f, 100.f));
        EXPECT_EQ(o->currentStep, nullptr);
        o->removeFromParent();
    }
}

// Rotation 0 faces up and angles grow clockwise, so a line to the right turns the object to 90
// whatever it had before. The length of 100 is worked out when the step begins and stored in the
// step itself.
TEST_F(PathObjectTest, LineFacesItsDirectionAndStartsWhereTheObjectIsWithoutStartPos) {
    LinearMoveData* m = LinearMoveData::create();
    m->endPos = {200.f, 100.f};
    m->speed = 40.f;
    PathObject* o = spawn({m}, {100.f, 100.f}, 33.f);
    step(1, QUARTER);
    EXPECT_EQ(o->startPoint, Vec2(100.f, 100.f));
    EXPECT_FLOAT_EQ(m->length, 100.f);
    EXPECT_NEAR(o->getPositionX(), 110.f, 1e-4f);
    EXPECT_NEAR(o->getRotation(), 90.f, 1e-3f);

    // The switch is read while the step runs, so turning it off halfway leaves a rotation set from
    // outside alone.
    o->faceDirection = false;
    o->setRotation(33.f);
    step(1, QUARTER);
    EXPECT_EQ(o->getRotation(), 33.f);
}

// Here length is an input and endPos the result: from (10, 10) at heading 90, 100 units lead to
// (110, 10).
TEST_F(PathObjectTest, FollowHeadingLineFliesItsLengthAlongTheStartHeading) {
    LinearMoveData* m = LinearMoveData::create();
    m->followHeading = true;
    m->length = 100.f;
    m->speed = 40.f;
    PathObject* o = spawn({m, stand(100.f)}, {10.f, 10.f}, 90.f);
    step(1, QUARTER);
    EXPECT_NEAR(m->endPos.x, 110.f, 1e-3f);
    EXPECT_NEAR(m->endPos.y, 10.f, 1e-3f);
    step(20, QUARTER);
    EXPECT_NEAR(o->getPositionX(), 120.f, 1e-3f);  // ten frames to 100, the eleventh passes it
    EXPECT_NEAR(o->getPositionY(), 10.f, 1e-3f);
}

// --- turns ----------------------------------------------------------------------------

struct TurnCase {
    float startAngle;  // 1000: the node's rotation, here nodeRotation
    float nodeRotation;
    float target;
    // When set, the turn is the plain difference target minus start; otherwise it goes the short
    // way.
    bool fixDir;
    // Start of the turn after folding. It may lie a full turn lower, so that adding the span
    // reaches the target without crossing 0.
    float stepRotation;
    // Signed turn in degrees, positive for clockwise.
    float span;
};

// From 350 to 10 the plain difference is -340, so the short way is 20 and the start becomes -10.
// Exact half turns keep the sign of the folded difference: 90 to 270 is +180, 270 to 90 is -180.
TEST_F(PathObjectTest, TurnBeginPicksDirectionAndSpan) {
    const TurnCase cases[] = {
        {350.f, 0.f, 10.f, false, -10.f, 20.f},   // short way across 0, clockwise
        {350.f, 0.f, 10.f, true, 350.f, -340.f},  // plain difference: the long way round
        {10.f, 0.f, 350.f, false, 10.f, -20.f},
        {10.f, 0.f, 350.f, true, 10.f, 340.f},
        {0.f, 0.f, 90.f, false, 0.f, 90.f},
        {90.f, 0.f, -90.f, false, 90.f, 180.f},  // exactly opposite: clockwise
        {-90.f, 0.f, 90.f, false, 270.f, -180.f},
        {750.5f, 0.f, 60.f, false, 30.5f, 29.5f},   // headings fold into [0, 360) keeping the fraction
        {1000.f, 350.f, 10.f, false, -10.f, 20.f},  // the object's own rotation
    };
    for (const TurnCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.startAngle << " -> " << c.target << (c.fixDir ? " fixDir" : ""));
        RotMoveData* m = RotMoveData::create();
        m->startAngle = c.startAngle;
        m->targetAngle = c.target;
        m->fixDir = c.fixDir;
        m->turnDuration = 1.f;
        PathObject* o = spawn({m, stand(100.f)}, {}, c.nodeRotation);
        // Two frames are half of the one-second turn, so a linear turn stands at its start plus
        // half the span.
        step(2, QUARTER);
        EXPECT_NEAR(o->stepRotation, c.stepRotation, 1e-3f);
        EXPECT_NEAR(o->turnSpan, c.span, 1e-3f);
        EXPECT_NEAR(o->getRotation(), c.stepRotation + c.span * 0.5f, 1e-3f);
        step(2, QUARTER);
        EXPECT_EQ(o->currentStep, nullptr);
        // pathRotation is compared unfolded: 10 turning by -20 ends at -10, not at 350.
        EXPECT_NEAR(o->pathRotation, c.stepRotation + c.span, 1e-3f);
        o->removeFromParent();
    }
}

TEST_F(PathObjectTest, TimedTurnEasingsAtAQuarter) {
    struct Case {
        int easing;
        float turned;
    };
    // At a quarter of the time the curves give 0.25, 0.578125, 0.015625 and 0.0625, each times the
    // 80 degrees to turn.
    const Case cases[] = {
        {MoveData::EASE_LINEAR, 20.f},
        {MoveData::EASE_OUT_CUBIC, 46.25f},
        {MoveData::EASE_IN_CUBIC, 1.25f},
        {MoveData::EASE_IN_OUT_CUBIC, 5.f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.easing);
        RotMoveData* m = RotMoveData::create();
        m->startAngle = 0.f;
        m->targetAngle = 80.f;
        m->turnDuration = 1.f;
        m->easing = c.easing;
        PathObject* o = spawn({m});
        step(1, QUARTER);
        EXPECT_NEAR(o->getRotation(), c.turned, 1e-3f);
        o->removeFromParent();
    }
}

TEST_F(PathObjectTest, SpeedTurnTurnsOneWayAtItsRateAndStopsNearTheTarget) {
    struct Case {
        float start, target;
        bool fixDir;
        float rotSpeed;
        float sign;    // direction of every frame's turn
        float turned;  // total, give or take one frame's turn
    };
    const Case cases[] = {
        {0.f, 90.f, false, 90.f, 1.f, 90.f},
        {350.f, 10.f, false, 20.f, 1.f, 20.f},
        {350.f, 15.f, true, 80.f, -1.f, 335.f},
        {10.f, 350.f, false, 20.f, -1.f, 20.f},
        {10.f, 355.f, true, 80.f, 1.f, 345.f},
        {200.f, -170.f, false, 40.f, -1.f, 10.f},  // a negative target counts from 360
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << " -> " << c.target << (c.fixDir ? " fixDir" : ""));
        RotMoveData* m = RotMoveData::create();
        m->startAngle = c.start;
        m->targetAngle = c.target;
        m->fixDir = c.fixDir;
        m->rotSpeed = c.rotSpeed;
        PathObject* o = spawn({m, stand(100.f)});
        // One frame's turn. A speed turn stops within this distance of its target instead of
        // landing on it, so both tolerances below are built on it.
        float s = c.rotSpeed * QUARTER;
        float last = c.start, total = 0.f;
        int frames = 0;
        // No step is running before the first frame, so the loop must be entered once regardless.
        while (o->currentStep != nullptr || frames == 0) {
            step(1, QUARTER);
            ++frames;
            // Stops the test if a turn keeps missing its target and goes round forever.
            ASSERT_LT(frames, 100);
            // The largest turn per frame is 90 * 0.25 = 22.5 degrees, far below 180, so the
            // short-way difference shows the true direction.
            float d = angleDelta(last, o->pathRotation);
            EXPECT_TRUE(d == 0.f || (d > 0.f) == (c.sign > 0.f)) << "frame " << frames << " turned " << d;
            total += std::fabs(d);
            last = o->pathRotation;
        }
        EXPECT_NEAR(total, c.turned, s + 1e-3f);
        EXPECT_LE(std::fabs(angleDelta(o->pathRotation, c.target)), s + 1e-3f);
        o->removeFromParent();
    }
}

TEST_F(PathObjectTest, QuarterTurnAtNinetyDegreesPerSecondTakesOneSecond) {
    RotMoveData* m = RotMoveData::create();
    m->targetAngle = 90.f;
    m->rotSpeed = 90.f;
    PathObject* o = spawn({m, stand(100.f)});
    int frames = stepUntil([&] { return o->currentStep == nullptr; }, 200);
    EXPECT_NEAR(frames / 60.f, 1.f, 1.5f / 60.f);
    // At 60 frames a second each frame turns 1.5 degrees, so the end may be off by that much.
    EXPECT_NEAR(o->getRotation(), 90.f, 1.5f + 1e-3f);
}

TEST_F(PathObjectTest, TurnFliesForwardWithItsSpeedRamp) {
    RotMoveData* m = RotMoveData::create();
    m->startAngle = 90.f;
    // Equal start and target angles keep the heading at 90, so the whole flight shows up in x. The
    // turn lasts 2 s to outlive the one-second speed ramp.
    m->targetAngle = 90.f;
    m->turnDuration = 2.f;
    m->speed = 1.f;
    m->duration = 1.f;
    m->startSpeed = 0.f;
    m->endSpeed = 100.f;
    PathObject* o = spawn({m});
    // Speeds 25, 50, 75, then 100 once the next frame would pass the ramp.
    const float expected[] = {6.25f, 18.75f, 37.5f, 62.5f};
    for (float x : expected) {
        step(1, QUARTER);
        EXPECT_NEAR(o->getPositionX(), x, 1e-3f);
        EXPECT_NEAR(o->getPositionY(), 0.f, 1e-3f);
    }
}

// --- homing ---------------------------------------------------------------------------

TargetMoveData* homing(float speed, float turnRate) {
    TargetMoveData* m = TargetMoveData::create();
    m->speed = speed;
    m->turnRate = turnRate;
    return m;
}

// At 40 degrees a second each frame turns 10. The point on the left lies at 270, or -90 the short
// way, so one frame gives -10 and four give -40, which folds to 320.
TEST_F(PathObjectTest, HomingOnAFixedPointTurnsAtItsRateTheShortWay) {
    struct Case {
        Vec2 point;
        float afterOne, afterFour, settled;
    };
    const Case cases[] = {
        {{100.f, 0.f}, 10.f, 40.f, 90.f},
        {{-100.f, 0.f}, -10.f, 320.f, 270.f},
        {{100.f, 100.f}, 10.f, 40.f, 45.f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.point.x << "," << c.point.y);
        TargetMoveData* m = homing(0.f, 40.f);
        m->fixedPoint = std::make_shared<Vec2>(c.point);
        PathObject* o = spawn({m});
        step(1, QUARTER);
        EXPECT_NEAR(o->getRotation(), c.afterOne, 1e-3f);
        step(3, QUARTER);
        EXPECT_NEAR(wrapped(o->getRotation()), wrapped(c.afterFour), 1e-3f);
        // Thirty frames are enough for up to 300 degrees, so the aim has settled. It rests exactly
        // on the bearing, as in the 45 degree case, where a full fifth step would have gone to 50.
        step(30, QUARTER);
        EXPECT_NEAR(wrapped(o->getRotation()), c.settled, 1e-3f);
        EXPECT_EQ(o->getPosition(), Vec2());  // speed 0: it only aims
        o->removeFromParent();
    }
}

TEST_F(PathObjectTest, HomingSpeedCurves) {
    struct Case {
        int easing;
        float startSpeed, endSpeed;
        float afterFour, afterSix;
    };
    // Ease-in speeds are 1.25, 10, 33.75 and 80, which over quarter seconds add up to 31.25.
    // Ease-out speeds are 46.25, 70, 78.75 and 80, which add up to 68.75. Two more frames at 80
    // add 40 to either.
    const Case cases[] = {
        {MoveData::EASE_LINEAR, 0.f, 0.f, 40.f, 60.f},  // plain speed 40
        // startSpeed -> endSpeed along u^3, then endSpeed.
        {MoveData::EASE_IN_CUBIC, 0.f, 80.f, 31.25f, 71.25f},
        // endSpeed -> startSpeed along the ease-out, then startSpeed.
        {MoveData::EASE_OUT_CUBIC, 80.f, 0.f, 68.75f, 108.75f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.easing);
        TargetMoveData* m = homing(40.f, 0.f);
        m->easing = c.easing;
        m->duration = 1.f;
        m->startSpeed = c.startSpeed;
        m->endSpeed = c.endSpeed;
        // The point lies far ahead in the starting direction, so the path stays straight and y
        // alone measures the speed.
        m->fixedPoint = std::make_shared<Vec2>(0.f, 10000.f);
        PathObject* o = spawn({m});
        step(4, QUARTER);
        EXPECT_NEAR(o->getPositionY(), c.afterFour, 1e-3f);
        step(2, QUARTER);
        EXPECT_NEAR(o->getPositionY(), c.afterSix, 1e-3f);
        o->removeFromParent();
    }
}

TEST_F(PathObjectTest, HomingTurnRateRampsAlongACubeThenHolds) {
    TargetMoveData* m = homing(0.f, 0.f);
    m->turnEasing = MoveData::EASE_IN_CUBIC;
    m->turnRateFrom = 0.f;
    m->turnRateTo = 80.f;
    m->turnRampTime = 1.f;
    // The point lies at 90 degrees, beyond the 51.25 reached at the end, so the turn is limited by
    // the rate throughout and not by arriving.
    m->fixedPoint = std::make_shared<Vec2>(1000.f, 0.f);
    PathObject* o = spawn({m});
    step(4, QUARTER);
    EXPECT_NEAR(o->getRotation(), 31.25f, 1e-3f);  // 0.3125 + 2.5 + 8.4375 + 20
    step(1, QUARTER);
    EXPECT_NEAR(o->getRotation(), 51.25f, 1e-3f);
}

// Like a stand, the step ends in the frame that passes its time: 20 frames make exactly 5 s and
// the next one ends it. The target stays held after the step is over.
TEST_F(PathObjectTest, HomingLifetimeEndsTheStepEvenWithATarget) {
    FakeFinder finder;
    kavro::TargetFinder::setCurrent(&finder);
    finder.candidates.push_back(targetAt({0.f, 500.f}));
    TargetMoveData* m = homing(0.f, 90.f);
    m->lifetime = 5.f;
    PathObject* o = spawn({m, stand(100.f)});
    step(20, QUARTER);  // exactly 5 s
    EXPECT_EQ(o->currentStep, m);
    step(1, QUARTER);
    EXPECT_EQ(o->currentStep, nullptr);
    EXPECT_EQ(o->target, finder.candidates[0]);
}

TEST_F(PathObjectTest, HomingChasesItsTargetAndHoldsAReference) {
    FakeFinder finder;
    kavro::TargetFinder::setCurrent(&finder);
    GameObject* t = targetAt({300.f, 0.f});
    finder.candidates.push_back(t);
    step(1, QUARTER);  // only the layer's reference is left
    uint32_t refs = t->getReferenceCount();
    PathObject* o = spawn({homing(0.f, 40.f)});
    step(1, QUARTER);
    EXPECT_EQ(o->target, t);
    EXPECT_EQ(t->getReferenceCount(), refs + 1);
    EXPECT_FALSE(t->isTargeted);  // not claiming
    // Nine frames of 10 degrees are enough to face the target at 90, and the remaining ones check
    // that the aim holds.
    step(20, QUARTER);
    EXPECT_NEAR(o->getRotation(), 90.f, 1e-3f);
    EXPECT_EQ(finder.searches, 1);  // kept while active

    // reset() must give the reference back, or a target that has left the world would be kept
    // alive by an idle follower.
    o->reset();
    EXPECT_EQ(o->target, nullptr);
    EXPECT_EQ(t->getReferenceCount(), refs);
}

TEST_F(PathObjectTest, HomingDropsAnInactiveTargetAndSearchesAgain) {
    FakeFinder finder;
    kavro::TargetFinder::setCurrent(&finder);
    GameObject* first = targetAt({300.f, 0.f});
    GameObject* second = targetAt({-300.f, 0.f});
    finder.candidates = {first, second};
    step(1, QUARTER);
    uint32_t refs = first->getReferenceCount();
    PathObject* o = spawn({homing(0.f, 40.f)});
    step(1, QUARTER);
    ASSERT_EQ(o->target, first);
    first->active = false;
    // The frame that finds its target inactive releases it and searches again at once, so the
    // follower already has the second one when the frame ends.
    step(1, QUARTER);
    EXPECT_EQ(o->target, second);
    EXPECT_EQ(first->getReferenceCount(), refs);
}

// Searching each frame takes precedence over the exclusive flag, so the target stays unmarked for
// other seekers.
TEST_F(PathObjectTest, RetargetingHomingSearchesEveryFrame) {
    FakeFinder finder;
    kavro::TargetFinder::setCurrent(&finder);
    finder.candidates.push_back(targetAt({300.f, 0.f}));
    PathObject* o = add(PathObject::create());
    o->retargetEachFrame = true;
    o->exclusiveTarget = true;  // does not claim while searching every frame
    o->setMoveDatas({homing(0.f, 40.f)});
    o->startMoving();
    step(5, QUARTER);
    EXPECT_EQ(finder.searches, 5);
    EXPECT_FALSE(finder.candidates[0]->isTargeted);
}

// With two targets the second missile skips the one already marked. With one, its search comes
// back empty, so it has the marks cleared once, searches again and shares the target.
TEST_F(PathObjectTest, ExclusiveClaimsSpreadOverTargetsAndShareWhenTooFew) {
    struct Case {
        int targets;
        bool sameTarget;
        int clears;
    };
    const Case cases[] = {{2, false, 0}, {1, true, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.targets);
        FakeFinder finder;
        kavro::TargetFinder::setCurrent(&finder);
        for (int i = 0; i < c.targets; ++i) finder.candidates.push_back(targetAt({100.f * (i + 1), 500.f}));
        std::vector<PathObject*> missiles;
        for (int i = 0; i < 2; ++i) {
            PathObject* m = add(PathObject::create());
            m->exclusiveTarget = true;
            m->setMoveDatas({homing(100.f, 90.f)});
            m->startMoving();
            missiles.push_back(m);
        }
        step(1, QUARTER);
        ASSERT_NE(missiles[0]->target, nullptr);
        ASSERT_NE(missiles[1]->target, nullptr);
        EXPECT_EQ(missiles[0]->target == missiles[1]->target, c.sameTarget);
        EXPECT_TRUE(missiles[1]->target->isTargeted);
        EXPECT_EQ(finder.clears, c.clears);

        // A claiming seeker gives its mark back when it lets go.
        GameObject* held = missiles[1]->target;
        // The target is saved beforehand because reset() clears the missile's own pointer to it.
        missiles[1]->reset();
        EXPECT_FALSE(held->isTargeted);
        for (PathObject* m : missiles) m->removeFromParent();
        for (GameObject* t : finder.candidates) t->removeFromParent();
        // The finder goes out of scope at the end of this pass, so it is withdrawn before another
        // frame runs.
        kavro::TargetFinder::setCurrent(nullptr);
        step(1, QUARTER);
    }
}

// There is no finder and no fixed point, so the homing step is replaced by one long line along the
// current heading. The first frame only makes the swap and does not move; the next four cover 100
// units at 100 a second.
TEST_F(PathObjectTest, HomingWithNothingToChaseFliesStraightOut) {
    PathObject* o = spawn({homing(100.f, 90.f)}, {200.f, 300.f}, 90.f);
    step(1, QUARTER);
    ASSERT_EQ(o->moveDatas.size(), 1u);
    auto* fallback = static_cast<LinearMoveData*>(o->moveDatas[0]);
    EXPECT_EQ(fallback->kind, MoveData::LINE);
    EXPECT_TRUE(fallback->followHeading);
    EXPECT_TRUE(fallback->hasStartPos);
    EXPECT_EQ(fallback->startPos, Vec2(200.f, 300.f));
    EXPECT_FLOAT_EQ(fallback->length, 5.f * 1920.f);
    EXPECT_FLOAT_EQ(fallback->speed, 100.f);
    EXPECT_FLOAT_EQ(fallback->startAngle, 90.f);
    EXPECT_TRUE(o->isMoving);
    EXPECT_EQ(o->getPosition(), Vec2(200.f, 300.f));
    step(4, QUARTER);
    EXPECT_NEAR(o->getPositionX(), 300.f, 1e-3f);
    EXPECT_NEAR(o->getPositionY(), 300.f, 1e-3f);
    EXPECT_NEAR(o->getRotation(), 90.f, 1e-3f);
}

// A seeker with speed 0 keeps its homing step instead of taking the straight line used by a flying
// one. Without a sector it keeps its 45 degrees; with one it turns back to 0, not to the sector's
// middle at -20.
TEST_F(PathObjectTest, HoveringAimerWithNothingInReachKeepsItsPlace) {
    struct Case {
        bool sector;
        float rotation;
    };
    const Case cases[] = {{false, 45.f}, {true, 0.f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sector);
        FakeFinder finder;  // nothing to find
        kavro::TargetFinder::setCurrent(&finder);
        TargetMoveData* m = homing(0.f, 90.f);
        if (c.sector) {
            m->fromRotation = -70.f;
            m->toRotation = 30.f;
        }
        PathObject* o = spawn({m}, {50.f, 60.f}, 45.f);
        step(3, QUARTER);
        EXPECT_EQ(o->currentStep, m);
        EXPECT_EQ(o->moveDatas.size(), 1u);
        EXPECT_EQ(o->getPosition(), Vec2(50.f, 60.f));
        EXPECT_NEAR(o->getRotation(), c.rotation, 1e-3f);
        // Each of the three frames searches in vain and asks for the marks to be cleared once.
        EXPECT_EQ(finder.clears, 3);
        o->removeFromParent();
        kavro::TargetFinder::setCurrent(nullptr);
    }
}

// --- curves ---------------------------------------------------------------------------

TEST_F(PathObjectTest, BezierStepsPassTheirMidpointAndEndOnTheEndPoint) {
    struct Case {
        int kind;
        Vec2 a, b, end;  // control points and end point
        Vec2 mid;
        float firstHeading;
    };
    // The first heading points from the start to the position after one frame, not along the
    // curve's tangent: the quadratic curve is at (50, 37.5) after a quarter, which is 53.13
    // degrees clockwise from up.
    const Case cases[] = {
        {MoveData::BEZIER_QUAD, {100.f, 100.f}, {200.f, 0.f}, {200.f, 0.f}, {100.f, 50.f}, 53.1301f},
        {MoveData::BEZIER_CUBIC, {0.f, 100.f}, {100.f, 100.f}, {100.f, 0.f}, {50.f, 75.f}, 15.5241f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        LinearMoveData* m = LinearMoveData::create();
        m->kind = c.kind;
        m->duration = 1.f;
        // For curves endPos holds the first control point, not the end of the path.
        m->endPos = c.a;
        m->dir = c.b;
        m->curveEnd = c.end;
        PathObject* o = spawn({m, stand(100.f)});
        step(1, QUARTER);
        EXPECT_NEAR(o->getRotation(), c.firstHeading, 1e-2f);
        step(1, QUARTER);
        EXPECT_NEAR(o->getPositionX(), c.mid.x, 1e-3f);
        EXPECT_NEAR(o->getPositionY(), c.mid.y, 1e-3f);
        step(2, QUARTER);
        EXPECT_EQ(o->getPosition(), c.end);
        EXPECT_EQ(o->currentStep, nullptr);
        o->removeFromParent();
    }
}

// --- grow-in --------------------------------------------------------------------------

TEST_F(PathObjectTest, GrowInWaitsForItsDelayThenGrowsLinearly) {
    PathObject* o = spawn({stand(100.f)});
    o->scaleDelay = 0.5f;
    o->scaleDuration = 1.f;
    o->startScale = 0.5f;
    o->endScale = 1.f;
    o->setScale(0.8f);
    // The delay counts while its clock is not past 0.5 s: five frames of 1/8 s.
    struct Sample {
        int frame;
        float scale;
    };
    // Growth starts in frame 6 with 0.5 + 0.5 * 0.125 = 0.5625, reaches 0.75 in frame 9 and is
    // complete in frame 13. While the delay runs, the object keeps its 0.8 and startScale is not
    // applied yet.
    const Sample samples[] = {{1, 0.8f}, {5, 0.8f}, {6, 0.5625f}, {9, 0.75f}, {13, 1.f}, {20, 1.f}};
    int frame = 0;
    for (const Sample& s : samples) {
        // Steps only the frames since the last sample, so the samples have to be in rising order.
        step(s.frame - frame, EIGHTH);
        frame = s.frame;
        EXPECT_NEAR(o->getScale(), s.scale, 1e-4f) << "frame " << s.frame;
    }
}

TEST_F(PathObjectTest, GrowInNeedsAStartScaleAndAnActiveObject) {
    struct Case {
        float startScale;
        bool active;
    };
    // A start scale of 0 means no grow-in, and an inactive object does not grow. Both stay at 1
    // for 2.5 s, well past the half second that growing would take.
    const Case cases[] = {{0.f, true}, {0.5f, false}};
    for (const Case& c : cases) {
        PathObject* o = spawn({stand(100.f)});
        o->startScale = c.startScale;
        o->endScale = 2.f;
        o->scaleDuration = 0.5f;
        o->active = c.active;
        step(20, EIGHTH);
        EXPECT_EQ(o->getScale(), 1.f);
        o->removeFromParent();
    }
}

}  // namespace
