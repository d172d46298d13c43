/*
 * Checks how AngleObject turns heading changes into a bank and the bank into a sprite frame. Each
 * updateAngle call compares the heading with the last one, moves targetRoll by the difference, and
 * lets roll trail behind it; updateTexture then picks the frame from roll. Because the first call
 * only records the heading, tests spend one update before they turn the body. The remaining tests
 * cover the companion that moves the body along a path, the roll on death, the pool reset, and the
 * real sprite sheets.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteFrameCache.h"
#include "game/app/GameUtils.h"
#include "game/world/AngleObject.h"
#include "game/world/MoveData.h"
#include "support/WorldFixture.h"
#include "unit/game/world/TestFrames.h"

namespace {

using engine::Vec2;
using kavro::AngleObject;
using kavro::GameObject;

constexpr float DT = 1.f / 60.f;

// A turret that remembers what its carrier told it.
class RecordingTurret : public kavro::HpObject, public kavro::RollFollower {
public:
    // Hands back an autoreleased object, so the caller owns no reference and has to attach it to a
    // parent for it to live on.
    static RecordingTurret* create() {
        auto* t = new RecordingTurret();
        t->init();
        t->autorelease();
        return t;
    }
    // Keeps only the latest limit, while setAng below appends every value, so a test can count the
    // calls as well as read them.
    void setMaxAngle(float m) override { maxAngle = m; }
    void setAng(float a) override { angles.push_back(a); }

    float maxAngle = 0.f;
    std::vector<float> angles;
};

class AngleObjectTest : public testing_support::WorldFixture {
protected:
    // Makes a new body on each call, so a loop over cases starts each one with no recorded heading
    // and no bank left from the case before.
    AngleObject* body(Vec2 pos = {500.f, 500.f}) {
        AngleObject* o = AngleObject::create();
        addObject(o);
        o->setPosition(pos);
        return o;
    }
    // Frames test/jet/frame_0 .. frame_58, 40 x 80.
    void addJetFrames() { frames_.addSequence("test/jet/frame_", 59, 40, 80); }
    // Looks the frame up by name in the shared cache, so tests compare frame pointers, not
    // pictures. addJetFrames must have run first.
    static engine::SpriteFrame* frame(int k) {
        return engine::SpriteFrameCache::getInstance().getSpriteFrameByName("test/jet/frame_" + std::to_string(k) +
                                                                            ".png");
    }

    testing_support::TestFrames frames_;
};

// --- banking from heading changes ---------------------------------------------------------

TEST_F(AngleObjectTest, ClockwiseTurnBuildsTheBankToItsLimitAndRollFollowsAtItsRate) {
    // maxRoll is left at its default here, which is where the limit of 29 comes from.
    AngleObject* o = body();
    o->updateAngle(DT);  // the first frame only records the heading
    EXPECT_FLOAT_EQ(o->targetRoll, 0.f);
    // Each pass turns 5 degrees further and adds 5 to the target. The sixth would make 30 and is
    // cut to 29, where the target stays while the turn goes on.
    const float expectTarget[] = {5.f, 10.f, 15.f, 20.f, 25.f, 29.f, 29.f, 29.f};
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        o->setRotation(5.f * static_cast<float>(i + 1));
        o->updateAngle(DT);
        // The target is far ahead of the roll all the way: after eight updates the roll is only 8
        // x 29/60, about 3.9 degrees, so it is still moving at its full rate.
        EXPECT_FLOAT_EQ(o->targetRoll, expectTarget[i]);
        // The shown roll trails at 29 degrees per second.
        EXPECT_NEAR(o->roll, 29.f * DT * static_cast<float>(i + 1), 1e-4f);
    }
}

// The difference between headings is brought into half a turn either way before it is used. For
// 730 to 20 the plain difference is -710, and adding two full turns leaves 10.
TEST_F(AngleObjectTest, HeadingChangeTakesTheShortWayRound) {
    struct Case {
        float from, to, target;
    };
    // clang-format off
    const Case cases[] = {
        {350.f, 10.f, 20.f},   // clockwise across north
        {10.f, 350.f, -20.f},  // counter-clockwise across north
        {-10.f, 10.f, 20.f},   // a negative heading is taken as its positive twin
        {90.f, 45.f, -45.f},
        {0.f, 180.f, 180.f},   // exactly half a turn counts as it comes
        {30.f, 30.f, 0.f},
        {730.f, 20.f, 10.f},   // two turns on: still the short way
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
        AngleObject* o = body();
        // With the default limit of 29, the turns of 45 and 180 degrees would be cut and the test
        // could not see them.
        o->maxRoll = 1000.f;  // see the raw amount
        o->setRotation(c.from);
        // Records the starting heading, so that the second update measures exactly the turn from
        // c.from to c.to.
        o->updateAngle(DT);
        o->setRotation(c.to);
        o->updateAngle(DT);
        EXPECT_NEAR(o->targetRoll, c.target, 1e-3f);
        // The new heading becomes the base for the next update; otherwise the same turn would be
        // added again.
        EXPECT_FLOAT_EQ(o->lastRotation, c.to);
    }
}

TEST_F(AngleObjectTest, BankLevelsOutByTenPercentAFrameOnceTheTurnStops) {
    AngleObject* o = body();
    // Both values are set by hand, so the roll starts level with its target and the recording
    // update changes neither: the decay is counted from a full 20.
    o->targetRoll = 20.f;
    o->roll = 20.f;
    o->updateAngle(DT);  // records the heading
    float expected = 20.f;
    for (int i = 0; i < 60; ++i) {
        // The heading stays put, so each update keeps nine tenths of the target: 20, 18, 16.2 and
        // so on, down to about 0.04 after sixty. The roll falls in a straight line and meets that
        // curve after about 41 updates.
        o->updateAngle(DT);
        expected *= 0.9f;
        ASSERT_NEAR(o->targetRoll, expected, 1e-4f);
    }
    // The shown roll, trailing at 29 degrees per second, has caught up by now.
    EXPECT_FLOAT_EQ(o->roll, o->targetRoll);
    // What is left of the bank rounds to zero, so the level frame is shown although the target
    // never quite reaches 0.
    EXPECT_EQ(AngleObject::frameNumberFor(o->roll, false), 0);
}

TEST_F(AngleObjectTest, TurretsLearnTheBankLimitAndEveryNewRoll) {
    AngleObject* o = body();
    // Set before the turret is attached, because addComponent is the moment the turret is told the
    // limit.
    o->maxRoll = 25.f;
    auto* t = RecordingTurret::create();
    o->addComponent(t);
    EXPECT_FLOAT_EQ(t->maxAngle, 25.f);
    o->updateAngle(DT);
    o->setRotation(10.f);
    o->updateAngle(DT);
    o->updateAngle(DT);
    // Three updates give two angles. The last one reports although the heading did not change,
    // since the roll is still moving.
    ASSERT_EQ(t->angles.size(), 2u);  // not on the recording frame
    EXPECT_FLOAT_EQ(t->angles[1], o->roll);
}

// --- the frame rule ------------------------------------------------------------------------

TEST_F(AngleObjectTest, FrameRulePicksOneFramePerDegreeAndMirrorsOrOffsetsLeftBanks) {
    addJetFrames();
    struct Case {
        float roll;
        bool separate;
        int frame;
        bool mirrored;
    };
    // The size of the roll is rounded to the nearest degree, so 12.4 gives frame 12 and 12.5 gives
    // 13. Separate left banks add 29: -12.4 gives 12 + 29 = 41 and -29 gives 58. A roll of -0.4
    // rounds to 0 and gets no offset, but without separate frames it is still mirrored.
    const Case cases[] = {
        {0.f, false, 0, false},   {12.4f, false, 12, false}, {12.5f, false, 13, false}, {-12.4f, false, 12, true},
        {-0.4f, false, 0, true},  {29.f, false, 29, false},  {-12.4f, true, 41, false}, {-1.f, true, 30, false},
        {-29.f, true, 58, false}, {7.6f, true, 8, false},    {-0.4f, true, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.roll << (c.separate ? " separate" : " mirrored"));
        AngleObject* o = body();
        o->separateLeftFrames = c.separate;
        kcom::KRect whole(0.f, 0.f, 1.f, 1.f);
        o->initTexture("test/jet/frame_", 0, 160.f, whole, ".png");
        // The roll is written directly and updateTexture called by hand, so no time passes and
        // nothing trails or decays.
        o->roll = c.roll;
        o->updateTexture();
        EXPECT_EQ(o->getSprite()->getSpriteFrame(), frame(c.frame));
        EXPECT_EQ(o->getSprite()->getScaleX() < 0.f, c.mirrored);
        // Mirroring only flips the sign of the horizontal scale; its size has to stay 1 or the
        // picture would be stretched.
        EXPECT_FLOAT_EQ(std::fabs(o->getSprite()->getScaleX()), 1.f);
        // Banking back to the right un-mirrors it.
        o->roll = 3.f;
        o->updateTexture();
        EXPECT_GT(o->getSprite()->getScaleX(), 0.f);
    }
}

TEST_F(AngleObjectTest, TextureStartsAtFrameZeroWithTheHitRectangleMeasuredFromTheCorner) {
    addJetFrames();
    AngleObject* o = body();
    // Left, top or bottom edge, width and height as parts of the 40 x 80 frame, not pixels.
    kcom::KRect fraction(0.25f, 0.1f, 0.5f, 0.8f);
    o->initTexture("test/jet/frame_", 3, 160.f, fraction, ".png");
    // The type number 3 is stored but does not choose the frame; a body starts level.
    EXPECT_EQ(o->getSprite()->getSpriteFrame(), frame(0));
    EXPECT_EQ(o->textureType, 3);
    // The wanted height of 160 over the frame's 80 gives the scale of 2, and the content size
    // grows with it. The hit rectangle below stays in unscaled frame units: 0.5 x 40 = 20 wide and
    // 0.8 x 80 = 64 high.
    EXPECT_FLOAT_EQ(o->getBodyNode()->getScale(), 2.f);
    EXPECT_EQ(o->getContentSize(), engine::Size(80.f, 160.f));
    EXPECT_FLOAT_EQ(o->rect.x, -10.f);  // -(0.5 - 0.25) x 40
    EXPECT_FLOAT_EQ(o->rect.y, -32.f);  // -(0.5 - 0.1) x 80
    EXPECT_FLOAT_EQ(o->rect.width, 20.f);
    EXPECT_FLOAT_EQ(o->rect.height, 64.f);
    EXPECT_EQ(o->pointCollider, 0);
    EXPECT_FLOAT_EQ(o->explodeScale, 160.f);
}

TEST_F(AngleObjectTest, FramesFollowTheRollEveryFrame) {
    addJetFrames();
    AngleObject* o = body();
    kcom::KRect whole(0.f, 0.f, 1.f, 1.f);
    o->initTexture("test/jet/frame_", 0, 0.f, whole, ".png");
    o->targetRoll = -29.f;
    // Records the heading by hand, so the steps see no turn that would add to the bank.
    o->lastRotation = o->getRotation();
    step(15);  // the shown roll chases a bank that decays meanwhile
    // Fifteen steps can move the roll by at most 7.25 degrees, and the decaying target may turn it
    // back before that. The frame is therefore worked out from the roll itself, not from a fixed
    // number.
    int shown = AngleObject::frameNumberFor(o->roll, false);
    EXPECT_GT(shown, 0);
    EXPECT_LT(o->roll, 0.f);
    EXPECT_EQ(o->getSprite()->getSpriteFrame(), frame(shown));
    EXPECT_LT(o->getSprite()->getScaleX(), 0.f);
}

// --- companion ------------------------------------------------------------------------------

TEST_F(AngleObjectTest, CompanionDrivesPositionAndHeadingAndFiresThroughTheBody) {
    AngleObject* o = body({100.f, 100.f});
    engine::RefPtr<kavro::LinearMoveData> keep(kavro::LinearMoveData::create());  // outlives the reset below
    kavro::LinearMoveData* line = keep.get();
    line->hasStartPos = true;
    line->startPos = Vec2(200.f, 300.f);
    line->endPos = Vec2(800.f, 900.f);
    line->duration = 2.f;
    // The first flag makes the body take its heading from the companion as well as its position;
    // passing false further down clears followComboRot.
    o->setComboMoveDatas({line}, true, true);
    GameObject* leader = o->getComboLeader();
    ASSERT_NE(leader, nullptr);
    EXPECT_EQ(leader->taskOwner, o);
    EXPECT_EQ(leader->getParent(), nullptr);  // never in the scene
    step(1);                                  // the body records its heading before it moves
    o->startMoving();
    step(30);
    EXPECT_EQ(o->getPosition(), leader->pathPoint);
    EXPECT_EQ(o->pathPoint, leader->pathPoint);
    // Thirty steps are half a second of a two-second path, a quarter of its 600 units, so x is 200
    // + 150 = 350. The path rises as fast as it runs, hence the heading of 45.
    EXPECT_NEAR(o->getPosition().x, 200.f + 600.f * 0.5f * 30.f / 60.f, 1e-2f);
    EXPECT_NEAR(o->getRotation(), 45.f, 1e-3f);
    // Turning to face the path banked the body.
    EXPECT_GT(o->targetRoll, 0.f);

    // The same companion is kept, and still fires through the body, after a reset.
    o->reset();
    o->setComboMoveDatas({line}, false, true);
    EXPECT_EQ(o->getComboLeader(), leader);
    EXPECT_EQ(leader->taskOwner, o);
    EXPECT_FALSE(o->followComboRot);
}

TEST_F(AngleObjectTest, StoppingAndPausingReachTheCompanion) {
    AngleObject* o = body();
    auto* stand = kavro::MoveData::create();
    stand->kind = kavro::MoveData::STAND;
    // Long enough that the move cannot end by itself, so any change in isMoving comes from the
    // calls below.
    stand->duration = 100.f;
    o->setComboMoveDatas({stand}, false, false);
    // No step is run in this test: starting, pausing, resuming and stopping have to reach the
    // companion within the call itself.
    o->startMoving();
    EXPECT_TRUE(o->getComboLeader()->isMoving);
    o->pause();
    EXPECT_TRUE(o->getComboLeader()->isPaused());
    o->resume();
    EXPECT_FALSE(o->getComboLeader()->isPaused());
    o->stopMoving();
    EXPECT_FALSE(o->getComboLeader()->isMoving);
}

// --- death and reuse ------------------------------------------------------------------------

TEST_F(AngleObjectTest, DyingBodyBanksHardToOneSide) {
    addJetFrames();
    int left = 0, right = 0;
    for (long seed : {1L, 2L, 3L, 4L, 5L, 6L, 7L, 8L}) {
        // The side is drawn at random in destroy, so the seed goes in first. Eight fixed seeds
        // make the run repeatable and give both sides a chance to appear.
        srand48(seed);
        AngleObject* o = body();
        kcom::KRect whole(0.f, 0.f, 1.f, 1.f);
        o->initTexture("test/jet/frame_", 0, 0.f, whole, ".png");
        o->hasDestroyAnim = true;
        // One second of dying leaves the body in the scene for the thirty steps below, which cover
        // half of it.
        o->destroyDuration = 1.f;
        o->destroy();
        ASSERT_FLOAT_EQ(std::fabs(o->targetRoll), 29.f);
        (o->targetRoll > 0.f ? right : left) += 1;
        step(30);
        // The target must hold at 29 and not decay as in flight, or the roll could not reach 14.5
        // after half a second.
        EXPECT_NEAR(o->roll, std::copysign(29.f * 0.5f, o->targetRoll), 0.1f);
        // 14.5 lies right where rounding switches frames, so the expected frame is taken from the
        // actual roll.
        EXPECT_EQ(o->getSprite()->getSpriteFrame(), frame(AngleObject::frameNumberFor(o->roll, false)));
    }
    EXPECT_GT(left, 0);
    EXPECT_GT(right, 0);
}

TEST_F(AngleObjectTest, PoolResetLevelsTheBody) {
    AngleObject* o = body();
    o->roll = 12.f;
    o->targetRoll = 20.f;
    // Clears the shown roll along with its target, so a reused body does not start out banked, and
    // parks it at y = -1000.
    o->resetForInGamePool();
    EXPECT_FLOAT_EQ(o->roll, 0.f);
    EXPECT_FLOAT_EQ(o->targetRoll, 0.f);
    EXPECT_FLOAT_EQ(o->getPositionY(), -1000.f);
}

}  // namespace

namespace {

// Every bank from full left to full right finds its frame in the generated sets.
TEST_F(AngleObjectTest, EveryBankOfTheGeneratedSetsHasAFrame) {
    struct Case {
        const char* plist;
        const char* prefix;
        bool separate;
    };
    // clang-format off
    const Case cases[] = {
        {"aircrafts_2.plist", "aircrafts/F16/frame_", false},  // 30 frames, left banks mirrored
        {"aircrafts_4.plist", "aircrafts/F35/frame_", true},   // 59 frames
        {"aircrafts_7.plist", "aircrafts/heli_1/frame_", true},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.prefix);
        std::string error;
        // Stops the test with the loader's message if the sheet cannot be read, since no later
        // check would mean anything.
        ASSERT_TRUE(engine::SpriteFrameCache::getInstance().addSpriteFramesWithFile(c.plist, &error)) << error;
        AngleObject* o = body();
        o->separateLeftFrames = c.separate;
        kcom::KRect whole(0.f, 0.f, 1.f, 1.f);
        o->initTexture(c.prefix, 0, 120.f, whole, ".png");
        // These 59 whole degrees reach all 59 frames of a separate set, but only 0 to 29 of a
        // mirrored one, where -12 and 12 share frame 12.
        for (int r = -29; r <= 29; ++r) {
            o->roll = static_cast<float>(r);
            o->updateTexture();
            const std::string name =
                c.prefix + std::to_string(AngleObject::frameNumberFor(o->roll, c.separate)) + ".png";
            // Checked before the comparison, so that a gap in a set is reported by the name of the
            // frame it lacks.
            ASSERT_TRUE(engine::SpriteFrameCache::getInstance().hasSpriteFrame(name)) << name;
            EXPECT_EQ(o->getSprite()->getSpriteFrame(),
                      engine::SpriteFrameCache::getInstance().getSpriteFrameByName(name));
        }
        engine::SpriteFrameCache::getInstance().removeSpriteFramesFromFile(c.plist);
    }
}

}  // namespace
