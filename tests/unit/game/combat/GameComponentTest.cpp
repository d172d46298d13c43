/*
 * Checks how a turret carried by another game object turns a bullet record into projectiles: when
 * shots leave, where they leave from, and which turret an order reaches. A test spawns a carrier,
 * attaches a turret to it, hands over a record through startFireBullet or a fire task, and then
 * steps the scene frame by frame. Shots are read as differences in the scene's running number, so
 * a test takes that number before the step it wants to measure. The fixture registers plain box
 * textures first, because carriers and bullets look their pictures up by name in the shared frame
 * cache.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/render/SpriteFrame.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/render/Texture.h"
#include "game/app/GameConfig.h"
#include "game/app/GameUtils.h"
#include "game/combat/Bullet.h"
#include "game/combat/GameComponent.h"
#include "game/combat/KBulletInfo.h"
#include "game/world/AngleObject.h"
#include "game/world/GameLayers.h"
#include "game/world/GameScene.h"
#include "game/world/KGameTask.h"
#include "game/world/KRect.h"
#include "game/world/MoveData.h"
#include "support/WorldFixture.h"

namespace {

using engine::Vec2;
using kavro::Bullet;
using kavro::GameComponent;
using kavro::GameObject;
using kavro::KBulletInfo;

// The names carry no extension: addBox registers them with ".png" added, while initTexture takes
// the extension as a separate argument.
constexpr const char* SHOT_FRAME = "test/turret/shot";
constexpr const char* CARRIER_FRAME = "test/turret/carrier";
// Frame times that are exact in binary, so "more than the interval" is never decided by rounding.
constexpr float DT = 0.0625f;

// Makes an opaque white texture of w by h pixels, four bytes each, and registers one frame
// covering it whole, so no image file is needed.
void addBox(const std::string& name, int w, int h) {
    engine::Texture* tex = engine::Texture::create(w, h, std::vector<uint8_t>(static_cast<size_t>(w * h * 4), 255));
    engine::SpriteFrameCache::getInstance().addSpriteFrame(
        engine::SpriteFrame::create(tex, engine::Rect(0.f, 0.f, static_cast<float>(w), static_cast<float>(h))), name);
}

// A turret on a player-side carrier in a real in-game scene; projectiles are counted by the scene's
// running number, which only bullets move while the test steps.
class TurretTest : public testing_support::GameSceneFixture {
protected:
    void SetUp() override {
        GameSceneFixture::SetUp();
        kavro::GameConfig::init();
        addBox(std::string(SHOT_FRAME) + ".png", 8, 24);
        addBox(std::string(CARRIER_FRAME) + ".png", 40, 80);
    }
    // The frame cache is a singleton that outlives the fixture, so the two names are taken out
    // again, after the scene that uses them has been torn down.
    void TearDown() override {
        GameSceneFixture::TearDown();
        engine::SpriteFrameCache::getInstance().removeSpriteFrameByName(std::string(SHOT_FRAME) + ".png");
        engine::SpriteFrameCache::getInstance().removeSpriteFrameByName(std::string(CARRIER_FRAME) + ".png");
    }

    // The 80-pixel frame is given a height of 160, so the carrier is drawn at scale 2; the muzzle
    // positions expected further down depend on that factor.
    GameObject* carrier(int32_t team = GameObject::TEAM_PLAYER, Vec2 pos = {540.f, 400.f}) {
        GameObject* c = spawn(kavro::OBJ_GAME_OBJECT, pos, team);
        kcom::KRect whole(0.f, 0.f, 1.f, 1.f);
        c->initTexture(CARRIER_FRAME, 0, 160.f, whole, ".png");
        return c;
    }
    // Attaching is what ties the turret to its holder: team, muzzle position and bank limit are
    // expected to be right straight after addComponent, so the holder must be set up before this
    // call.
    GameComponent* turretOn(GameObject* holder) {
        GameComponent* t = scene()->createComponent();
        holder->addComponent(t);
        return t;
    }
    // Times are in seconds. A shot count of -1 fires without limit, and a first delay of 0 lets
    // the first shot leave inside startFireBullet itself.
    static KBulletInfo spec(float damage, int32_t shots, float firstDelay, float interval) {
        KBulletInfo s;
        s.damage = damage;
        s.shotCount = shots;
        s.firstDelay = firstDelay;
        s.fireInterval = interval;
        s.speed = 1.4f * kavro::GameUtils::SCREEN_H;
        s.texture = SHOT_FRAME;
        s.size = 48.f;
        return s;
    }

    // Only differences between two readings mean anything; the number itself also depends on what
    // was spawned earlier.
    int shotsSoFar() const { return scene()->objectCounter; }
    // The projectiles made since the running number stood at `from`, oldest first.
    std::vector<Bullet*> madeSince(int from) const {
        // Looks bullets up by the name built from their running number. A number whose bullet is
        // no longer on the layer is skipped, so the list can be shorter than the difference in the
        // counter.
        std::vector<Bullet*> out;
        for (int n = from + 1; n <= scene()->objectCounter; ++n)
            if (auto* b = scene()->airLayers->bulletLayer->getChildByName<Bullet*>("bullet_" + std::to_string(n)))
                out.push_back(b);
        return out;
    }
    // Starts firing s and runs frames; one entry per projectile: the frame it left in (0: the start).
    std::vector<int> firingFrames(GameComponent* gun, const KBulletInfo& s, int frames, float dt = DT) {
        // Two shots in the same frame give two equal entries, and a frame without a shot gives
        // none, so the size of the list is the number of shots.
        std::vector<int> out;
        int before = shotsSoFar();
        gun->startFireBullet(s);
        // Shots fired by startFireBullet itself are entered as frame 0, before any time has
        // passed.
        out.insert(out.end(), static_cast<size_t>(shotsSoFar() - before), 0);
        for (int f = 1; f <= frames; ++f) {
            before = shotsSoFar();
            step(1, dt);
            out.insert(out.end(), static_cast<size_t>(shotsSoFar() - before), f);
        }
        return out;
    }
};

// --- the firing timeline ----------------------------------------------------------------

TEST_F(TurretTest, FiringTimelineFollowsDelayIntervalAndBursts) {
    // The expected frames fit a timer that gathers nothing in the frame after the first shot. In
    // "strict interval" it holds 0.125 after frame 3, which is not more than the interval, and
    // 0.1875 after frame 4, which fires. The 0.0625 left over makes the next shots wait two
    // frames: 6, then 8.
    struct Case {
        const char* name;
        float firstDelay;
        float interval;
        int32_t burstSize;
        float burstPause;
        int frames;
        std::vector<int> expected;
    };
    const Case cases[] = {
        // At once, then whenever more than the interval has gathered; the excess carries over.
        {"strict interval", 0.f, 0.125f, 0, 0.f, 8, {0, 4, 6, 8}},
        // The interval only starts counting after the first shot.
        {"first delay", 0.25f, 0.125f, 0, 0.f, 8, {4, 8}},
        // Three shots, a 1 s pause (16 frames), and the next burst starts in the frame the pause ends.
        {"bursts", 0.f, 0.03125f, 3, 1.f, 40, {0, 2, 3, 19, 20, 21, 37, 38, 39}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject* holder = carrier();
        GameComponent* gun = turretOn(holder);
        // An unlimited budget, so the timing alone decides how many shots fall within the frames
        // run.
        KBulletInfo s = spec(3.f, -1, c.firstDelay, c.interval);
        s.burstSize = c.burstSize;
        s.burstPause = c.burstPause;
        EXPECT_EQ(firingFrames(gun, s, c.frames), c.expected);
        // Its turret goes with it, so the next case counts only its own shots.
        holder->hasDestroyAnim = false;
        holder->destroy();
        // The holder leaves the scene during the next frame, not inside destroy, so one step is
        // needed before the next case starts counting.
        step(1);
    }
}

TEST_F(TurretTest, CarriedOverTimeKeepsTheAverageRateAtSixtyFramesPerSecond) {
    GameComponent* gun = turretOn(carrier());
    // 0.1 s is six frames and a bit: without the carry-over every shot would wait seven frames (86 in 10 s).
    std::vector<int> frames = firingFrames(gun, spec(3.f, -1, 0.f, 0.1f), 600, 1.f / 60.f);
    // 600 frames at 1/60 s make 10 s, and 10 / 0.1 gives 100 shots. The tolerance of one covers
    // the shot at the start and the rounding of 1/60.
    EXPECT_NEAR(static_cast<double>(frames.size()), 100.0, 1.0);
}

TEST_F(TurretTest, ASpentBudgetFallsBackToTheDefaultWithTwoShotsInThatFrame) {
    GameComponent* gun = turretOn(carrier());
    gun->setDefaultInfo(spec(1.f, 0, 0.f, 0.03125f));
    // A default record given with a count of 0 is stored as unlimited.
    EXPECT_EQ(gun->defaultInfo.shotCount, -1);
    // Interval below the frame time: one shot per frame from the second frame on.
    std::vector<int> frames = firingFrames(gun, spec(9.f, 600, 0.f, 0.03125f), 600);
    // One shot at the start, none in frame 1 and one in each of frames 2 to 600 add up to 1 + 599
    // = 600, so the budget runs out exactly in the last frame.
    ASSERT_EQ(frames.size(), 600u);
    EXPECT_EQ(frames.back(), 600);
    EXPECT_EQ(gun->shotsLeft, 0);

    const int before = shotsSoFar();
    step(1, DT);
    std::vector<Bullet*> both = madeSince(before);
    ASSERT_EQ(both.size(), 2u);
    // Both shots carry the default's damage of 1 and not the 9 of the spent record, so the switch
    // comes before either of them is fired.
    for (Bullet* b : both) EXPECT_EQ(b->contactDamage, 1);
    // A negative count left is how an unlimited budget shows.
    EXPECT_LT(gun->shotsLeft, 0);
    EXPECT_EQ(gun->currentInfo.damage, 1.f);

    // From then on the default fires without limit.
    const int later = shotsSoFar();
    step(100, DT);
    // A loose lower bound over 100 frames: it proves that fire goes on, without fixing the exact
    // rhythm.
    EXPECT_GE(shotsSoFar() - later, 45);
    EXPECT_LT(gun->shotsLeft, 0);
}

// Kind and damage decide whether a second record counts as the same weapon. If both match, the
// budgets add up, 600 + 600 = 1200; otherwise the new record takes over with its own 600.
TEST_F(TurretTest, TheSameWeaponAddsItsShotsAndAnotherReplacesIt) {
    struct Case {
        const char* name;
        int32_t kind;
        float damage;
        int32_t expectedShots;
        float expectedDamage;
    };
    const Case cases[] = {
        {"same kind and damage", KBulletInfo::LINEAR_BULLET, 9.f, 1200, 9.f},
        {"other damage", KBulletInfo::LINEAR_BULLET, 5.f, 600, 5.f},
        {"other kind", KBulletInfo::STRAIGHT_MISSILE, 9.f, 600, 9.f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameComponent* gun = turretOn(carrier());
        // A first delay keeps both starts from firing, so the budget is what the rule leaves.
        gun->startFireBullet(spec(9.f, 600, 0.5f, 0.1f));
        KBulletInfo second = spec(c.damage, 600, 0.5f, 0.1f);
        second.bulletKind = c.kind;
        // The texture differs in each case, the matching one included, which shows that it plays
        // no part in the comparison.
        second.texture = "test/turret/second";
        gun->startFireBullet(second);
        EXPECT_EQ(gun->shotsLeft, c.expectedShots);
        EXPECT_EQ(gun->currentInfo.damage, c.expectedDamage);
        // When budgets are added the first record stays in place, so its texture is the one
        // expected; a replacement brings its own.
        EXPECT_EQ(gun->currentInfo.texture, c.expectedShots == 1200 ? SHOT_FRAME : "test/turret/second");
    }
}

TEST_F(TurretTest, AnIdleEnemyTurretWaitsForABudgetAndStopsWhenItIsSpent) {
    GameObject* enemy = carrier(GameObject::TEAM_ENEMY, {540.f, 1500.f});
    GameComponent* gun = turretOn(enemy);
    EXPECT_EQ(gun->team, GameObject::TEAM_ENEMY);
    const int start = shotsSoFar();
    // 120 frames are 7.5 s, ample time for a turret without a budget to give itself away.
    step(120, DT);
    EXPECT_EQ(shotsSoFar(), start);

    std::vector<int> frames = firingFrames(gun, spec(2.f, 3, 0.f, 0.125f), 60);
    // The same rhythm as the strict interval case, cut off after three shots. With no default
    // record to fall back on, the rest of the 60 frames stay silent.
    EXPECT_EQ(frames, (std::vector<int>{0, 4, 6}));
    EXPECT_EQ(gun->shotsLeft, 0);
}

TEST_F(TurretTest, ADestroyedTurretNeitherStartsNorFires) {
    GameComponent* gun = turretOn(carrier());
    gun->active = false;
    const int start = shotsSoFar();
    gun->startFireBullet(spec(3.f, 10, 0.f, 0.03125f));
    step(10, DT);
    // Calling the firing method directly goes past the timers, so this checks that it looks at the
    // active flag itself.
    gun->doFireBullet();
    EXPECT_EQ(shotsSoFar(), start);
    EXPECT_EQ(gun->shotsLeft, 0);
}

// --- where a shot leaves --------------------------------------------------------------

TEST_F(TurretTest, AShotLeavesTheMuzzleInWorldSpaceWithTheCarriersTeam) {
    GameObject* c = carrier(GameObject::TEAM_PLAYER, {500.f, 600.f});
    c->setRotation(90.f);
    GameComponent* gun = turretOn(c);
    // 10 units below the top of a 160-tall body drawn at scale 2: 30 in body units.
    EXPECT_EQ(gun->getPosition(), Vec2(0.f, 30.f));
    EXPECT_EQ(gun->restPos, Vec2(0.f, 30.f));
    EXPECT_EQ(gun->tiltPos, Vec2(0.f, 30.f));

    const int before = shotsSoFar();
    KBulletInfo s = spec(7.f, 1, 0.f, 1.f);
    // The bullet's pointCollider is expected to follow this setting.
    s.hitTestMode = 0;
    gun->startFireBullet(s);
    std::vector<Bullet*> made = madeSince(before);
    ASSERT_EQ(made.size(), 1u);
    Bullet* b = made[0];
    EXPECT_EQ(b->team, GameObject::TEAM_PLAYER);
    EXPECT_EQ(b->pointCollider, 0);
    // The muzzle is 30 body units from the centre, which is 60 in the world at scale 2. Turned by
    // 90 degrees, that offset points to the right: 500 + 60 = 560, with the height still 600.
    EXPECT_NEAR(b->getPositionX(), 560.f, 1e-3f);
    EXPECT_NEAR(b->getPositionY(), 600.f, 1e-3f);
    EXPECT_NEAR(b->getRotation(), 90.f, 1e-3f);
    EXPECT_TRUE(b->isMoving);

    // It flies along the carrier's heading, to the right.
    step(3, DT);
    // Three frames are 0.1875 s of flight at the record's speed, counted from the muzzle.
    EXPECT_NEAR(b->getPositionX(), 560.f + 3.f * DT * s.speed, 1e-2f);
    EXPECT_NEAR(b->getPositionY(), 600.f, 1e-2f);
}

TEST_F(TurretTest, TheHitPointBarHangsOnTheCarrierUprightAboveTheTurret) {
    GameObject* c = carrier(GameObject::TEAM_PLAYER, {500.f, 600.f});
    c->setRotation(90.f);
    GameComponent* gun = turretOn(c);
    ASSERT_EQ(gun->getHpBar()->getParent(), c);
    EXPECT_EQ(gun->parentObject, c);
    step(1, DT);
    const Vec2 turret = kavro::GameUtils::convertGameObjectToWorldSpace(Vec2(), gun);
    // The bar is a child of the carrier and not of the turret, so its position has to be converted
    // from the carrier's space.
    const Vec2 bar = kavro::GameUtils::convertGameObjectToWorldSpace(gun->getHpBar()->getPosition(), c);
    // The turret has no picture of its own: only the gap separates them.
    EXPECT_NEAR(bar.x, turret.x, 1e-3f);
    EXPECT_NEAR(bar.y, turret.y + 20.f, 1e-3f);
    const float upright = kavro::GameUtils::convertRotNodeToWorld(gun->getHpBar()->getRotation(), gun->getHpBar());
    // The remainder folds whole turns away, so an angle of 360 counts as upright just like 0.
    EXPECT_NEAR(std::remainder(upright, 360.f), 0.f, 1e-3f);
}

// The turret slides from rest to tilt by the share |roll| / limit, so both banking directions lead
// to the same point. A roll of -14.5 with a limit of 29 is half way: x goes from 0 to 10 and y
// from 30 to 20.
TEST_F(TurretTest, BankMovesTheTurretBetweenItsRestAndTiltPoints) {
    struct Case {
        float maxAngle;
        float roll;
        Vec2 expected;
    };
    const Case cases[] = {
        {29.f, 0.f, {0.f, 30.f}},     {29.f, 29.f, {20.f, 10.f}}, {29.f, -29.f, {20.f, 10.f}},
        {29.f, -14.5f, {10.f, 20.f}}, {0.f, 29.f, {-5.f, -5.f}},  // no bank limit: left where it is
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "max " << c.maxAngle << " roll " << c.roll);
        GameComponent* gun = scene()->createComponent();
        // A start away from both points, so that a turret left untouched can be told from one put
        // back to rest.
        gun->setPosition(-5.f, -5.f);
        gun->restPos = Vec2(0.f, 30.f);
        gun->tiltPos = Vec2(20.f, 10.f);
        gun->setMaxAngle(c.maxAngle);
        gun->setAng(c.roll);
        EXPECT_EQ(gun->angle, c.roll);
        EXPECT_NEAR(gun->getPositionX(), c.expected.x, 1e-4f);
        EXPECT_NEAR(gun->getPositionY(), c.expected.y, 1e-4f);
    }
}

TEST_F(TurretTest, ATurningCarrierHandsItsBankLimitToTheTurret) {
    auto* body = static_cast<kavro::AngleObject*>(spawn(kavro::OBJ_ANGLE_OBJECT, {540.f, 600.f}, 1));
    // Set before the turret is attached, since the limit is read from the turret right after that.
    body->maxRoll = 40.f;
    GameComponent* gun = turretOn(body);
    EXPECT_EQ(gun->maxAngle, 40.f);
    EXPECT_EQ(gun->objectType, kavro::OBJ_COMPONENT);
    EXPECT_TRUE(gun->isComponent);
    EXPECT_TRUE(gun->faceDirection);
    ASSERT_EQ(gun->firePositions.size(), 1u);
}

TEST_F(TurretTest, PoolResetStopsTheTurretButKeepsItATurret) {
    GameComponent* gun = turretOn(carrier());
    gun->startFireBullet(spec(3.f, 50, 0.f, 0.03125f));
    step(5, DT);
    // Rotation, active flag, budget and timers are all disturbed first, so the checks below cannot
    // pass on values that were never changed.
    gun->setRotation(33.f);
    gun->active = false;
    gun->resetForInGamePool();
    EXPECT_TRUE(gun->active);
    EXPECT_TRUE(gun->isComponent);
    EXPECT_EQ(gun->shotsLeft, 0);
    EXPECT_EQ(gun->shotsFired, 0);
    EXPECT_EQ(gun->intervalTimer, 0.f);
    EXPECT_EQ(gun->delayTimer, 0.f);
    EXPECT_EQ(gun->getRotation(), 0.f);
    EXPECT_EQ(gun->pathRotation, 0.f);
    EXPECT_EQ(gun->currentStep, nullptr);
    // With no budget and no default it stays silent.
    const int start = shotsSoFar();
    // 20 frames are 1.25 s, forty times the old interval, so any budget left over would show.
    step(20, DT);
    EXPECT_EQ(shotsSoFar(), start);
}

// A new carrier gets its turret once it is in the scene; one back from the pool re-enters with its turret on it.
// Either way the carrier moves first and each shot leaves from where the turret is drawn in that frame.
TEST_F(TurretTest, AReusedCarrierFiresFromWhereItIsAsANewOneDoes) {
    const float H = kavro::GameUtils::SCREEN_H;
    GameObject* c = carrier(GameObject::TEAM_ENEMY, {540.f, 1500.f});
    // Holds a reference of its own, because destroy takes the carrier out of the scene and the
    // second pass still needs it.
    engine::RefPtr<GameObject> keep(c);
    GameComponent* gun = turretOn(c);
    // The order matters: the second pass destroys and revives the carrier that the first one moved
    // and armed.
    for (bool reused : {false, true}) {
        SCOPED_TRACE(reused ? "back from the pool" : "new");
        if (reused) {
            c->hasDestroyAnim = false;
            c->destroy();
            step(1, DT);
            ASSERT_EQ(c->getParent(), nullptr);
            c->resetForInGamePool();
            scene()->addToScene(c, airLayer(), kavro::AIR_LAYERS);
            // Team and scene flag are set by hand once the carrier has been reset and added back.
            c->team = GameObject::TEAM_ENEMY;
            c->inScene = true;
        }
        auto* line = kavro::LinearMoveData::create();
        line->hasStartPos = true;
        line->startPos = {540.f, 1500.f};
        line->endPos = {540.f, 500.f};
        line->speed = 0.3f * H;
        c->setMoveDatas({line});
        c->startMoving();
        // The interval is half a frame, so a shot is due in each frame once the timer runs. The
        // shot fired here at once comes before the counted frames and is not checked.
        gun->startFireBullet(spec(3.f, -1, 0.f, 0.5f * DT));
        int shots = 0;
        for (int f = 0; f < 5; ++f) {
            const int before = shotsSoFar();
            step(1, DT);
            for (Bullet* b : madeSince(before)) {
                ++shots;
                ASSERT_EQ(b->moveDatas.size(), 1u);
                // The start of the bullet's path is compared and not its position, which may
                // already have advanced by the end of the frame.
                const Vec2 from = b->moveDatas[0]->startPos;
                const Vec2 muzzle = kavro::GameUtils::convertGameObjectToWorldSpace(Vec2(), gun);
                EXPECT_NEAR(from.x, muzzle.x, 1e-3f) << "frame " << f;
                EXPECT_NEAR(from.y, muzzle.y, 1e-3f) << "frame " << f;
            }
        }
        // Of the five frames the first passes without a shot, as in the timeline test, which
        // leaves four.
        EXPECT_GE(shots, 4);
        // The carrier must have covered more than three frames of travel; otherwise the muzzle
        // checks would hold for one that stands still.
        EXPECT_LT(c->getPositionY(), 1500.f - 3.f * DT * line->speed);
    }
}

// --- fire tasks -----------------------------------------------------------------------

class FireTaskTest : public TurretTest {
protected:
    // Builds a fire task from pairs of turret index and damage. The damage serves as a label
    // showing which record arrived, and the first delay of 1 s keeps the budget at 5 while a test
    // looks at it.
    static std::shared_ptr<kavro::KCreateBulletTask> task(std::vector<std::pair<int8_t, float>> specs) {
        auto t = std::make_shared<kavro::KCreateBulletTask>();
        for (auto& [index, damage] : specs) {
            KBulletInfo s = spec(damage, 5, 1.f, 0.1f);
            s.componentIndex = index;
            t->bulletInfos.push_back(s);
        }
        return t;
    }
};

TEST_F(FireTaskTest, EachBulletInfoGoesToTheTurretItNamesAndMissingOnesAreSkipped) {
    GameObject* c = carrier();
    GameComponent* first = turretOn(c);
    GameComponent* second = turretOn(c);
    // The carrier has turrets 0 and 1 only, so 5 lies past the end and -1 before the start. The
    // order is mixed to show that the index counts, not the place in the list.
    auto t = task({{1, 6.f}, {5, 7.f}, {-1, 8.f}, {0, 4.f}});
    c->performTask(t.get());
    EXPECT_EQ(first->currentInfo.damage, 4.f);
    EXPECT_EQ(second->currentInfo.damage, 6.f);
    EXPECT_EQ(first->shotsLeft, 5);
    EXPECT_EQ(second->shotsLeft, 5);
}

TEST_F(FireTaskTest, AnOwnerTakesTheTasksOfItsCompanionAndInactiveOrOtherTasksAreIgnored) {
    auto* owner = static_cast<kavro::AngleObject*>(spawn(kavro::OBJ_ANGLE_OBJECT, {540.f, 600.f}, 1));
    GameComponent* ownersGun = turretOn(owner);
    GameObject* companion = carrier();
    GameComponent* companionsGun = turretOn(companion);
    // With an owner set, the index in the task is looked up among the owner's turrets, and the
    // companion's own gun stays unarmed.
    companion->taskOwner = owner;
    auto t = task({{0, 6.f}});
    companion->performTask(t.get());
    EXPECT_EQ(ownersGun->currentInfo.damage, 6.f);
    EXPECT_EQ(companionsGun->shotsLeft, 0);

    GameObject* idle = carrier();
    GameComponent* idleGun = turretOn(idle);
    idle->active = false;
    idle->performTask(t.get());
    EXPECT_EQ(idleGun->shotsLeft, 0);

    // Active again, so the task type is the only thing left that can stop the order.
    idle->active = true;
    auto other = task({{0, 6.f}});
    other->taskType = 3;
    idle->performTask(other.get());
    EXPECT_EQ(idleGun->shotsLeft, 0);
}

TEST_F(FireTaskTest, AMoveStepWithATaskStartsFiringWhenTheStepBegins) {
    GameObject* c = carrier();
    GameComponent* gun = turretOn(c);
    kavro::MoveData* wait = kavro::MoveData::create();
    wait->kind = kavro::MoveData::STAND;
    wait->duration = 10.f;
    wait->task = task({{0, 6.f}});
    c->setMoveDatas({wait});
    c->startMoving();
    // startMoving does not run the step's task yet; that happens in the first frame stepped.
    EXPECT_EQ(gun->shotsLeft, 0);
    step(1, DT);
    EXPECT_EQ(gun->currentInfo.damage, 6.f);
    EXPECT_EQ(gun->shotsLeft, 5);
}

}  // namespace
