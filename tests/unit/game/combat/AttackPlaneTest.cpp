/*
 * Flies enemy attack planes in a real game scene and checks their movement phases, guns and
 * remains frame by frame. The fixture loads the sprite atlases and places a player's plane with
 * huge hit points; its helpers then build enemies in the order team, position, texture, hit points
 * and components, which matters because the guns need the team. A test usually puts a plane into a
 * chosen phase, advances it with step, and reads phase, rotation or a gun's shotsLeft. The
 * player's plane is shared state: it is the target the planes aim at, so several tests move it and
 * one replaces it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "engine/backends/headless/HeadlessAudio.h"
#include "engine/platform/AudioEngine.h"
#include "engine/render/SpriteFrameCache.h"
#include "game/app/GameConfig.h"
#include "game/app/GameUtils.h"
#include "game/combat/ArrowPlane.h"
#include "game/combat/Boomer.h"
#include "game/combat/Bullet.h"
#include "game/combat/Character.h"
#include "game/combat/DamageExplosion.h"
#include "game/combat/GameComponent.h"
#include "game/combat/JetPlane.h"
#include "game/combat/RangePlane.h"
#include "game/combat/SimpleRangePlane.h"
#include "game/services/SoundManager.h"
#include "game/world/BaseEffect.h"
#include "game/world/GameScene.h"
#include "game/world/JetEngine.h"
#include "game/world/MoveData.h"
#include "support/WorldFixture.h"

namespace {

using engine::Vec2;
using kavro::AttackRun;
using kavro::GameObject;
using kavro::JetPlane;

// Positions are written as fractions of this screen height, as the planes' own limits are: 0.55f *
// H is 1056 and 0.9f * H is 1728.
constexpr float H = 1920.f;
// One step(1) counts as this much time, so step(60) stands for a second.
constexpr float DT = 1.f / 60.f;

// A change of run phase and where it happened.
struct PhaseChange {
    // The phase just entered, not the one left; the position and rotation are those after the
    // frame that made the change.
    int phase;
    Vec2 at;
    float rotation;
};
using PhaseLog = std::vector<PhaseChange>;

// Planes fight in a real in-game scene against the player's plane, made too tough to shoot down.
class AttackPlaneTest : public testing_support::GameSceneFixture {
protected:
    // The atlases must be in the cache before addPlane sets a texture. If one fails to load, the
    // ASSERT leaves SetUp and the test body is skipped, so a null player is never used.
    void SetUp() override {
        GameSceneFixture::SetUp();
        kavro::GameConfig::init();
        std::string error;
        for (const char* atlas : {"aircrafts_2.plist", "aircrafts_5.plist", "aircrafts_9.plist", "base_effect.plist"})
            ASSERT_TRUE(engine::SpriteFrameCache::getInstance().addSpriteFramesWithFile(atlas, &error)) << error;
        player = spawnPlayer();
    }
    // The player's plane, out of the way of the finger and too tough to shoot down by accident.
    kavro::Character* spawnPlayer() {
        auto* c =
            static_cast<kavro::Character*>(spawn(kavro::OBJ_CHARACTER, {540.f, 400.f}, GameObject::TEAM_PLAYER, 1e6f));
        // Spawning must also register the plane as the scene's character, since that is the record
        // the enemies' target is taken from.
        EXPECT_EQ(scene()->character, c);
        c->targetPos = c->getPosition();  // where the finger holds it
        return c;
    }

    // From the scene's factory, with what the stage catalogue adds: the enemies' team, texture and hit points.
    template <typename T>
    T* addPlane(int32_t kind, const char* frame, int count, float height, Vec2 at = {540.f, 1.1f * H}) {
        // The factory picks the class from the kind number, so the cast checks that the number and
        // T belong together.
        T* p = dynamic_cast<T*>(scene()->createGameObj("plane_", kind, airLayer(), kavro::AIR_LAYERS));
        EXPECT_NE(p, nullptr) << "kind " << kind;
        p->team = GameObject::TEAM_ENEMY;
        p->setPosition(at);
        kcom::KRect hit(0.2f, 0.2f, 0.6f, 0.4f);
        // Planes built without a frame name keep no texture; the simple range plane tests work
        // that way.
        if (frame) p->initTexture(frame, static_cast<char>(count), height, hit, ".png");
        p->setTotalHp(200.f);
        return p;
    }
    JetPlane* jet(Vec2 at = {540.f, 1.1f * H}) {
        JetPlane* j = addPlane<JetPlane>(kavro::OBJ_JET_PLANE, "aircrafts/Mig29/frame_", 29, 250.f, at);
        j->separateLeftFrames = true;
        j->autoRemove = 0.f;
        j->continuousDamage = true;
        // Comes after addPlane has set the team, because initComponents throws when there is none.
        j->initComponents();
        return j;
    }
    kavro::Boomer* boomer(Vec2 at = {540.f, 1.1f * H}) {
        kavro::Boomer* b = addPlane<kavro::Boomer>(kavro::OBJ_BOOMER, "aircrafts/B2/frame_", 22, 220.f, at);
        b->autoRemove = 0.f;
        b->continuousDamage = true;
        b->initComponents();
        return b;
    }
    // Components are numbered in the order they were added: 0 for the jet's single gun, 0 and 1
    // for the bomber's two. The cast is unchecked, so k must name a gun.
    kavro::GameComponent* gunOf(GameObject* o, int k) {
        return static_cast<kavro::GameComponent*>(o->getComponent(static_cast<char>(k)));
    }
    // Projectiles of a bullet kind now in the bullet layer.
    std::vector<kavro::Bullet*> projectiles(int32_t bulletKind) {
        // The pointers belong to the layer and a bullet may return to the pool, so use the list
        // before the next step.
        std::vector<kavro::Bullet*> out;
        for (engine::Node* n : scene()->airLayers->bulletLayer->getChildren())
            if (auto* b = dynamic_cast<kavro::Bullet*>(n))
                if (b->info.bulletKind == bulletKind) out.push_back(b);
        return out;
    }
    // Runs frames while the plane stays in a phase; the frames run, or -1 if it never left it.
    template <typename P>
    int stepUntilPhase(P* p, int phase, int maxFrames) {
        // Counting starts at 1, so a change on the very first frame returns 1 and callers test for
        // a result above 0. The plane has to be in the phase already; otherwise the first frame
        // counts as leaving it.
        for (int i = 1; i <= maxFrames; ++i) {
            step(1);
            if (p->phase != phase) return i;
        }
        return -1;
    }
    // Phase changes over `runs` whole attack runs, with where each one happened; `each` runs after every frame.
    template <typename P>
    PhaseLog flyRuns(P* p, int runs, int maxFrames, const std::function<void()>& each = {}) {
        // The starting phase is logged as the first entry, so log.back() is valid from the first
        // frame.
        PhaseLog log{{p->phase, p->getPosition(), p->getRotation()}};
        int homingStarts = 0;
        // A run begins when homing does, so the end of the last run is the start of the one after
        // it. With runs = 2 the loop stops at the third entry into phase 2, or earlier at
        // maxFrames.
        for (int i = 0; i < maxFrames && homingStarts <= runs; ++i) {
            step(1);
            if (each) each();
            if (p->phase == log.back().phase) continue;
            log.push_back({p->phase, p->getPosition(), p->getRotation()});
            if (p->phase == 2) ++homingStarts;
        }
        return log;
    }
    // A heading in [0, 360) from one point to another.
    static float heading(Vec2 from, Vec2 to) {
        // 0 points up the screen and 180 down, the same way the planes' rotations are read.
        Vec2 n;
        kavro::GameUtils::normallize(from, to, n);
        return AttackRun::to360(kavro::GameUtils::normalToRot(n));
    }

    // Not owned: the scene holds the plane. Whoever destroys it must spawn a new one before the
    // next use.
    kavro::Character* player = nullptr;
};

// --- attack runs ----------------------------------------------------------------------

// Two whole runs: down to the top of the screen, a homing run, a dive past the player's plane, a turn up, a
// climb to a point, a short straight climb and a turn down, each step ending where the run says.
void expectTwoRuns(const PhaseLog& log, float homingFloor, float climbHeight, float levelOut, float playerY) {
    // The approach is phase 1 and happens once; afterwards the plane cycles through 2 to 7. Two
    // runs thus give 1, twice 2 to 7, and the closing 2, which makes 14 entries.
    const std::vector<int> expected{1, 2, 3, 4, 5, 6, 7, 2, 3, 4, 5, 6, 7, 2};
    std::vector<int> phases;
    for (const PhaseChange& c : log) phases.push_back(c.phase);
    // Guards the indexing below, since log[1] and log[i - 1] need the full list. It leaves just
    // this function, so the calling test carries on with its own checks.
    ASSERT_EQ(phases, expected);
    EXPECT_NEAR(log[1].at.y, 0.9f * H, 10.f) << "the approach ends at the top of the screen";
    for (size_t i = 1; i < log.size(); ++i) {
        const PhaseChange& c = log[i];
        SCOPED_TRACE("change " + std::to_string(i) + " to phase " + std::to_string(c.phase));
        switch (c.phase) {
            case 3:  // the homing run ended low enough
                EXPECT_LT(c.at.y, homingFloor);
                // The phase changes on the first frame below the floor, so the plane may have
                // overshot, but by less than 20. For the jet that puts it between 1036 and 1056.
                EXPECT_GT(c.at.y, homingFloor - 20.f);
                break;
            case 4:  // the dive took it past the player's plane, near the bottom
                // That is 192, well under the player's plane at 400.
                EXPECT_LT(c.at.y, 0.1f * H);
                EXPECT_LT(c.at.y, playerY);
                break;
            case 5:  // turned up the screen
                // Straight up lies where headings wrap, so 359 and 1 would look far apart. Adding
                // 180 before wrapping turns them into 179 and 181, which a plain tolerance can
                // judge.
                EXPECT_NEAR(AttackRun::to360(c.rotation + 180.f), 180.f, 3.f);
                break;
            case 6:  // climbed above the climb height
                EXPECT_GT(c.at.y, climbHeight);
                EXPECT_LT(c.at.y, climbHeight + 20.f);
                break;
            case 7:  // a short straight climb on
                // Entry i - 1 is where the straight climb began, so this is its length.
                EXPECT_NEAR(c.at.distance(log[i - 1].at), levelOut, 15.f);
                EXPECT_GT(c.at.y, log[i - 1].at.y);
                break;
            case 2:
                // The first entry into homing comes from the approach, with no turn before it, so
                // the heading is checked from the second one on.
                if (i > 1) {
                    EXPECT_NEAR(AttackRun::to360(c.rotation), 180.f, 2.f) << "turned down again";
                }
                break;
            default:
                break;
        }
    }
}

TEST_F(AttackPlaneTest, JetFliesTwoFullAttackRunsAgainstThePlayer) {
    JetPlane* j = jet();
    j->startFight({540.f, 1.1f * H});
    // The limit of 3600 frames, a minute of flight, stops a plane that got stuck; flyRuns returns
    // as soon as both runs are done.
    auto log = flyRuns(j, 2, 60 * 60);
    expectTwoRuns(log, 0.55f * H, j->climbHeight, j->levelOutDistance, player->getPositionY());
    EXPECT_TRUE(j->active);
}

TEST_F(AttackPlaneTest, BomberFliesTheSameRunsWithItsOwnHeights) {
    kavro::Boomer* b = boomer();
    b->startFight({540.f, 1.1f * H});
    std::set<std::string> missiles;
    auto log = flyRuns(b, 2, 90 * 60, [&] {
        // A missile stays in the layer for many frames, so missiles are collected by name in a set
        // to count each one once.
        for (kavro::Bullet* m : projectiles(kavro::KBulletInfo::STRAIGHT_MISSILE)) missiles.insert(m->getName());
    });
    expectTwoRuns(log, 0.75f * H, 0.8f * H, b->levelOutDistance, player->getPositionY());
    // Two guns firing twice make four a run. The flight is cut off on the frame the third homing
    // run starts, before that run's own missiles leave.
    EXPECT_EQ(missiles.size(), 8u) << "four missiles at the start of each of the two runs";
}

TEST_F(AttackPlaneTest, ExhaustIsLitOnceSizedAndSmokesOnlyWhileThePlaneMoves) {
    // Counts the smoke effects in the layer at this moment, not the total ever made, so old puffs
    // have to be gone before a new case starts from zero.
    auto smokePuffs = [this] {
        int n = 0;
        for (engine::Node* e : scene()->airLayers->effectLayer->getChildren())
            if (auto* b = dynamic_cast<kavro::BaseEffect*>(e)) n += b->effectKind == kavro::MISSILE_SMOKE_1 ? 1 : 0;
        return n;
    };
    struct Case {
        const char* name;
        bool attachFirst;  // as a plane made with an engine, or one fitted after its texture
    };
    for (const Case& c : {Case{"attached before the texture", true}, Case{"attached after", false}}) {
        SCOPED_TRACE(c.name);
        // Built from the factory directly, because jet() sets the texture at once and would leave
        // no chance to attach the engine first.
        auto* j = dynamic_cast<JetPlane*>(
            scene()->createGameObj("jet_", kavro::OBJ_JET_PLANE, airLayer(), kavro::AIR_LAYERS));
        j->team = GameObject::TEAM_ENEMY;
        j->setPosition(540.f, 1500.f);
        kavro::JetEngine* engine = kavro::JetEngine::create();
        kcom::KRect hit(0.2f, 0.2f, 0.6f, 0.4f);
        if (c.attachFirst) j->setJetEngine(engine);
        j->initTexture("aircrafts/Mig29/frame_", 29, 250.f, hit, ".png");
        if (!c.attachFirst) j->setJetEngine(engine);
        ASSERT_EQ(engine->getParent(), j);
        ASSERT_NE(engine->getFlame(), nullptr);
        EXPECT_FALSE(engine->getFlame()->isVisible()) << "only the smoke shows";
        EXPECT_EQ(engine->getPosition(), Vec2(0.f, -60.f));
        // The flame is a fifth of the plane's height, 50 here. Both orders must reach the same
        // size and place, so attaching the engine and setting the texture each have to handle the
        // other coming first.
        EXPECT_FLOAT_EQ(engine->getFlame()->getContentSize().height, 0.2f * 250.f);

        step(30);
        const int standing = smokePuffs();
        EXPECT_EQ(standing, 0) << "no smoke while it stands";
        j->startTargetPhase();
        step(30);
        EXPECT_GT(smokePuffs(), standing);
        j->destroy();
        // Gives the last puffs time to disappear, since the next case expects none while its plane
        // stands.
        step(60);
    }
}

// The plane is gone when the homing run ends: the jet flies straight on and never turns back.
TEST_F(AttackPlaneTest, JetWithoutAPlaneAtTheEndOfItsHomingRunLeavesInAStraightLine) {
    struct Case {
        const char* name;
        bool destroyPlane;  // also shot down (no target left), or only gone from the scene's record
    };
    for (const Case& c : {Case{"plane shot down", true}, Case{"plane record cleared", false}}) {
        SCOPED_TRACE(c.name);
        // Starts at 1632, above the 1056 where homing ends, so the jet is still homing when its
        // target goes.
        JetPlane* j = jet({700.f, 0.85f * H});
        j->setRotation(180.f);
        j->startTargetPhase();
        step(10);
        ASSERT_EQ(j->phase, JetPlane::PHASE_HOMING);
        // Cleared in both cases; the first also destroys the plane itself, so the jet is left with
        // neither a record nor a live target.
        scene()->character = nullptr;
        if (c.destroyPlane) player->destroy();
        ASSERT_GT(stepUntilPhase(j, JetPlane::PHASE_HOMING, 300), 0);
        EXPECT_EQ(j->phase, JetPlane::PHASE_LEAVING);
        EXPECT_EQ(gunOf(j, 0)->shotsLeft, 0);

        // One frame of leaving passes before the heading is read; from then on it must not change.
        step(1);
        const float h0 = j->getRotation();
        Vec2 last = j->getPosition();
        for (int i = 0; i < 700; ++i) {
            step(1);
            ASSERT_EQ(j->phase, JetPlane::PHASE_LEAVING) << "frame " << i;
            ASSERT_FLOAT_EQ(j->getRotation(), h0);
            // Equal heights are allowed because the jet stops once its line has run out, well
            // within these 700 frames.
            ASSERT_LE(j->getPositionY(), last.y) << "frame " << i;
            last = j->getPosition();
        }
        EXPECT_LT(j->getPositionY(), 0.f) << "off the bottom of the screen";
        EXPECT_FALSE(j->isMoving) << "the straight line ran out";
        // Fresh player's plane for the next case.
        player = spawnPlayer();
    }
}

// --- the jet's gun -----------------------------------------------------------------------

TEST_F(AttackPlaneTest, JetGunOpensOnlyLinedUpInsideTheBand) {
    // This is 1745 for a jet 250 high; the band's lower edge is 1056.
    const float top = H - 0.7f * 250.f;  // above this the jet is still partly off the screen
    struct Case {
        const char* name;
        float y;
        float offset;  // nose off the heading to the target, degrees
        // The gun's shotsLeft set before the frame and expected after it: -1 fires without end, 0
        // is closed.
        int before;
        int after;
        int phase;
    };
    // Within about 10 degrees the gun opens, and beyond that the angle leaves it as it was. So 12
    // degrees off appears twice, once starting closed and once open, and both stay unchanged.
    // Height is stricter: above the band an open gun closes, and below it the homing run ends as
    // well.
    const Case cases[] = {
        {"lined up in the band", 0.7f * H, 0.f, 0, -1, 2},
        {"9 degrees off, clockwise", 0.7f * H, 9.f, 0, -1, 2},
        {"9 degrees off, counter-clockwise", 0.7f * H, -9.f, 0, -1, 2},
        {"12 degrees off keeps it closed", 0.7f * H, 12.f, 0, 0, 2},
        {"12 degrees off keeps it open", 0.7f * H, -12.f, -1, -1, 2},
        {"above the band", top + 30.f, 0.f, -1, 0, 2},
        {"just inside the top", top - 30.f, 0.f, 0, -1, 2},
        {"below 55 percent ends the run", 0.55f * H - 30.f, 0.f, -1, 0, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JetPlane* j = jet({540.f, c.y});
        // The jet is straight above the player's plane, both at x 540, so the heading to the
        // target is 180 and the offset is the whole aiming error.
        j->setRotation(180.f + c.offset);
        j->startTargetPhase();
        // Set after the phase starts, so the frame begins from the row's value whatever
        // startTargetPhase did to the gun.
        gunOf(j, 0)->shotsLeft = c.before;
        step(1);
        EXPECT_EQ(gunOf(j, 0)->shotsLeft, c.after);
        EXPECT_EQ(j->phase, c.phase);
        j->destroy();
    }
}

TEST_F(AttackPlaneTest, JetFiresWhileLinedUpAndStopsAsItDropsBelowTheBand) {
    JetPlane* j = jet({540.f, 0.7f * H});
    j->setRotation(180.f);
    j->startTargetPhase();
    int openFrames = 0;
    std::set<std::string> bullets;  // pooled bullets come back under a new name
    auto countBullets = [&] {
        for (kavro::Bullet* b : projectiles(kavro::KBulletInfo::LINEAR_BULLET)) bullets.insert(b->getName());
    };
    while (j->phase == JetPlane::PHASE_HOMING && openFrames < 600) {
        step(1);
        countBullets();
        // The frame that ends the run has already closed the gun, so it must not reach the checks
        // for an open one.
        if (j->phase != JetPlane::PHASE_HOMING) break;
        ASSERT_GT(j->getPositionY(), 0.55f * H);
        ASSERT_EQ(gunOf(j, 0)->shotsLeft, -1) << "frame " << openFrames;
        ++openFrames;
    }
    EXPECT_GT(openFrames, 30);
    EXPECT_EQ(j->phase, JetPlane::PHASE_DIVE);
    EXPECT_LT(j->getPositionY(), 0.55f * H);
    EXPECT_EQ(gunOf(j, 0)->shotsLeft, 0);
    // One shot at once, then one each time more than the interval has passed.
    const float open = static_cast<float>(openFrames + 1) * DT;
    // The first shot comes at once, hence the 1; the rest is the open time divided by the
    // interval. Shots fall on whole frames, so the sum is allowed to be off by 2.
    EXPECT_NEAR(static_cast<float>(bullets.size()), 1.f + open / kavro::GameConfig::bulletFireDelay, 2.f);
    const size_t fired = bullets.size();
    for (int i = 0; i < 60; ++i) {
        step(1);
        countBullets();
        ASSERT_EQ(gunOf(j, 0)->shotsLeft, 0) << "closed for the rest of the run";
    }
    EXPECT_EQ(bullets.size(), fired);
}

// --- turning down ----------------------------------------------------------------------

TEST_F(AttackPlaneTest, TurnDownEndsHeadingDownFromEitherSide) {
    struct Case {
        float heading;
        int swing;  // +1 clockwise, -1 counter-clockwise
    };
    // Headings from 0 up to 90 swing counter-clockwise, the others clockwise, after wrapping: -20
    // counts as 340 and 370 as 10. The swing is not always the shorter one: 89 goes 269 degrees
    // round to -180, while 90 needs just 90 degrees to reach 180.
    const Case cases[] = {{0.f, -1},  {10.f, -1}, {89.f, -1}, {90.f, 1},  {120.f, 1},
                          {270.f, 1}, {350.f, 1}, {-20.f, 1}, {370.f, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.heading);
        JetPlane* j = jet({540.f, 0.75f * H});
        j->setRotation(c.heading);
        j->startBackwardPhase_5();
        step(3);
        // The start is wrapped because the plane's rotation is expected to go on from the wrapped
        // value. Against a raw -20, a plane now just past 340 would seem to have jumped by 360.
        const float moved = j->getRotation() - AttackRun::to360(c.heading);
        EXPECT_EQ(moved > 0.f ? 1 : -1, c.swing);
        ASSERT_GT(stepUntilPhase(j, JetPlane::PHASE_TURN_DOWN, 400), 0);
        EXPECT_EQ(j->phase, JetPlane::PHASE_HOMING);
        // Allows one frame of turning at 100 degrees a second, about 1.67 degrees, as the turn
        // ends on a whole frame. The result may be near -180 or 540, so it is wrapped first.
        EXPECT_NEAR(AttackRun::to360(j->getRotation()), 180.f, 100.f * DT + 1e-3f);
        j->destroy();
    }
}

// --- the bomber ------------------------------------------------------------------------

TEST_F(AttackPlaneTest, BomberRunStartsWithTwoStraightMissilesFromEachGun) {
    kavro::Boomer* b = boomer({540.f, 0.95f * H});
    b->setRotation(180.f);
    b->startTargetPhase();
    std::vector<std::pair<float, Vec2>> launches;
    size_t seen = 0;
    for (int i = 1; i <= 90; ++i) {
        step(1);
        auto missiles = projectiles(kavro::KBulletInfo::STRAIGHT_MISSILE);
        // New missiles are taken as those past the length seen last frame. This relies on the
        // layer keeping them in order and on none leaving within the 90 frames.
        for (size_t k = seen; k < missiles.size(); ++k)
            launches.push_back({static_cast<float>(i) * DT, missiles[k]->getPosition()});
        seen = missiles.size();
    }
    ASSERT_EQ(launches.size(), 4u);
    // Guns sit 40 either side of the centre line; the bomber heads down, so left and right swap on screen.
    for (size_t k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        // Both guns fire together, at 0.4 s and again at 0.9 s.
        const float expectedT = k < 2 ? 0.4f : 0.9f;
        EXPECT_NEAR(launches[k].first, expectedT, 2.5f * DT);
        EXPECT_NEAR(std::fabs(launches[k].second.x - 540.f), 40.f * b->getBodyNode()->getScaleX(), 2.f);
    }
    // Compares which side of the centre line each missile is on; the two of a pair must differ.
    EXPECT_NE(launches[0].second.x > 540.f, launches[1].second.x > 540.f) << "one from each gun";
    EXPECT_NE(launches[2].second.x > 540.f, launches[3].second.x > 540.f);
}

// The blast is left where the wreck is seen, also for a bomber flying in a smaller, deeper helicopter slot.
TEST_F(AttackPlaneTest, DestroyedBomberLeavesABlastThatHurtsThePlayersTeam) {
    for (int slot : {-1, 3}) {
        SCOPED_TRACE(slot < 0 ? "air layer" : "helicopter slot 3");
        kavro::Boomer* b = boomer({540.f, 700.f});
        if (slot >= 0) {
            // The layer's reference goes away on removal, so this one keeps the bomber alive until
            // the slot takes it.
            engine::RefPtr<kavro::Boomer> keep(b);
            b->removeFromParent();
            scene()->airLayers->getHeliSlot(slot)->addChild(b);
        }
        // Read before the bomber is destroyed. In a helicopter slot its own position is not where
        // it appears on screen, so the point is converted to world space.
        const Vec2 wreck = kavro::GameUtils::convertGameObjectToWorldSpace(Vec2(), b);
        player->setPosition(wreck + Vec2(20.f, -50.f));
        // The target moves along with the plane, or the plane would fly back to its old place and
        // out of the blast.
        player->targetPos = player->getPosition();
        const float before = player->hp;
        b->setHp(0);

        kavro::DamageExplosion* blast = nullptr;
        // Looked up with no step in between, so the blast has to be created within setHp itself.
        // It belongs in the air layer even when the bomber was in a slot.
        for (engine::Node* n : airLayer()->getChildren())
            if (auto* d = dynamic_cast<kavro::DamageExplosion*>(n)) blast = d;
        ASSERT_NE(blast, nullptr);
        engine::RefPtr<kavro::DamageExplosion> hold(blast);  // to look at it after it is gone
        EXPECT_FALSE(blast->hasDestroyAnim);
        EXPECT_NEAR(blast->getPositionX(), wreck.x, 1e-3f);
        EXPECT_NEAR(blast->getPositionY(), wreck.y, 1e-3f);
        EXPECT_FLOAT_EQ(b->explodeScale, 700.f);
        step(20);
        EXPECT_LT(player->hp, before) << "the blast reaches the player's plane";
        step(60);
        EXPECT_EQ(blast->getParent(), nullptr) << "gone after its fade";
    }
}

// --- range planes ----------------------------------------------------------------------

TEST_F(AttackPlaneTest, SimpleRangePlaneFiresOnlyInTheUpperHalf) {
    struct Case {
        float y;
        int shots;
    };
    // Both limits are exclusive: at exactly 960 and at exactly 1920 the guns stay closed, while
    // 965 and 1915 fire.
    const Case cases[] = {{0.4f * H, 0}, {0.5f * H, 0}, {0.5f * H + 5.f, -1}, {0.9f * H, -1},
                          {H - 5.f, -1}, {H, 0},        {1.1f * H, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.y);
        auto* p = addPlane<kavro::SimpleRangePlane>(kavro::OBJ_SIMPLE_RANGE_PLANE, nullptr, 0, 0.f, {540.f, c.y});
        p->initComponents();
        step(1);
        EXPECT_EQ(p->leftGun->shotsLeft, c.shots);
        EXPECT_EQ(p->rightGun->shotsLeft, c.shots);
        p->destroy();
    }
}

// Each gun stands still on its wing and turns toward the player's plane, also on a plane back from the pool.
TEST_F(AttackPlaneTest, SimpleRangePlaneGunsTurnTowardThePlayer) {
    for (bool pooled : {false, true}) {
        SCOPED_TRACE(pooled ? "back from the pool" : "new");
        auto* p = addPlane<kavro::SimpleRangePlane>(kavro::OBJ_SIMPLE_RANGE_PLANE, nullptr, 0, 0.f, {540.f, 1500.f});
        p->initComponents();
        if (pooled) {
            p->resetForInGamePool();
            // Holds the plane between leaving its parent and being added again.
            engine::RefPtr<kavro::SimpleRangePlane> keep(p);
            p->removeFromParent();
            scene()->addToScene(p, airLayer(), kavro::AIR_LAYERS);
            // Team and position are given again, as they are to a new plane.
            p->team = GameObject::TEAM_ENEMY;
            p->setPosition(540.f, 1500.f);
        }
        player->setPosition(200.f, 400.f);
        player->targetPos = player->getPosition();
        const Vec2 leftAt = p->leftGun->getPosition();
        step(120);  // 80 degrees a second is plenty for the turn
        EXPECT_EQ(p->leftGun->getPosition(), leftAt) << "it does not move on the wing";
        for (kavro::GameComponent* g : {p->leftGun, p->rightGun}) {
            // Measured from the gun, not the plane: the two guns sit on different wings and so aim
            // at slightly different angles.
            const Vec2 at = kavro::GameUtils::convertGameObjectToWorldSpace(Vec2(), g);
            // A gun's rotation is relative to the plane carrying it, so it is converted to world
            // space before it is compared with a heading.
            const float facing = AttackRun::to360(kavro::GameUtils::convertRotNodeToWorld(g->getRotation(), g));
            EXPECT_NEAR(facing, heading(at, player->getPosition()), 0.5f);
        }
        p->destroy();
    }
}

TEST_F(AttackPlaneTest, RangePlaneFiresWhileFacingThePlayerWithinRange) {
    struct Case {
        const char* name;
        Vec2 at;
        float offset;
        int shots;
    };
    // The aim may be off by less than about 10 degrees either way of firing, shown by 9 and 11.
    // The range is 0.9f * H, or 1728, so the last plane sits 10 beyond it straight above the
    // player's plane at y 400.
    const Case cases[] = {
        {"facing, in range", {540.f, 1500.f}, 0.f, -1},
        {"9 degrees off", {540.f, 1500.f}, 9.f, -1},
        {"11 degrees off", {540.f, 1500.f}, 11.f, 0},
        {"facing, out of range", {540.f, 400.f + 0.9f * H + 10.f}, 0.f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* p = addPlane<kavro::RangePlane>(kavro::OBJ_RANGE_PLANE, "aircrafts/F16/frame_", 29, 250.f, c.at);
        p->initComponents();
        p->setRotation(heading(c.at, player->getPosition()) + c.offset);
        step(1);
        EXPECT_EQ(p->gun->shotsLeft, c.shots);
        p->destroy();
    }
}

// --- the arrow plane -------------------------------------------------------------------

class ArrowPlaneTest : public AttackPlaneTest {
protected:
    void SetUp() override {
        AttackPlaneTest::SetUp();
        // Replaces the backend once the base fixture is up, so the sounds of the test land in this
        // log.
        engine::AudioEngine::setBackend(&audio);
    }
    void TearDown() override {
        // The audio engine was given the address of a member, so it must let go of it before the
        // fixture is gone.
        engine::AudioEngine::reset();
        AttackPlaneTest::TearDown();
    }
    // The log is not cleared during a test, so the count covers both passes.
    int whooshes() const {
        int n = 0;
        for (const std::string& p : audio.playLog())
            if (p.find("arrow.mp3") != std::string::npos) ++n;
        return n;
    }
    engine::HeadlessAudio audio;
};

TEST_F(ArrowPlaneTest, WhooshesOnceAsItPassesLowAndAgainAfterThePool) {
    auto* a = addPlane<kavro::ArrowPlane>(kavro::OBJ_ARROW_PLANE, "aircrafts/su37/frame_", 1, 300.f);
    a->maxRoll = 0.f;
    a->autoRemove = 0.f;
    // A straight drop of 1.3 H at 0.6 H a second, about 130 frames, started anew for each pass.
    auto fly = [&] {
        kavro::LinearMoveData* line = kavro::LinearMoveData::create();
        line->hasStartPos = true;
        line->startPos = Vec2(540.f, 1.1f * H);
        line->endPos = Vec2(540.f, -0.2f * H);
        line->speed = 0.6f * H;
        a->setMoveDatas(std::vector<kavro::MoveData*>{line});
        a->startMoving();
    };
    fly();
    int firstFrame = -1;
    for (int i = 0; i < 300 && firstFrame < 0; ++i) {
        step(1);
        if (whooshes() > 0) firstFrame = i;
    }
    ASSERT_GE(firstFrame, 0);
    EXPECT_LT(a->getPositionY(), 0.4f * H);
    // The sound comes on the first frame below 768, so the plane can be at most one frame's travel
    // lower: 0.6 * 1920 / 60 is 19.2, plus 1 for rounding.
    EXPECT_GT(a->getPositionY(), 0.4f * H - 0.6f * H * DT - 1.f);
    // The rest of the pass, 0.6 H down to the end point, takes about 60 frames, so this covers it
    // and shows that the sound does not repeat.
    step(120);
    EXPECT_EQ(whooshes(), 1);

    // Back from the pool: reset, then put into the scene again.
    a->resetForInGamePool();
    EXPECT_FALSE(a->whooshPlayed);
    engine::RefPtr<kavro::ArrowPlane> keep(a);
    a->removeFromParent();
    airLayer()->addChild(a);
    fly();
    // Longer than the 130 frames of a whole pass.
    step(200);
    EXPECT_EQ(whooshes(), 2) << "a pooled plane whooshes on its next pass";
}

// --- set-up guard ----------------------------------------------------------------------

TEST_F(AttackPlaneTest, TurretsNeedATeamFirst) {
    struct Case {
        const char* name;
        GameObject* plane;
        // Wraps the call so that one loop can serve four plane types.
        std::function<void()> init;
        size_t guns;
    };
    // Made with create() instead of the addPlane helper, so no team has been set.
    auto* j = JetPlane::create();
    auto* b = kavro::Boomer::create();
    auto* r = kavro::RangePlane::create();
    auto* s = kavro::SimpleRangePlane::create();
    const Case cases[] = {
        {"jet", j, [j] { j->initComponents(); }, 1},
        {"bomber", b, [b] { b->initComponents(); }, 2},
        {"range plane", r, [r] { r->initComponents(); }, 1},
        {"simple range plane", s, [s] { s->initComponents(); }, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.init();
            ADD_FAILURE() << "no exception without a team";
        } catch (const char* message) {
            EXPECT_STREQ(message, "MUST set team before init component");
        }
        // The guard must act before any gun is added; otherwise the second call would end up with
        // too many.
        EXPECT_TRUE(c.plane->components.empty());
        c.plane->team = GameObject::TEAM_ENEMY;
        // The same plane is used again, so a refused call must leave it usable. The guns then take
        // over the plane's team.
        c.init();
        EXPECT_EQ(c.plane->components.size(), c.guns);
        for (GameObject* g : c.plane->components) EXPECT_EQ(g->team, GameObject::TEAM_ENEMY);
    }
}

}  // namespace
