/*
 * Fires bullets, missiles and bomber blasts in a game scene and steps frames to check creation,
 * flight, hits, homing, smoke, sound and pooling. A KBulletInfo drives each shot: the scene's
 * factory picks the class from its kind, initialize copies look, hit area and damage from it, and
 * startMoving sets it flying. Expected positions follow from speed times frames at 60 Hz. Enemy
 * hits are reported to a counting service owned by the fixture. Projectiles leave the scene during
 * the steps, so tests that read one afterwards hold a reference to it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "engine/backends/headless/HeadlessAudio.h"
#include "engine/core/Ref.h"
#include "engine/platform/AudioEngine.h"
#include "engine/platform/FileUtils.h"
#include "engine/render/DrawNode.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteFrameCache.h"
#include "game/app/GameConfig.h"
#include "game/app/GameUtils.h"
#include "game/app/GlobalVals.h"
#include "game/combat/Bullet.h"
#include "game/combat/DamageExplosion.h"
#include "game/combat/KBulletInfo.h"
#include "game/combat/LinearBullet.h"
#include "game/combat/Missile.h"
#include "game/combat/StraightMissile.h"
#include "game/services/SoundManager.h"
#include "game/world/BaseEffect.h"
#include "game/world/GameObjectPool.h"
#include "game/world/GameScene.h"
#include "game/world/StageServices.h"
#include "support/TestAssets.h"
#include "support/WorldFixture.h"

namespace {

using engine::Vec2;
using kavro::Bullet;
using kavro::GameObject;
using kavro::KBulletInfo;

constexpr float DT = 1.f / 60.f;

// Records how often the game reports an enemy hit, so tests can check the report itself apart from
// the damage done.
class CountingServices : public kavro::StageServices {
public:
    void setEnemyHit() override { ++enemyHits; }
    int enemyHits = 0;
};

// A real in-game scene with the bullet and effect atlases loaded, so projectiles have their real sizes.
class ProjectileTest : public testing_support::GameSceneFixture {
protected:
    // The search paths change before the base SetUp, so whatever it loads is already looked up in
    // the test asset folders. The old paths are kept for TearDown.
    void SetUp() override {
        savedPaths_ = engine::FileUtils::getInstance().getSearchPaths();
        engine::FileUtils::getInstance().setSearchPaths(testing_support::testAssetDirs());
        GameSceneFixture::SetUp();
        kavro::GameConfig::init();
        engine::SpriteFrameCache& cache = engine::SpriteFrameCache::getInstance();
        for (const char* plist : {"bullet.plist", "base_effect.plist"}) {
            // An atlas that is already loaded is neither loaded again nor recorded, so TearDown
            // removes just the ones this fixture added.
            if (cache.isPlistLoaded(plist)) continue;
            std::string error;
            ASSERT_TRUE(cache.addSpriteFramesWithFile(plist, &error)) << error;
            loaded_.push_back(plist);
        }
        // The scene is given a pointer to a fixture member, which lives until after TearDown and
        // so outlasts its use by the scene.
        scene()->setStageServices(&services);
    }
    void TearDown() override {
        // The scene goes first, then the atlases its sprites draw from, and the search paths last.
        GameSceneFixture::TearDown();
        for (const std::string& plist : loaded_)
            engine::SpriteFrameCache::getInstance().removeSpriteFramesFromFile(plist);
        engine::FileUtils::getInstance().setSearchPaths(savedPaths_);
    }

    // The texture follows the kind: linear bullets get the bullet image, other kinds a missile
    // image. Fields not set here keep the KBulletInfo defaults.
    static KBulletInfo spec(int32_t kind, float speed, float damage = 10.f) {
        KBulletInfo s;
        s.bulletKind = kind;
        s.speed = speed;
        s.damage = damage;
        s.texture = kind == KBulletInfo::LINEAR_BULLET ? "bullets/bullet" : "bullets/missile_5";
        s.size = 64.f;
        return s;
    }
    // What a turret does with a new projectile.
    Bullet* fire(KBulletInfo s, Vec2 at, float angle, int32_t team = GameObject::TEAM_PLAYER) {
        // The team is set before initialize and startMoving, so it is in place when either runs;
        // the smoke of a homing missile depends on it. The hit test mode is copied here, as the
        // caller's job.
        Bullet* b = scene()->createBullet(s);
        b->team = team;
        b->pointCollider = s.hitTestMode;
        b->initialize(s, at, angle);
        b->startMoving();
        return b;
    }
    // An on-screen opponent with a square hit rectangle.
    GameObject* target(Vec2 at, int32_t team = GameObject::TEAM_ENEMY, float hp = 100.f) {
        GameObject* o = spawn(kavro::OBJ_GAME_OBJECT, at, team, hp);
        o->collisionKind = GameObject::COLLIDE_BODY;
        o->pointCollider = 0;
        // A 100 by 100 square centred on the object, so an enemy at y 1000 spans 950 to 1050.
        o->setRect(-50.f, -50.f, 100.f, 100.f);
        return o;
    }
    engine::Node* bulletLayer() const { return scene()->airLayers->bulletLayer; }
    // Turns off the destroy animation before destroying, so the object does not linger through it.
    // Callers in the row loops then step one frame before the next row.
    static void retire(GameObject* o) {
        o->hasDestroyAnim = false;
        o->destroy();
    }

    CountingServices services;

private:
    std::vector<std::string> savedPaths_;
    std::vector<std::string> loaded_;
};

// --- the projectile factory -------------------------------------------------------------

TEST_F(ProjectileTest, EachKindMakesItsClassNamedInTheBulletLayer) {
    using Check = bool (*)(Bullet*);
    struct Case {
        int32_t kind;
        int32_t hitClass;
        Check isClass;
        int32_t objectType;
    };
    // The cast to LinearBullet would also accept a derived class, so straight missiles are ruled
    // out explicitly.
    const Check linear = [](Bullet* b) {
        return dynamic_cast<kavro::LinearBullet*>(b) && !dynamic_cast<kavro::StraightMissile*>(b);
    };
    const Check straight = [](Bullet* b) { return dynamic_cast<kavro::StraightMissile*>(b) != nullptr; };
    const Check homing = [](Bullet* b) { return dynamic_cast<kavro::Missile*>(b) != nullptr; };
    const Case cases[] = {
        {KBulletInfo::LINEAR_BULLET, 1, linear, 4},        {KBulletInfo::STRAIGHT_MISSILE, 1, straight, 4},
        {KBulletInfo::HOMING_NEAREST, 1, homing, 0},       {KBulletInfo::HOMING_STRONGEST_ACTIVE, 2, homing, 0},
        {KBulletInfo::HOMING_STRONGEST_ANY, 1, homing, 0}, {KBulletInfo::LINEAR_BULLET, 2, linear, 4},
    };
    spawn();  // the running number is shared with the object factory
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " class " << c.hitClass);
        KBulletInfo s = spec(c.kind, 100.f);
        s.hitClass = c.hitClass;
        s.hp = 25.f;
        // Read before the projectile is made, because creation advances the counter and uses the
        // new value in the name: a counter of 1 gives bullet_2.
        const int n = scene()->objectCounter + 1;
        Bullet* b = scene()->createBullet(s);
        ASSERT_NE(b, nullptr);
        EXPECT_TRUE(c.isClass(b));
        EXPECT_EQ(b->objectType, c.objectType);
        EXPECT_EQ(b->getName(), "bullet_" + std::to_string(n));
        EXPECT_EQ(b->getParent(), bulletLayer());
        EXPECT_TRUE(b->checkInSceneOn);
        EXPECT_EQ(b->hp, 25.f);
        // The maximum is set 0.1 above the starting hit points, so 25 gives 25.1.
        EXPECT_FLOAT_EQ(b->maxHp, 25.1f);
        // Only projectiles that can be hit join the live objects, with a hidden path drawing.
        const bool listed = std::find(live().begin(), live().end(), b) != live().end();
        // Hit class 2 puts a projectile on the live list and gives it a debug path, whatever its
        // kind. The table has both a linear and a homing row of that class.
        EXPECT_EQ(listed, c.hitClass == 2);
        auto path = scene()->debugPaths.find(b->getName());
        // Stops the test on a mismatch, since the checks below dereference the map entry.
        ASSERT_EQ(path != scene()->debugPaths.end(), c.hitClass == 2);
        if (c.hitClass == 2) {
            EXPECT_EQ(path->second.object, b);
            EXPECT_EQ(path->second.drawNode->getParent(), bulletLayer());
            EXPECT_FALSE(path->second.drawNode->isVisible());
        }
    }
}

TEST_F(ProjectileTest, InitialiseTakesLookHitRectangleHeadingAndDamageFromTheBulletInfo) {
    KBulletInfo s = spec(KBulletInfo::LINEAR_BULLET, 300.f, 7.9f);
    s.size = 128.f;  // the frame is 24 x 64
    s.hitRect = kcom::KRect(0.f, 0.f, 0.5f, 0.25f);
    s.hitClass = 2;
    s.hitTestMode = 0;
    Bullet* b = fire(s, {300.f, 400.f}, 45.f);
    // A size of 128 on a 64-high frame gives scale 2, so the content becomes 48 by 128. The size
    // sets the height, and the width follows in proportion.
    EXPECT_EQ(b->getContentSize(), engine::Size(48.f, 128.f));
    EXPECT_FLOAT_EQ(b->getBodyNode()->getScale(), 2.f);
    // The hit rectangle is measured on the unscaled frame: 0.5 * 24 = 12 wide and 0.25 * 64 = 16
    // high, not 24 by 32. It is centred, which puts its left edge at -6.
    EXPECT_FLOAT_EQ(b->rect.width, 12.f);
    EXPECT_FLOAT_EQ(b->rect.height, 16.f);
    EXPECT_FLOAT_EQ(b->rect.x, -6.f);
    EXPECT_EQ(b->getPosition(), Vec2(300.f, 400.f));
    EXPECT_EQ(b->getRotation(), 45.f);
    EXPECT_EQ(b->collisionKind, 2);
    EXPECT_EQ(b->pointCollider, 0);
    // Contact damage is a whole number with the fraction dropped, so 7.9 becomes 7.
    EXPECT_EQ(b->contactDamage, 7);
    EXPECT_EQ(b->info.texture, "bullets/bullet");
}

TEST_F(ProjectileTest, ALinearBulletFliesStraightLeavesTheScreenAndIsReusedFromThePool) {
    kavro::GameObjectPool* pool = kavro::GameObjectPool::getInstance();
    Bullet* b = fire(spec(KBulletInfo::LINEAR_BULLET, 600.f), {100.f, 960.f}, 90.f);
    // Watched after it leaves; without pools it would be freed then.
    engine::RefPtr<Bullet> watch(b);
    step(30);
    EXPECT_NEAR(b->getPositionX(), 100.f + 300.f, 0.05f);
    EXPECT_NEAR(b->getPositionY(), 960.f, 1e-3f);
    EXPECT_TRUE(b->inScene);

    // Off the right edge it is destroyed long before its 10-screen path would end.
    const int frames = [&] {
        // Returns the frame on which the bullet lost its parent, or -1 if it never did. From x 400
        // at 10 points a frame it meets the right edge, 1080, after 68 frames, well inside the
        // limit of 200.
        for (int i = 1; i <= 200; ++i) {
            step(1);
            if (!b->getParent()) return i;
        }
        return -1;
    }();
    ASSERT_GT(frames, 0);
    EXPECT_LT(b->getPositionX(), 1080.f + 100.f);
    // Builds without pools stop here; the flight and removal checks above have already run for
    // them.
    if (!kavro::GameObjectPool::reuseEnabled()) GTEST_SKIP() << "built without object pools: nothing is reused";
    EXPECT_EQ(b->objectType, 4);
    EXPECT_TRUE(b->isInPool);

    KBulletInfo next = spec(KBulletInfo::LINEAR_BULLET, 600.f);
    Bullet* again = scene()->createBullet(next);
    // The same pointer shows that the pool handed the retired bullet back. It must come out
    // active, with inScene cleared from its last flight and attached to the bullet layer again.
    EXPECT_EQ(again, b);
    EXPECT_EQ(pool->stats().bulletsReused, 1u);
    EXPECT_EQ(again->objectType, 4);
    EXPECT_TRUE(again->active);
    EXPECT_FALSE(again->inScene);
    EXPECT_EQ(again->getParent(), bulletLayer());
}

TEST_F(ProjectileTest, AHitDamagesTheTargetShowsTheImpactAndCountsAsAnEnemyHit) {
    GameObject* enemy = target({540.f, 1000.f});
    KBulletInfo s = spec(KBulletInfo::LINEAR_BULLET, 1200.f, 30.9f);
    Bullet* b = fire(s, {540.f, 700.f}, 0.f);
    engine::RefPtr<Bullet> watch(b);
    int frames = 0;
    // The bullet covers 20 points a frame and starts 250 below the target's lower edge, so it hits
    // in about a dozen frames. The limit of 60 ends the loop if it misses.
    while (enemy->hp == 100.f && frames < 60) {
        step(1);
        ++frames;
    }
    // The damage of 30.9 lands as 30, leaving 70 of 100.
    EXPECT_EQ(enemy->hp, 70.f);
    EXPECT_EQ(services.enemyHits, 1);
    EXPECT_FALSE(b->active);
    // The impact rides on the target.
    ASSERT_EQ(enemy->getEffectNode()->getChildren().size(), 1u);
    auto* impact = dynamic_cast<kavro::BaseEffect*>(enemy->getEffectNode()->getChildren()[0]);
    ASSERT_NE(impact, nullptr);
    EXPECT_EQ(impact->effectKind, kavro::SMALL_EXPLODE);
    step(1);
    EXPECT_EQ(b->getParent(), nullptr);
    // A second look one frame later: the spent bullet has left the layer and must not have damaged
    // the target again.
    EXPECT_EQ(enemy->hp, 70.f);
}

TEST_F(ProjectileTest, HittingThePlayersPlaneIsNotAnEnemyHit) {
    auto* hero = static_cast<kavro::GameObject*>(
        scene()->createGameObj("hero_", kavro::OBJ_CHARACTER, airLayer(), kavro::AIR_LAYERS));
    // Creating an OBJ_CHARACTER registers it as the scene's character. The test needs that,
    // because the struck plane must be the player's own.
    ASSERT_EQ(static_cast<GameObject*>(scene()->character), hero);
    GameObject* enemy = target({540.f, 1000.f});
    Bullet* b = fire(spec(KBulletInfo::LINEAR_BULLET, 0.f), {540.f, 1200.f}, 180.f, GameObject::TEAM_ENEMY);
    // Calls the impact directly, without flight or collision. The same bullet then strikes the
    // enemy object, which shows that the counter does work and that the struck object decides the
    // result, not the shooter's team.
    b->impactObj(hero, hero->getPosition(), 0.f);
    EXPECT_EQ(services.enemyHits, 0);
    b->impactObj(enemy, enemy->getPosition(), 0.f);
    EXPECT_EQ(services.enemyHits, 1);
}

// --- homing missiles ------------------------------------------------------------------

TEST_F(ProjectileTest, AHomingMissileChasesAtItsSpeedOrOneScreenHeightPerSecond) {
    struct Case {
        float speed;
        float expected;
    };
    // A speed of 0 falls back to one screen height per second. In 15 frames, a quarter second,
    // that is 480 points and ends at y 680; a speed of 700 ends at 375. Neither reaches the target
    // at 1800.
    const Case cases[] = {{0.f, 1920.f}, {700.f, 700.f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speed);
        GameObject* enemy = target({540.f, 1800.f});
        Bullet* m = fire(spec(KBulletInfo::HOMING_NEAREST, c.speed), {540.f, 200.f}, 0.f);
        step(15);
        EXPECT_NEAR(m->getPositionY(), 200.f + 15.f * DT * c.expected, 0.05f);
        EXPECT_NEAR(m->getPositionX(), 540.f, 1e-3f);
        EXPECT_EQ(m->target, enemy);
        EXPECT_TRUE(enemy->isTargeted);  // claimed: other missiles look elsewhere
        // Both go before the next row, so its missile finds a single, unclaimed target.
        retire(m);
        retire(enemy);
        step(1);
    }
}

TEST_F(ProjectileTest, AfterFiveSecondsAMissileStopsHomingAndFliesStraightAtMissileSpeed) {
    target({900.f, 1700.f});
    // Slow on purpose: the target is about 1,600 points away and five seconds at 100 cover only
    // 500, so the missile cannot arrive before its homing time runs out.
    KBulletInfo s = spec(KBulletInfo::HOMING_NEAREST, 100.f);
    s.turnRate = 10.f;
    auto* m = static_cast<kavro::Missile*>(fire(s, {100.f, 300.f}, 90.f));
    step(60);
    const float early = m->getRotation();
    step(180);
    EXPECT_GT(std::fabs(m->getRotation() - early), 10.f) << "still homing: it keeps turning";
    // Brings the total to 60 + 180 + 70 = 310 frames, just past five seconds. From here on the
    // heading must stay fixed.
    step(70);  // 5.17 s
    ASSERT_TRUE(m->active);
    const float heading = m->getRotation();
    const Vec2 from = m->getPosition();
    step(30);
    EXPECT_NEAR(m->getRotation(), heading, 1e-3f);
    Vec2 n;
    kavro::GameUtils::rotToNormal(heading, n);
    const Vec2 moved = m->getPosition() - from;
    // Half a second of flight at the configured missile speed, not at the 100 the shot was given.
    EXPECT_NEAR(moved.length(), 30.f * DT * kavro::GameConfig::missileSpeed, 0.5f);
    // The cross product with the unit heading is the sideways drift in points, which is near 0
    // when the path follows the heading.
    EXPECT_NEAR(moved.x * n.y - moved.y * n.x, 0.f, 0.5f);  // along the heading
}

TEST_F(ProjectileTest, SmokeAndFlameFollowTheClassAndTheTeam) {
    struct Case {
        int32_t kind;
        int32_t team;
        kavro::KEffectType smoke;
        float puffFade;
    };
    // A homing missile's smoke depends on the team, while a straight missile uses the same smoke
    // for both teams with a shorter fade.
    const Case cases[] = {
        {KBulletInfo::HOMING_NEAREST, GameObject::TEAM_PLAYER, kavro::MISSILE_SMOKE_1, 0.7f},
        {KBulletInfo::HOMING_NEAREST, GameObject::TEAM_ENEMY, kavro::MISSILE_SMOKE_2, 0.7f},
        {KBulletInfo::STRAIGHT_MISSILE, GameObject::TEAM_ENEMY, kavro::MISSILE_SMOKE_1, 0.3f},
        {KBulletInfo::STRAIGHT_MISSILE, GameObject::TEAM_PLAYER, kavro::MISSILE_SMOKE_1, 0.3f},
    };
    engine::Node* effects = scene()->airLayers->effectLayer;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " team " << c.team);
        // Notes the effects already in the layer, so puffs left over from earlier rows are not
        // counted for this missile.
        std::set<engine::Node*> before(effects->getChildren().begin(), effects->getChildren().end());
        Bullet* m = fire(spec(c.kind, 100.f), {540.f, 960.f}, 0.f, c.team);
        step(10);
        int right = 0, wrong = 0;
        for (engine::Node* n : effects->getChildren()) {
            auto* e = dynamic_cast<kavro::BaseEffect*>(n);
            if (!e || before.count(n)) continue;
            if (e->effectKind == c.smoke) {
                ++right;
                EXPECT_FLOAT_EQ(e->fadeDuration, c.puffFade);
            } else if (e->effectKind == kavro::MISSILE_SMOKE_1 || e->effectKind == kavro::MISSILE_SMOKE_2) {
                ++wrong;
            }
        }
        // Ten frames last 0.167 s, which makes room for six puffs at that rate; asking for five
        // allows for frame rounding.
        EXPECT_GE(right, 5);  // one every 0.025 s
        EXPECT_EQ(wrong, 0);
        // The flame burns at the tail, pointing back.
        int flames = 0;
        // The flame is a child of the missile and moves with it, unlike the smoke, which is found
        // in the effect layer.
        for (engine::Node* n : m->getChildren())
            if (auto* e = dynamic_cast<kavro::BaseEffect*>(n); e && e->effectKind == kavro::MISSILE_TAIL) {
                ++flames;
                EXPECT_EQ(e->getRotation(), 180.f);
                EXPECT_EQ(e->getLocalZOrder(), -1);
                EXPECT_LT(e->getPositionY(), 0.f);
            }
        EXPECT_EQ(flames, 1);
        EXPECT_FLOAT_EQ(m->explodeScale, 2.f * m->getContentSize().height);
        retire(m);
        step(1);
    }
}

TEST_F(ProjectileTest, MissilesSoundOnComingIntoViewAndOnlyHomingOnesOnExploding) {
    engine::HeadlessAudio audio;
    // The backend is a local object, so it has to be taken out again before the test returns. The
    // sound manager is reset before and after, so its state does not carry over from or into other
    // tests.
    engine::AudioEngine::setBackend(&audio);
    kavro::SoundManager::getInstance()->reset();
    struct Case {
        int32_t kind;
        bool explosionSound;
    };
    const Case cases[] = {{KBulletInfo::HOMING_NEAREST, true}, {KBulletInfo::STRAIGHT_MISSILE, false}};
    auto count = [&](const std::string& sound) {
        int n = 0;
        for (const std::string& p : audio.playLog())
            if (p.size() >= sound.size() && p.compare(p.size() - sound.size(), sound.size(), sound) == 0) ++n;
        return n;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        audio.clearPlayLog();
        Bullet* m = fire(spec(c.kind, 600.f), {540.f, -150.f}, 0.f);
        // At 10 points a frame the missile is at y -100 after 5 frames and at 100 after 25, so it
        // comes into view during the second step. The sound must then have played once, not once
        // per frame.
        step(5);
        EXPECT_EQ(count("sounds/missile.mp3"), 0) << "still below the screen";
        step(20);
        EXPECT_EQ(count("sounds/missile.mp3"), 1);
        m->playExplodeAnim();
        EXPECT_EQ(count("sounds/explosion.mp3"), c.explosionSound ? 1 : 0);
        step(1);
    }
    engine::AudioEngine::reset();
    kavro::SoundManager::getInstance()->reset();
}

// --- the bomber's blast -----------------------------------------------------------------

class BlastTest : public ProjectileTest {
protected:
    kavro::DamageExplosion* blast(Vec2 at) {
        auto* b = dynamic_cast<kavro::DamageExplosion*>(
            scene()->createGameObj("damage_explosion_", kavro::OBJ_DAMAGE_EXPLOSION, airLayer(), kavro::AIR_LAYERS));
        b->hasDestroyAnim = false;
        b->setPosition(at);
        return b;
    }
};

TEST_F(BlastTest, ItsReachGrowsWithTheBlastAndStopsAtItsCap) {
    kavro::DamageExplosion* b = blast({540.f, 960.f});
    ASSERT_NE(b, nullptr);
    EXPECT_FLOAT_EQ(b->maxRadius, 700.f * GlobalVals::sr);
    EXPECT_EQ(b->team, GameObject::TEAM_ALL);
    EXPECT_EQ(b->explodeEffect, kavro::NO_EFFECT);
    const float frame = b->getBlastSprite()->getContentSize().height;
    ASSERT_GT(frame, 0.f);
    // Lowers the cap so that the growth reaches it within the 30 frames of the table.
    b->maxRadius = 300.f;
    struct Case {
        int frames;  // since the last row
        float expected;
    };
    // The sprite's scale grows by 8 per second, and the reach is half the scaled frame height. A
    // 200-point frame would give 80 after 0.1 s and 160 after 0.2 s; at 0.5 s it would give 400,
    // which the cap holds at 300. The frame counts add up from row to row.
    const Case rows[] = {{6, 0.5f * frame * 8.f * 0.1f}, {6, std::min(0.5f * frame * 8.f * 0.2f, 300.f)}, {18, 300.f}};
    for (const Case& r : rows) {
        step(r.frames);
        EXPECT_NEAR(b->radius(), r.expected, 0.05f);
    }
}

TEST_F(BlastTest, ItDamagesBothSidesInTicksWithinItsReachThenFadesAndGoes) {
    // The large hit point totals keep the targets alive through all ticks, so the full loss can be
    // measured. Both near targets are 150 from the centre, one on each side.
    GameObject* enemy = target({690.f, 960.f}, GameObject::TEAM_ENEMY, 100000.f);
    // A player-side object (the blast's own visit leaves player-side bodies to theirs).
    GameObject* friendly = target({390.f, 960.f}, GameObject::TEAM_PLAYER, 100000.f);
    friendly->collisionKind = GameObject::COLLIDE_NONE;
    // Inside the uncapped circle after 0.4 s, outside the capped one.
    GameObject* far = target({540.f, 1360.f}, GameObject::TEAM_ENEMY, 100000.f);
    kavro::DamageExplosion* b = blast({540.f, 960.f});
    engine::RefPtr<kavro::DamageExplosion> watch(b);
    b->maxRadius = 300.f;

    step(27);  // 0.45 s: fading
    // Brackets half of 255: at 0.45 s the blast is about midway through its fade.
    EXPECT_GT(b->getBlastSprite()->getOpacity(), 90);
    EXPECT_LT(b->getBlastSprite()->getOpacity(), 165);
    int frames = 27;
    while (b->getParent() && frames < 120) {
        step(1);
        ++frames;
    }
    // The whole life is 0.6 s, or 36 frames, give or take three. The limit of 120 in the loop
    // above only ends a blast that never goes.
    EXPECT_NEAR(frames * DT, 0.6f, 3.f * DT);
    for (GameObject* o : {enemy, friendly}) {
        const int lost = 100000 - static_cast<int>(o->hp);
        EXPECT_GT(lost, 0);
        // One tick is 5000 / 60 = 83.33. 100000 less that is 99916.67, stored as 99916, so each
        // tick costs 84 and the loss must be a multiple of 84.
        EXPECT_EQ(lost % 84, 0) << "whole ticks of 5000 x dt, rounded down to whole hit points";
    }
    // This target's nearest edge is 350 from the centre, beyond the cap of 300, so it must lose
    // nothing.
    EXPECT_EQ(far->hp, 100000.f);
}

TEST_F(BlastTest, OffTheScreenItStaysVisibleAndIsNotRemovedForLeaving) {
    // The centre lies 200 points left of the screen. An ordinary bullet is removed for leaving the
    // screen, but the blast must stay active and attached although inScene is false.
    kavro::DamageExplosion* b = blast({-200.f, 960.f});
    step(3);
    EXPECT_TRUE(b->isVisible());
    EXPECT_FALSE(b->inScene);
    EXPECT_TRUE(b->active);
    EXPECT_EQ(b->getParent(), airLayer());
}

}  // namespace
