/*
 * Checks the PathUtils movement templates from two sides. The first tests call a template on a new
 * PathObject and read the steps it left in moveDatas: kind, end points, angles and speed ramps.
 * The later ones step the world at 60 frames a second through fly() or stepUntil() and watch
 * position, rotation and currentStep, which shows how the steps join up. Headings are in degrees,
 * with 0 pointing to +y and 90 to +x. Flight tolerances are counted in frames of travel, since a
 * leg may end up to a frame off its exact length.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/world/MoveData.h"
#include "game/world/PathObject.h"
#include "game/world/PathUtils.h"
#include "support/WorldFixture.h"

namespace {

using engine::Vec2;
using kavro::LinearMoveData;
using kavro::MoveData;
using kavro::PathObject;
using kavro::PathUtils;
using kavro::RotMoveData;

constexpr float DT = 1.f / 60.f;

// Signed shortest turn from a to b in degrees, within (-180, 180]. std::fmod keeps the sign of its
// first argument, so a negative remainder is lifted by 360 before the upper half is folded back.
// From 10 to 350 gives 340, then -20; from 350 to 10 gives -340, then 20.
float angleDelta(float a, float b) {
    float d = std::fmod(b - a, 360.f);
    if (d < 0.f) d += 360.f;
    return d > 180.f ? d - 360.f : d;
}

void expectNear(const Vec2& actual, const Vec2& expected, float tolerance = 1e-3f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
}

class PathUtilsTest : public testing_support::WorldFixture {
protected:
    PathObject* spawn() { return add(PathObject::create()); }

    static LinearMoveData* lineAt(PathObject* o, size_t i) {
        // The kind is compared before the cast because static_cast would not notice a wrong step
        // type. at() throws when the template built too few steps.
        EXPECT_EQ(o->moveDatas.at(i)->kind, MoveData::LINE) << "step " << i;
        return static_cast<LinearMoveData*>(o->moveDatas.at(i));
    }
    static RotMoveData* turnAt(PathObject* o, size_t i) {
        EXPECT_EQ(o->moveDatas.at(i)->kind, MoveData::TURN) << "step " << i;
        return static_cast<RotMoveData*>(o->moveDatas.at(i));
    }

    // Runs until the follower stops; calls watch(obj) after every frame.
    template <typename F>
    int fly(PathObject* o, F watch, int maxFrames = 3000) {
        int frames = 0;
        while (o->isMoving) {
            // Stepping comes before watch, so the watcher also sees the frame on which the path
            // ended. That is why the watchers test currentStep for null before they read its kind.
            step(1, DT);
            watch(o);
            // 3000 frames are 50 seconds at DT. The cap turns an endless path into a failure
            // instead of a hung test run.
            if (++frames > maxFrames) {
                ADD_FAILURE() << "path did not end";
                break;
            }
        }
        return frames;
    }
};

struct Ramp {
    float speed, duration, startSpeed, endSpeed;
};

// Linear easing is expected of every step passed in, also of constant-speed ones, whose duration,
// startSpeed and endSpeed are all 0.
void expectRamp(const MoveData* m, const Ramp& r) {
    EXPECT_FLOAT_EQ(m->speed, r.speed);
    EXPECT_FLOAT_EQ(m->duration, r.duration);
    EXPECT_FLOAT_EQ(m->startSpeed, r.startSpeed);
    EXPECT_FLOAT_EQ(m->endSpeed, r.endSpeed);
    EXPECT_EQ(m->easing, MoveData::EASE_LINEAR);
}

// --- the steps each template builds -----------------------------------------------------

TEST_F(PathUtilsTest, StraightTemplatesMakeOneLineBetweenTwoPoints) {
    struct Case {
        Vec2 from;
        float r0, d0, speed;
        Vec2 to;
    };
    // The end point is the start plus the distance along the heading: 180 goes straight down, 2100
    // - 2400 = -300, and -45 goes up and to the left, where a length of 100 * sqrt(2) gives 100 on
    // each axis.
    const Case cases[] = {
        {{540.f, 2100.f}, 180.f, 2400.f, 300.f, {540.f, -300.f}},
        {{100.f, 100.f}, 90.f, 50.f, 10.f, {150.f, 100.f}},
        {{0.f, 0.f}, -45.f, 100.f * std::sqrt(2.f), 20.f, {-100.f, 100.f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.r0);
        PathObject* o = spawn();
        PathUtils::straight2(o, c.from, c.r0, c.d0, c.speed);
        ASSERT_EQ(o->moveDatas.size(), 1u);
        LinearMoveData* m = lineAt(o, 0);
        EXPECT_TRUE(m->hasStartPos);
        EXPECT_EQ(m->startPos, c.from);
        expectNear(m->endPos, c.to, 2e-3f);
        expectRamp(m, {c.speed, 0.f, 0.f, 0.f});
        EXPECT_TRUE(o->isMoving);
        o->removeFromParent();
    }
}

TEST_F(PathUtilsTest, SideDownBuildsEntryTurnAndExitWithOrWithoutEasing) {
    struct Case {
        bool useEasing;
        float r0, r1, r2, dur;
        Ramp entry;
        float turnSpeed;
        Ramp exit;
    };
    // With easing, the ramps are the plain speed of 400 times the factors: r0 for the start of the
    // entry, r1 for the turn and both ramp ends next to it, r2 for the end of the exit. The last
    // case gives 3 * 400 = 1200, 0.25 * 400 = 100 and 1.5 * 400 = 600. The speed field is then 1
    // and dur becomes the duration of both lines.
    const Case cases[] = {
        // Without easing every leg flies at the plain speed and the factors are ignored.
        {false, 3.f, 0.25f, 1.5f, 0.8f, {400.f, 0.f, 0.f, 0.f}, 400.f, {400.f, 0.f, 0.f, 0.f}},
        {true, 2.f, 0.5f, 2.f, 0.5f, {1.f, 0.5f, 800.f, 200.f}, 200.f, {1.f, 0.5f, 200.f, 800.f}},
        {true, 3.f, 0.25f, 1.5f, 0.8f, {1.f, 0.8f, 1200.f, 100.f}, 100.f, {1.f, 0.8f, 100.f, 600.f}},
    };
    const Vec2 p1(-100.f, 1500.f), p2(300.f, 1200.f);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.useEasing << " " << c.r0);
        PathObject* o = spawn();
        PathUtils::sideDown(o, p1, p2, 170.f, 400.f, 60.f, true, c.useEasing, c.r0, c.r1, c.r2, c.dur);
        ASSERT_EQ(o->moveDatas.size(), 3u);

        LinearMoveData* entry = lineAt(o, 0);
        EXPECT_TRUE(entry->hasStartPos);
        EXPECT_EQ(entry->startPos, p1);
        EXPECT_EQ(entry->endPos, p2);
        EXPECT_FALSE(entry->followHeading);
        expectRamp(entry, c.entry);

        RotMoveData* turn = turnAt(o, 1);
        EXPECT_FLOAT_EQ(turn->targetAngle, 170.f);
        EXPECT_FLOAT_EQ(turn->rotSpeed, 60.f);
        EXPECT_TRUE(turn->fixDir);
        // The turn has neither a start angle nor a start position of its own, so it carries on
        // from wherever the entry leg leaves the object.
        EXPECT_FLOAT_EQ(turn->startAngle, MoveData::CURRENT_ROTATION);
        EXPECT_FALSE(turn->hasStartPos);
        EXPECT_FLOAT_EQ(turn->speed, c.turnSpeed);
        EXPECT_FLOAT_EQ(turn->duration, 0.f);

        LinearMoveData* exit = lineAt(o, 2);
        EXPECT_TRUE(exit->followHeading);
        EXPECT_FALSE(exit->hasStartPos);
        EXPECT_FLOAT_EQ(exit->length, 1920.f);
        expectRamp(exit, c.exit);
        EXPECT_TRUE(o->isMoving);
        o->removeFromParent();
    }
}

// Here the entry is given as heading and length: 300 along 90 degrees moves x from 0 to 300 and
// leaves y at 1000. The turn gets that heading as its explicit start angle, where sideDown leaves
// CURRENT_ROTATION.
TEST_F(PathUtilsTest, SideDown2EntersAlongItsHeadingAndTurnsFromIt) {
    PathObject* o = spawn();
    PathUtils::sideDown2(o, {0.f, 1000.f}, 90.f, 300.f, 180.f, 400.f, 60.f, false, false);
    ASSERT_EQ(o->moveDatas.size(), 3u);
    expectNear(lineAt(o, 0)->endPos, {300.f, 1000.f});
    EXPECT_FLOAT_EQ(turnAt(o, 1)->startAngle, 90.f);
    EXPECT_FALSE(turnAt(o, 1)->fixDir);
}

TEST_F(PathUtilsTest, TopCurveBuildsFiveConstantSpeedSteps) {
    struct Case {
        bool fromHeading;
        Vec2 entryEnd;
    };
    // Both forms must build the same five steps. topCurve takes the entry's end point as given,
    // while topCurve2 works it out: 500 along heading 180 from (500, 2000) is (500, 1500).
    const Case cases[] = {{false, {700.f, 1400.f}}, {true, {500.f, 1500.f}}};
    const Vec2 p1(500.f, 2000.f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fromHeading);
        PathObject* o = spawn();
        if (c.fromHeading) {
            PathUtils::topCurve2(o, p1, 180.f, 500.f, 90.f, 270.f, 250.f, 300.f, 45.f);
        } else {
            PathUtils::topCurve(o, p1, c.entryEnd, 90.f, 270.f, 250.f, 300.f, 45.f);
        }
        ASSERT_EQ(o->moveDatas.size(), 5u);
        LinearMoveData* entry = lineAt(o, 0);
        EXPECT_TRUE(entry->hasStartPos);
        EXPECT_EQ(entry->startPos, p1);
        expectNear(entry->endPos, c.entryEnd);
        EXPECT_FLOAT_EQ(turnAt(o, 1)->targetAngle, 90.f);
        EXPECT_TRUE(lineAt(o, 2)->followHeading);
        EXPECT_FLOAT_EQ(lineAt(o, 2)->length, 250.f);
        EXPECT_FLOAT_EQ(turnAt(o, 3)->targetAngle, 270.f);
        EXPECT_TRUE(lineAt(o, 4)->followHeading);
        EXPECT_FLOAT_EQ(lineAt(o, 4)->length, 1920.f);
        for (MoveData* m : o->moveDatas) expectRamp(m, {300.f, 0.f, 0.f, 0.f});
        for (size_t i : {1u, 3u}) {
            EXPECT_FLOAT_EQ(turnAt(o, i)->rotSpeed, 45.f);
            EXPECT_FALSE(turnAt(o, i)->fixDir);
            EXPECT_FLOAT_EQ(turnAt(o, i)->startAngle, MoveData::CURRENT_ROTATION);
        }
        o->removeFromParent();
    }
}

TEST_F(PathUtilsTest, ANewTemplateReplacesTheOldPath) {
    PathObject* o = spawn();
    PathUtils::topCurve(o, {0.f, 0.f}, {0.f, 100.f}, 90.f, 180.f, 10.f, 100.f, 90.f);
    // Half a second at speed 100 covers 50 of the 100 units of the first leg, so the old path is
    // still under way when the new one is set.
    step(30, DT);
    PathUtils::straight(o, {10.f, 10.f}, {10.f, 500.f}, 60.f);
    EXPECT_EQ(o->moveDatas.size(), 1u);
    step(1, DT);
    // One frame at speed 60 is 1 unit, counted from the new path's own start point and not from
    // where the old path had got to.
    expectNear(o->getPosition(), {10.f, 11.f});
}

// --- flights --------------------------------------------------------------------------

TEST_F(PathUtilsTest, SideDownWithTheEntryHeadingFliesStraightThrough) {
    PathObject* o = spawn();
    PathUtils::sideDown(o, {540.f, 2000.f}, {540.f, 1500.f}, 180.f, 600.f, 90.f, false, false);
    int turnFrames = 0;
    fly(o, [&](PathObject* p) {
        EXPECT_NEAR(p->getPositionX(), 540.f, 1e-2f);
        if (p->currentStep && p->currentStep->kind == MoveData::TURN) ++turnFrames;
    });
    EXPECT_LE(turnFrames, 1);  // a turn of 0 degrees ends at once
    EXPECT_NEAR(o->getRotation(), 180.f, 1e-3f);
    // Entry of 500 and exit of one screen height, each up to a frame long.
    EXPECT_NEAR(o->getPositionY(), 1500.f - 1920.f, 2.f * 600.f * DT + 1e-2f);
}

TEST_F(PathUtilsTest, FixDirPicksTheLongOrTheShortWayRound) {
    struct Case {
        bool fixDir;
        float sign, turned;
    };
    // From 10 to 350 degrees the angle can rise by 340 or fall by 20. With fixDir it has to rise
    // here, without it the short way is taken.
    const Case cases[] = {{true, 1.f, 340.f}, {false, -1.f, 20.f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixDir);
        PathObject* o = spawn();
        PathUtils::sideDown2(o, {100.f, 1800.f}, 10.f, 100.f, 350.f, 300.f, 100.f, c.fixDir, false);
        float last = 10.f, total = 0.f;
        bool turning = false;
        fly(o, [&](PathObject* p) {
            bool inTurn = p->currentStep && p->currentStep->kind == MoveData::TURN;
            // The frame after the last turning one counts too, because the turn can finish in the
            // same frame that moves on to the next step. At 100 degrees a second a frame turns
            // under 2 degrees, so angleDelta cannot mistake the direction.
            if (inTurn || turning) {
                float d = angleDelta(last, p->pathRotation);
                EXPECT_TRUE(d == 0.f || (d > 0.f) == (c.sign > 0.f)) << "turned " << d;
                total += std::fabs(d);
            }
            turning = inTurn;
            last = p->pathRotation;
        });
        EXPECT_NEAR(total, c.turned, 100.f * DT + 1e-2f);
        o->removeFromParent();
    }
}

TEST_F(PathUtilsTest, NoEntryLegStartsTheTurnAtTheFirstPoint) {
    const Vec2 p1(300.f, 1700.f);
    for (bool topCurve : {false, true}) {
        SCOPED_TRACE(topCurve);
        PathObject* o = spawn();
        // The turn of topCurve2 starts from the current rotation, so the object is put on the
        // entry heading by hand.
        o->setRotation(180.f);
        if (topCurve) {
            PathUtils::topCurve2(o, p1, 180.f, 0.f, 90.f, 180.f, 100.f, 300.f, 90.f);
        } else {
            PathUtils::sideDown2(o, p1, 180.f, 0.f, 90.f, 300.f, 90.f, false, false);
        }
        int frames = stepUntil([&] { return o->currentStep && o->currentStep->kind == MoveData::TURN; }, 10, DT);
        EXPECT_EQ(frames, 2);  // the empty entry takes one frame
        expectNear(o->startPoint, p1);
        o->removeFromParent();
    }
}

TEST_F(PathUtilsTest, NoMiddleLegMakesTheTwoTurnsFollowEachOther) {
    PathObject* o = spawn();
    PathUtils::topCurve(o, {100.f, 1800.f}, {100.f, 1500.f}, 90.f, 0.f, 0.f, 300.f, 180.f);
    Vec2 firstTurnEnd, secondTurnStart;
    int turnsSeen = 0;
    bool inTurn = false;
    fly(o, [&](PathObject* p) {
        bool nowTurn = p->currentStep && p->currentStep->kind == MoveData::TURN;
        // The && chain raises turnsSeen only on the frame that enters a turn. The empty middle leg
        // must show up for at least one frame between the turns, or the second turn would not be
        // counted.
        if (nowTurn && !inTurn && ++turnsSeen == 2) secondTurnStart = p->startPoint;
        if (!nowTurn && inTurn && turnsSeen == 1) firstTurnEnd = p->getPosition();
        inTurn = nowTurn;
    });
    EXPECT_EQ(turnsSeen, 2);
    // Between the two turns the object may travel one frame at most: 300 / 60 = 5 units.
    EXPECT_LE(firstTurnEnd.distance(secondTurnStart), 300.f * DT + 1e-2f);
}

}  // namespace
