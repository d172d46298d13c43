/*
 * Checks the helicopter boss, whose behaviour is a repeating cycle of steps: a sideways move that
 * may be armed with side guns or missiles, an optional stand, an optional hover that aims the nose
 * gun, and a rest. createNewMove draws random numbers and writes the cycle into the boss's step
 * list, and readCycle sorts that list back into named parts for the tests. The first group calls
 * createNewMove directly on a boss whose movement band is set by hand. The second runs the boss in
 * a scene with a player plane, where the end of the entry path sets the band and starts the cycle.
 * Tests that depend on the draws seed srand48 first, which makes them repeatable.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/render/SpriteFrameCache.h"
#include "game/app/GameUtils.h"
#include "game/app/GlobalVals.h"
#include "game/combat/Character.h"
#include "game/combat/GameComponent.h"
#include "game/combat/HeliBoss.h"
#include "game/combat/KBulletInfo.h"
#include "game/combat/Missile.h"
#include "game/map/K3DSprite.h"
#include "game/stage/InGameObjectType.h"
#include "game/stage/ObjectCatalogue.h"
#include "game/world/GameLayers.h"
#include "game/world/GameScene.h"
#include "game/world/KGameTask.h"
#include "game/world/MoveData.h"
#include "support/WorldFixture.h"

namespace {

using engine::Vec2;
using kavro::GameComponent;
using kavro::GameObject;
using kavro::HeliBoss;
using kavro::KBulletInfo;
using kavro::KCreateBulletTask;
using kavro::LinearMoveData;
using kavro::MoveData;
using kavro::TargetMoveData;

// The expected speeds, distances and bands below are written as shares of this width and height.
constexpr float W = 1080.f;
constexpr float H = 1920.f;
constexpr float DT = 1.f / 60.f;

// A band 680 wide and 100 high near the top; a move must cover 270 sideways.
const kcom::KRect BAND(200.f, 1500.f, 680.f, 100.f);

// Gives null for a missing step, for a step without a task and for a task of another type, so
// callers need a single null check.
const KCreateBulletTask* bulletTask(const MoveData* step) {
    return step ? dynamic_cast<const KCreateBulletTask*>(step->task.get()) : nullptr;
}

// What one attack cycle is made of, read back from the boss's step list.
struct Cycle {
    // These pointers are borrowed from the boss's step list, so a Cycle has to be read again after
    // each createNewMove.
    const LinearMoveData* move = nullptr;
    const MoveData* afterMove = nullptr;  // the stand after the move, when there is one
    const TargetMoveData* aim = nullptr;
    const MoveData* rest = nullptr;
    bool sideGuns = false;
    bool salvo = false;
};

// Relies on the order of the list: the move is first and the rest is last. With an empty list all
// pointers stay null and both flags false.
Cycle readCycle(const HeliBoss* boss) {
    Cycle c;
    const std::vector<MoveData*>& steps = boss->moveDatas;
    if (steps.empty()) return c;
    c.move = dynamic_cast<const LinearMoveData*>(steps.front());
    c.rest = steps.back();
    // Stops before the last step, so the rest is never taken for a stand after the move. With just
    // a move and a rest the loop does not run, and afterMove stays null.
    for (size_t i = 1; i + 1 < steps.size(); ++i) {
        // The hover is recognised by its kind because its index shifts: it is 2 when a stand
        // follows the move and 1 when none does.
        if (steps[i]->kind == MoveData::HOMING)
            c.aim = static_cast<const TargetMoveData*>(steps[i]);
        else if (i == 1)
            c.afterMove = steps[i];
    }
    // Both armed moves carry two records, so the first turret index tells them apart: the side
    // guns are 1 and 2, the missile pods 3 and 4.
    if (const KCreateBulletTask* t = bulletTask(c.move)) {
        c.sideGuns = t->bulletInfos.size() == 2 && t->bulletInfos[0].componentIndex == 1;
        c.salvo = t->bulletInfos.size() == 2 && t->bulletInfos[0].componentIndex == 3;
    }
    return c;
}

// --- the cycle as built (no stage needed) ------------------------------------------------------

class HeliBossTest : public testing_support::WorldFixture {
protected:
    // Setting the band and its ready flag by hand stands in for the entry path, so createNewMove
    // can be called at once.
    HeliBoss* boss(Vec2 at = {540.f, 1550.f}) {
        HeliBoss* b = HeliBoss::create();
        b->team = GameObject::TEAM_ENEMY;
        add(b);
        b->setPosition(at);
        b->moveArea = BAND;
        b->areaReady = true;
        return b;
    }
};

TEST_F(HeliBossTest, StartsWithItsGunBulletAndMoveSettings) {
    HeliBoss* b = boss();
    const KBulletInfo& g = b->bulletInfo;
    EXPECT_EQ(g.bulletKind, KBulletInfo::LINEAR_BULLET);
    EXPECT_FLOAT_EQ(g.damage, 4.f);
    EXPECT_FLOAT_EQ(g.firstDelay, 0.f);
    EXPECT_FLOAT_EQ(g.fireInterval, 0.05f);
    EXPECT_FLOAT_EQ(g.speed, 1.4f * H);
    EXPECT_EQ(g.texture, "bullets/bullet_2");
    EXPECT_FLOAT_EQ(g.size, 125.f);
    EXPECT_EQ(g.burstSize, 0);
    // The record itself holds no budget; each attack works out its own shot count when the cycle
    // is built.
    EXPECT_EQ(g.shotCount, 0);
    EXPECT_FLOAT_EQ(b->moveSpeed, 0.1f * H);
    EXPECT_FLOAT_EQ(b->minMoveX, 0.25f * W);
    EXPECT_FLOAT_EQ(b->gunChance, 0.5f);
    EXPECT_FLOAT_EQ(b->missileChance, 0.2f);
    EXPECT_TRUE(b->missileAttacks);
}

TEST_F(HeliBossTest, BandEdgesForceAMoveOfAtLeastAQuarterScreenAcross) {
    // The band runs from 200 to 880. From 680 a move of 270 to the right would end at 950,
    // outside, so the boss must go left; from 400 a move to the left would end at 130, so it must
    // go right.
    struct Case {
        const char* name;
        float x;
        int side;  // -1 must go left, +1 must go right
    };
    // clang-format off
    const Case cases[] = {
        {"right edge",         BAND.x + BAND.width,         -1},
        {"near the right edge", BAND.x + BAND.width - 200.f, -1},
        {"left edge",          BAND.x,                      +1},
        {"near the left edge", BAND.x + 200.f,              +1},
    };
    // clang-format on
    for (const Case& c : cases) {
        // The side is forced by the geometry, so the result has to hold whatever the draws are;
        // several seeds vary them.
        for (long seed = 1; seed <= 25; ++seed) {
            SCOPED_TRACE(testing::Message() << c.name << ", seed " << seed);
            srand48(seed);
            HeliBoss* b = boss({c.x, 1550.f});
            b->createNewMove();
            const Cycle cycle = readCycle(b);
            ASSERT_NE(cycle.move, nullptr);
            // Multiplying by the side makes a move in the required direction positive, so one
            // comparison checks both direction and length.
            const float moved = (cycle.move->endPos.x - c.x) * static_cast<float>(c.side);
            EXPECT_GE(moved, 0.25f * W - 1e-3f);
            EXPECT_GE(cycle.move->endPos.x, BAND.x - 1e-3f);
            EXPECT_LE(cycle.move->endPos.x, BAND.x + BAND.width + 1e-3f);
            EXPECT_GE(cycle.move->endPos.y, BAND.y);
            EXPECT_LE(cycle.move->endPos.y, BAND.y + BAND.height);
            b->removeFromParent();
        }
    }
}

TEST_F(HeliBossTest, MoveIsATimedEasedLineFromWhereTheBossIs) {
    srand48(3);
    HeliBoss* b = boss({540.f, 1520.f});
    b->createNewMove();
    const Cycle c = readCycle(b);
    ASSERT_NE(c.move, nullptr);
    EXPECT_EQ(c.move->kind, MoveData::LINE);
    // A speed of 0 goes with a step that is timed by its duration, worked out as distance over
    // moveSpeed: 192 units would take one second.
    EXPECT_FLOAT_EQ(c.move->speed, 0.f);
    EXPECT_TRUE(c.move->hasStartPos);
    EXPECT_FLOAT_EQ(c.move->startPos.x, 540.f);
    EXPECT_FLOAT_EQ(c.move->startPos.y, 1520.f);
    EXPECT_EQ(c.move->easing, MoveData::EASE_IN_OUT_CUBIC);
    const Vec2 d = c.move->endPos - Vec2(540.f, 1520.f);
    EXPECT_NEAR(c.move->duration, std::sqrt(d.x * d.x + d.y * d.y) / (0.1f * H), 1e-5f);
    EXPECT_TRUE(b->isMoving);
    EXPECT_EQ(b->moveStep, c.move);
}

// The draws come in a fixed order, so a seeded run always builds the same cycle.
TEST_F(HeliBossTest, DrawsItsRandomNumbersInAFixedOrder) {
    int gunMoves = 0, salvos = 0, quietMoves = 0, withoutAim = 0;
    for (long seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE(seed);
        // The same seed is set twice: first to read the draws ahead, then to let the boss consume
        // the identical sequence.
        srand48(seed);
        // Eight is the longest run: three draws for the target, then one each for guns, salvo,
        // stand, hover and rest. The other branches use seven.
        float u[8];
        for (float& v : u) v = kavro::GameUtils::random();
        srand48(seed);
        HeliBoss* b = boss({540.f, 1550.f});
        b->createNewMove();
        const Cycle c = readCycle(b);
        ASSERT_NE(c.move, nullptr);

        // Room on both sides: the first draw picks the side, the second the distance, the third the height.
        const float d = 270.f;
        // From 540 both sides leave 70 units beyond the minimum of 270. A second draw of 0.5 gives
        // 540 + 270 + 35 = 845 to the right or 540 - 270 - 35 = 235 to the left.
        const float x = u[0] > 0.5f ? 540.f + d + u[1] * (880.f - 540.f - d) : 540.f - d - u[1] * (540.f - d - 200.f);
        EXPECT_FLOAT_EQ(c.move->endPos.x, x);
        EXPECT_FLOAT_EQ(c.move->endPos.y, BAND.y + u[2] * BAND.height);

        // Advances only with the draws of the branch taken, so one draw too many or too few in the
        // boss shifts the later comparisons.
        int next = 3;
        const bool gun = u[next++] > 0.5f;
        EXPECT_EQ(c.sideGuns, gun);
        if (gun) {
            ++gunMoves;
            ASSERT_NE(c.afterMove, nullptr);
            EXPECT_FLOAT_EQ(c.afterMove->duration, u[next++]);
        } else {
            // The salvo is drawn only when the guns were not chosen; 0.2 is the boss's starting
            // missileChance.
            const bool salvo = u[next++] > 0.2f;
            EXPECT_EQ(c.salvo, salvo);
            ++(salvo ? salvos : quietMoves);
            if (salvo) {
                ASSERT_NE(c.afterMove, nullptr);
                EXPECT_FLOAT_EQ(c.afterMove->duration, 0.5f + 0.5f * u[next++]);
            }
        }
        // The hover is left out when the draw is 0.1 or less, about one cycle in ten.
        EXPECT_EQ(c.aim != nullptr, u[next++] > 0.1f);
        if (!c.aim) ++withoutAim;
        EXPECT_FLOAT_EQ(c.rest->duration, 1.f + 0.5f * u[next++]);
        EXPECT_EQ(c.rest->kind, MoveData::STAND);
        b->removeFromParent();
    }
    // The seeds walk every branch of the cycle.
    EXPECT_GT(gunMoves, 0);
    EXPECT_GT(salvos, 0);
    EXPECT_GT(quietMoves, 0);
    EXPECT_GT(withoutAim, 0);
}

TEST_F(HeliBossTest, GunMoveShotCountFollowsTheBurstSettings) {
    // Without bursts the count is half the whole shots per second times the duration, cut to a
    // whole number: 3 / 2 x 3 = 4.5 gives 4. With bursts it uses the average rate: 10 / (0.3 + 10
    // x 0.05) = 12.5 a second, and over 1.7 s that is 21.25, so 21.
    struct Case {
        int burstSize;
        float burstPause;
        float fireInterval;
        float duration;
        int shots;
    };
    // clang-format off
    const Case cases[] = {
        {0,  0.f,  0.05f, 2.f,   20},  // no bursts: 10 a second of move (the first half, at 20 a second)
        {0,  0.f,  0.05f, 1.37f, 13},
        {0,  0.f,  0.1f,  3.f,   15},
        {0,  0.f,  0.3f,  3.f,   4},   // a whole number of shots per second: 3
        {5,  1.f,  0.05f, 2.6f,  10},  // bursts: whole cycles of burst and pause, in shots
        {10, 0.3f, 0.05f, 1.7f,  21},
        {5,  1.f,  0.05f, 0.f,   0},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "burst " << c.burstSize << ", interval " << c.fireInterval << ", "
                                        << c.duration << " s");
        KBulletInfo info;
        info.burstSize = c.burstSize;
        info.burstPause = c.burstPause;
        info.fireInterval = c.fireInterval;
        EXPECT_EQ(HeliBoss::gunMoveShotCount(info, c.duration), c.shots);
    }
}

TEST_F(HeliBossTest, GunMoveArmsBothSideGunsForTheMove) {
    struct Case {
        int burstSize;
        float burstPause;
    };
    for (const Case& k : {Case{0, 0.f}, Case{5, 1.f}}) {
        SCOPED_TRACE(k.burstSize);
        srand48(5);
        HeliBoss* b = boss();
        b->bulletInfo.burstSize = k.burstSize;
        b->bulletInfo.burstPause = k.burstPause;
        b->bulletInfo.fireInterval = 0.2f;  // every gun move fires at 0.05 whatever the record says
        b->bulletInfo.speed = 10.f;
        b->gunChance = -1.f;  // every draw beats it
        b->createNewMove();
        const Cycle c = readCycle(b);
        ASSERT_TRUE(c.sideGuns);
        const auto& infos = bulletTask(c.move)->bulletInfos;
        // The count has to be worked out from the interval the guns really use. With the record's
        // 0.2 it would come out different from what the boss hands over.
        KBulletInfo expected = b->bulletInfo;
        expected.fireInterval = 0.05f;
        const int shots = HeliBoss::gunMoveShotCount(expected, c.move->duration);
        EXPECT_GT(shots, 0);
        for (int i = 0; i < 2; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(infos[i].componentIndex, i + 1);
            EXPECT_EQ(infos[i].shotCount, shots);
            EXPECT_EQ(infos[i].bulletKind, KBulletInfo::LINEAR_BULLET);
            EXPECT_FLOAT_EQ(infos[i].firstDelay, 0.f);
            EXPECT_FLOAT_EQ(infos[i].fireInterval, 0.05f);
            // The altered speed of 10 must not get through either, while damage and burst size do
            // follow the boss's record.
            EXPECT_FLOAT_EQ(infos[i].speed, 1.4f * H);
            EXPECT_FLOAT_EQ(infos[i].damage, b->bulletInfo.damage);
            EXPECT_EQ(infos[i].burstSize, k.burstSize);
        }
        ASSERT_NE(c.afterMove, nullptr);
        // The stand after a gun move is a plain draw in seconds, so it can be close to nothing.
        EXPECT_GE(c.afterMove->duration, 0.f);
        EXPECT_LT(c.afterMove->duration, 1.f);
        b->removeFromParent();
    }
}

TEST_F(HeliBossTest, MissileSalvoFiresTwoHomingMissilesFromThePods) {
    srand48(9);
    HeliBoss* b = boss();
    b->gunChance = 2.f;       // never a gun move
    b->missileChance = -1.f;  // always a salvo
    b->createNewMove();
    const Cycle c = readCycle(b);
    ASSERT_TRUE(c.salvo);
    // A cycle without side guns lowers the threshold by 0.1, here from 2.0 to 1.9, which makes a
    // gun move likelier next time.
    EXPECT_FLOAT_EQ(b->gunChance, 1.9f);
    const auto& infos = bulletTask(c.move)->bulletInfos;
    // The second pod starts half a second after the first. With two shots each and an interval of
    // 1 s, the missiles leave roughly at 0, 0.5, 1 and 1.5 s.
    const float delays[2] = {0.f, 0.5f};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const KBulletInfo& m = infos[i];
        EXPECT_EQ(m.componentIndex, 3 + i);
        EXPECT_FLOAT_EQ(m.firstDelay, delays[i]);
        EXPECT_EQ(m.bulletKind, KBulletInfo::HOMING_STRONGEST_ACTIVE);
        EXPECT_FLOAT_EQ(m.turnRate, 100.f);
        EXPECT_FLOAT_EQ(m.speed, 0.4f * H);
        EXPECT_FLOAT_EQ(m.damage, 30.f);
        EXPECT_FLOAT_EQ(m.size, 66.f);
        EXPECT_EQ(m.texture, "bullets/enemy_missile_3");
        EXPECT_FLOAT_EQ(m.fireInterval, 1.f);
        EXPECT_EQ(m.shotCount, 2);
        // The rest comes from the record defaults, not from the gun bullet.
        EXPECT_EQ(m.hitClass, 1);
        EXPECT_EQ(m.burstSize, 0);
        EXPECT_EQ(m.impactEffect, kavro::SMALL_EXPLODE);
    }
    ASSERT_NE(c.afterMove, nullptr);
    // After a salvo the stand is 0.5 s plus half a draw, so unlike the one after a gun move it has
    // a lower limit.
    EXPECT_GE(c.afterMove->duration, 0.5f);
    EXPECT_LT(c.afterMove->duration, 1.f);

    // Without missile attacks the move goes unarmed and no stand follows it.
    b->missileAttacks = false;
    b->createNewMove();
    const Cycle quiet = readCycle(b);
    EXPECT_EQ(bulletTask(quiet.move), nullptr);
    EXPECT_EQ(quiet.afterMove, nullptr);
}

TEST_F(HeliBossTest, AimStepHoversTurnsAndFiresTheNoseGun) {
    // The shot count is the average rate over the 5 s hover, cut to a whole number. Bursts of 24
    // with 0.5 s pauses give 24 / (0.5 + 24 x 0.05) x 5 = 70.6, so 70; bursts of 10 with 0.3 s
    // give 62.5, so 62.
    struct Case {
        int burstSize;
        float burstPause;
        int shots;
        int burstAfter;
        float pauseAfter;
    };
    // clang-format off
    const Case cases[] = {
        {0, 0.f, 70, 24, 0.5f},  // no bursts of its own: three bursts with pauses fill the hover
        {5, 1.f, 20, 5,  1.f},   // 5 / (1 + 5 x 0.05) x 5
        {10, 0.3f, 62, 10, 0.3f},
    };
    // clang-format on
    for (const Case& k : cases) {
        SCOPED_TRACE(k.burstSize);
        HeliBoss* b = boss();
        b->bulletInfo.burstSize = k.burstSize;
        b->bulletInfo.burstPause = k.burstPause;
        Cycle c;
        // Some draws leave the hover out, so seeds are tried until a cycle has one; the check
        // after the loop catches the case that none did.
        for (long seed = 1; seed < 20 && !c.aim; ++seed) {
            srand48(seed);
            b->createNewMove();
            c = readCycle(b);
        }
        ASSERT_NE(c.aim, nullptr);
        EXPECT_FLOAT_EQ(c.aim->speed, 0.f);
        EXPECT_EQ(c.aim->easing, MoveData::EASE_LINEAR);
        EXPECT_EQ(c.aim->targetType, kavro::TARGET_NEAREST);
        EXPECT_EQ(c.aim->turnEasing, MoveData::EASE_LINEAR);
        EXPECT_FLOAT_EQ(c.aim->turnRate, 20.f * GlobalVals::wr);
        EXPECT_FLOAT_EQ(c.aim->lifetime, 5.f);

        const KCreateBulletTask* t = bulletTask(c.aim);
        ASSERT_NE(t, nullptr);
        ASSERT_EQ(t->bulletInfos.size(), 1u);
        const KBulletInfo& nose = t->bulletInfos[0];
        EXPECT_EQ(nose.componentIndex, 0);
        EXPECT_EQ(nose.shotCount, k.shots);
        EXPECT_EQ(nose.burstSize, k.burstAfter);
        EXPECT_FLOAT_EQ(nose.burstPause, k.pauseAfter);
        EXPECT_FLOAT_EQ(nose.fireInterval, 0.05f);
        EXPECT_FLOAT_EQ(nose.speed, 1.4f * H);
        // The boss's own record is left as it was.
        EXPECT_EQ(b->bulletInfo.burstSize, k.burstSize);
        b->removeFromParent();
    }
}

TEST_F(HeliBossTest, GunChanceDriftsTowardAlternatingMoves) {
    srand48(17);
    HeliBoss* b = boss();
    for (int i = 0; i < 30; ++i) {
        SCOPED_TRACE(i);
        const float before = b->gunChance;
        b->createNewMove();
        const Cycle c = readCycle(b);
        // A gun move raises the threshold that the next draw must beat and any other move lowers
        // it, so long runs of one sort grow less likely.
        EXPECT_NEAR(b->gunChance, before + (c.sideGuns ? 0.1f : -0.1f), 1e-4f);
        // The scene is not stepped here, so the boss is put at the end of its move by hand and the
        // next cycle starts from there.
        b->setPosition(c.move->endPos);
    }

    // Without missiles it only falls, and once below every draw each move is a gun move.
    b->missileAttacks = false;
    b->gunChance = 0.5f;
    for (int i = 0; i < 40; ++i) {
        SCOPED_TRACE(i);
        const float before = b->gunChance;
        b->createNewMove();
        const Cycle c = readCycle(b);
        EXPECT_FALSE(c.salvo);
        EXPECT_LE(b->gunChance, before + 1e-6f);
        // Compared with 0.01 and not 0, because repeated steps of 0.1 do not land exactly on zero
        // in floating point.
        if (before < 0.01f) {
            EXPECT_TRUE(c.sideGuns);
        }
        b->setPosition(c.move->endPos);
    }
    EXPECT_LT(b->gunChance, 0.01f);

    // Changed away from its starting value, as gunChance has been by the loop, so the reset has
    // something to restore.
    b->missileChance = 0.7f;
    b->resetForInGamePool();
    EXPECT_FALSE(b->areaReady);
    EXPECT_FLOAT_EQ(b->gunChance, 0.5f);
    EXPECT_FLOAT_EQ(b->missileChance, 0.2f);
    EXPECT_FALSE(b->started);
}

TEST_F(HeliBossTest, TurretsSitAtTheirPlacesAndSlideWithTheBank) {
    HeliBoss* b = boss();
    b->initComponents();
    // The order is fixed, since fire records name turrets by index: the nose gun at 0, then the
    // side guns, then the missile pods.
    ASSERT_EQ(b->components.size(), 5u);
    struct Place {
        Vec2 rest, tilt;
    };
    const Place places[4] = {
        {{-47.f, 68.f}, {-39.f, 68.f}},
        {{47.f, 68.f}, {39.f, 68.f}},
        {{-32.f, 68.f}, {-22.f, 68.f}},
        {{32.f, 68.f}, {22.f, 68.f}},
    };
    auto* nose = static_cast<GameComponent*>(b->components[0]);
    const Vec2 noseAt = nose->getPosition();
    for (int i = 1; i < 5; ++i) {
        SCOPED_TRACE(i);
        auto* c = static_cast<GameComponent*>(b->components[i]);
        EXPECT_FLOAT_EQ(c->getPositionX(), places[i - 1].rest.x);
        EXPECT_FLOAT_EQ(c->getPositionY(), places[i - 1].rest.y);
        EXPECT_EQ(c->shotsLeft, 0);
        // At full bank the outer four slide toward the middle, the side guns by 8 and the pods by
        // 10, while their height stays at 68.
        c->setAng(-b->maxRoll);
        EXPECT_FLOAT_EQ(c->getPositionX(), places[i - 1].tilt.x);
        EXPECT_FLOAT_EQ(c->getPositionY(), places[i - 1].tilt.y);
    }
    // The nose gun lies on the axis the body rolls about, so even a full bank must leave it in
    // place.
    nose->setAng(b->maxRoll);
    EXPECT_FLOAT_EQ(nose->getPositionX(), noseAt.x);
    EXPECT_FLOAT_EQ(nose->getPositionY(), noseAt.y);
}

TEST_F(HeliBossTest, BodyTextureSetsTheBankLimitAndTheBand) {
    std::string error;
    ASSERT_TRUE(engine::SpriteFrameCache::getInstance().addSpriteFramesWithFile("aircrafts_7.plist", &error)) << error;
    HeliBoss* b = boss();
    kcom::KRect hit(0.3f, 0.1f, 0.4f, 0.8f);
    b->initTexture("aircrafts/heli_1/frame_", 20, 630.f, hit, ".png");
    const float w = b->getContentSize().width, h = b->getContentSize().height;
    EXPECT_FLOAT_EQ(h, 630.f);
    EXPECT_FLOAT_EQ(b->maxRoll, 20.f);
    EXPECT_FLOAT_EQ(b->getWing()->getScaleX(), 1.4f);
    // The band leaves 0.4 of the body's width free on each side of the screen. At a height of 630
    // its lower edge is 1920 - 441 = 1479 and it is 94.5 high.
    EXPECT_FLOAT_EQ(b->moveArea.x, 0.4f * w);
    EXPECT_FLOAT_EQ(b->moveArea.y, H - 0.7f * h);
    EXPECT_FLOAT_EQ(b->moveArea.width, W - 0.8f * w);
    EXPECT_FLOAT_EQ(b->moveArea.height, 0.15f * h);

    // Only the height of the given point counts: the 100 in x leaves the sides as they were, and
    // the band is centred on 1400, so its lower edge is 1352.75.
    b->updateMovingRect({100.f, 1400.f});
    EXPECT_FLOAT_EQ(b->moveArea.x, 0.4f * w);
    EXPECT_FLOAT_EQ(b->moveArea.width, W - 0.8f * w);
    EXPECT_FLOAT_EQ(b->moveArea.height, 0.15f * h);
    EXPECT_FLOAT_EQ(b->moveArea.y + 0.5f * b->moveArea.height, 1400.f);
    // The cache is shared between tests, so the sheet loaded above is taken out again.
    engine::SpriteFrameCache::getInstance().removeSpriteFramesFromFile("aircrafts_7.plist");
}

// --- the boss in a stage ------------------------------------------------------------------------

class HeliBossStageTest : public testing_support::GameSceneFixture {
protected:
    void SetUp() override {
        GameSceneFixture::SetUp();
        plane = kavro::Character::create();
        plane->controlEnabled = false;  // stays where the test puts it
        plane->setPosition(540.f, 300.f);
        airLayer()->addChild(plane);
        scene()->character = plane;
    }
    void TearDown() override {
        // Cleared before the base class takes the scene down, so the scene does not keep a pointer
        // to the plane during teardown.
        scene()->character = nullptr;
        GameSceneFixture::TearDown();
    }

    HeliBoss* boss(Vec2 at) {
        HeliBoss* b = HeliBoss::create();
        b->team = GameObject::TEAM_ENEMY;
        b->initComponents();
        // No texture is loaded here, so the size that the band is computed from is set by hand.
        b->setContentSize(engine::Size(400.f, 600.f));
        b->setPosition(at);
        b->setRotation(180.f);
        b->fixedRot = 180.f;
        airLayer()->addChild(b);
        return b;
    }

    kavro::Character* plane = nullptr;
};

TEST_F(HeliBossStageTest, EntryPathEndStartsTheCycleInABandAtThatHeight) {
    // The two cases share one path. With a plane the end of the entry builds a cycle; without one
    // the band is still set, but the boss comes to a halt.
    struct Case {
        bool withPlane;
        bool cycles;
    };
    for (const Case& c : {Case{true, true}, Case{false, false}}) {
        SCOPED_TRACE(c.withPlane ? "plane" : "no plane");
        srand48(4);
        scene()->character = c.withPlane ? plane : nullptr;
        HeliBoss* b = boss({540.f, 2100.f});
        auto* entry = LinearMoveData::create();
        entry->hasStartPos = true;
        entry->startPos = {540.f, 2100.f};
        entry->endPos = {540.f, 1600.f};
        entry->duration = 0.5f;
        auto* hold = MoveData::create();
        hold->kind = MoveData::STAND;
        hold->duration = 0.1f;
        b->setMoveDatas({entry, hold});
        b->startMoving();
        // 40 frames are about 0.67 s, longer than the 0.5 s entry and the 0.1 s hold together, so
        // the hold would be over if it had been allowed to run.
        step(40);

        EXPECT_TRUE(b->areaReady);
        // For a body of 400 by 600 the band is 90 high and centred on 1600, so it starts at 1555;
        // it runs from 160 for a width of 760.
        EXPECT_FLOAT_EQ(b->moveArea.height, 0.15f * 600.f);
        EXPECT_FLOAT_EQ(b->moveArea.y, 1600.f - 0.5f * 0.15f * 600.f);
        EXPECT_FLOAT_EQ(b->moveArea.x, 0.4f * 400.f);
        EXPECT_FLOAT_EQ(b->moveArea.width, W - 0.8f * 400.f);
        EXPECT_EQ(b->isMoving, c.cycles);
        if (c.cycles) {
            // The entry's hold step gave way to a fresh cycle that starts where the entry ended.
            const Cycle cycle = readCycle(b);
            ASSERT_NE(cycle.move, nullptr);
            EXPECT_FLOAT_EQ(cycle.move->startPos.y, 1600.f);
            EXPECT_GE(cycle.move->endPos.y, b->moveArea.y);
            EXPECT_LE(cycle.move->endPos.y, b->moveArea.y + b->moveArea.height);
        } else {
            // Without a plane the boss stops as soon as a step ends, and builds nothing.
            EXPECT_EQ(b->moveDatas.size(), 2u);
            EXPECT_EQ(b->stepIndex, 1);
        }
        b->removeFromParent();
    }
}

TEST_F(HeliBossStageTest, DeadBossBuildsNoNewCycle) {
    HeliBoss* b = boss({540.f, 1600.f});
    b->areaReady = true;
    b->moveArea = BAND;
    // With a destroy animation the boss is not removed at once, so the frames stepped below could
    // still start a new cycle.
    b->hasDestroyAnim = true;
    b->createNewMove();
    ASSERT_TRUE(b->isMoving);
    b->destroy();
    EXPECT_FALSE(b->isMoving);
    step(5);
    EXPECT_FALSE(b->isMoving);
}

// With its default bullet the hover fires 70 nose-gun shots: bursts of 24 with 0.5 s pauses.
TEST_F(HeliBossStageTest, AimStepFiresSeventyShotsInThreeBursts) {
    HeliBoss* b = boss({540.f, 1600.f});
    b->areaReady = true;
    b->moveArea = BAND;
    b->gunChance = 2.f;         // no side guns
    b->missileAttacks = false;  // no salvos
    long seed = 1;
    // Looks for a seed whose cycle contains the hover and keeps that cycle. The limit on the seed
    // turns a boss that never aims into a failure and not an endless loop.
    for (;; ++seed) {
        srand48(seed);
        b->createNewMove();
        if (readCycle(b).aim) break;
        ASSERT_LT(seed, 20);
    }
    auto* nose = static_cast<GameComponent*>(b->components[0]);

    // Shots leave when the budget drops; the next cycle's hover is far enough off not to mix in.
    std::vector<float> shotTimes;
    int lastLeft = nose->shotsLeft;
    bool aiming = false;
    // Ends once 70 shots are counted and the budget is spent; the 12 s limit is there for a gun
    // that never gets that far.
    for (int f = 0; f < 60 * 12 && !(aiming && shotTimes.size() >= 70 && nose->shotsLeft == 0); ++f) {
        step(1);
        const float t = static_cast<float>(f) * DT;
        if (!aiming && nose->shotsLeft > 0) {
            aiming = true;
            shotTimes.push_back(t);  // the first shot leaves as the hover begins
            // Later counts start from the budget left after this first shot, so it is not entered
            // twice.
            lastLeft = nose->shotsLeft;
            continue;
        }
        // A drop by several shots in one frame enters that many equal times. A rise, as when a new
        // budget arrives, adds nothing.
        if (aiming && nose->shotsLeft < lastLeft)
            for (int k = 0; k < lastLeft - nose->shotsLeft; ++k) shotTimes.push_back(t);
        lastLeft = nose->shotsLeft;
    }
    ASSERT_TRUE(aiming);
    ASSERT_EQ(shotTimes.size(), 70u);
    std::vector<size_t> pauses;
    for (size_t i = 1; i < shotTimes.size(); ++i) {
        const float gap = shotTimes[i] - shotTimes[i - 1];
        // Shots within a burst are about 0.05 s apart, so a gap of half a second can only be a
        // pause; a gap between 0.1 and 0.5 s fits neither and fails.
        if (gap >= 0.5f - 1e-3f)
            pauses.push_back(i);
        else
            EXPECT_LT(gap, 0.1f) << "shot " << i;
    }
    // The indices are those of the first shot after each pause, so the bursts hold 24, 24 and 22
    // shots, 70 in all.
    EXPECT_EQ(pauses, (std::vector<size_t>{24, 48}));
}

// A catalogued boss with missiles, from its entry path into the cycle, against a plane that cannot die.
TEST_F(HeliBossStageTest, CataloguedBossKeepsToItsBandAndFiresGunsAndMissiles) {
    std::string error;
    // The sheets are loaded before the boss is created, so that its pictures and those of its
    // bullets can be found by name.
    for (const char* plist : {"aircrafts_8.plist", "bullet.plist"})
        ASSERT_TRUE(engine::SpriteFrameCache::getInstance().addSpriteFramesWithFile(plist, &error)) << error;
    plane->setTotalHp(1e6f);
    srand48(21);
    auto* b = dynamic_cast<HeliBoss*>(kavro::ObjectCatalogue::createInGameObject(
        scene(), kavro::InGameObjectTypes::HELI_2, 0, false, 0.f, 0.f, 0.f, 0.f, 0, 0));
    ASSERT_NE(b, nullptr);
    ASSERT_TRUE(b->missileAttacks);
    ASSERT_EQ(b->components.size(), 5u);
    b->setPosition(540.f, 2300.f);
    // The path is a single step without a hold, so the cycle has to take over straight from the
    // end of the entry.
    b->setMoveDatas({[] {
        auto* entry = LinearMoveData::create();
        entry->hasStartPos = true;
        entry->startPos = {540.f, 2300.f};
        entry->endPos = {540.f, 1500.f};
        entry->duration = 2.f;
        return entry;
    }()});
    b->startMoving();

    bool sawMissile = false;
    int outside = 0;
    const float slack = 2.f;
    for (int f = 0; f < 60 * 25; ++f) {
        step(1);
        // Looked for in each frame, because a missile may be gone from the layer again by the end
        // of the run.
        for (engine::Node* n : scene()->airLayers->bulletLayer->getChildren())
            if (dynamic_cast<kavro::Missile*>(n)) sawMissile = true;
        // The entry starts far above the band, so positions count only once the band has been set.
        if (!b->areaReady) continue;
        const Vec2 at = b->getPosition();
        const kcom::KRect& a = b->moveArea;
        if (at.x < a.x - slack || at.x > a.x + a.width + slack || at.y < a.y - slack || at.y > a.y + a.height + slack)
            ++outside;
    }
    ASSERT_TRUE(b->areaReady);
    EXPECT_FLOAT_EQ(b->moveArea.y + 0.5f * b->moveArea.height, 1500.f);
    EXPECT_EQ(outside, 0);
    EXPECT_TRUE(b->active);
    EXPECT_TRUE(b->isMoving);
    EXPECT_TRUE(sawMissile);
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        // The last record is checked and not the shots left, which fall back to 0 when a budget is
        // spent. In 25 s each of the five turrets must have received an order.
        EXPECT_NE(static_cast<GameComponent*>(b->components[i])->currentInfo.shotCount, 0) << "never armed";
    }
    for (const char* plist : {"aircrafts_8.plist", "bullet.plist"})
        engine::SpriteFrameCache::getInstance().removeSpriteFramesFromFile(plist);
}

}  // namespace
