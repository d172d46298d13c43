/*
 * Runs the two support calls of a real scene and checks what they put into the air layers. One
 * call sends up 32 missiles in three bands, the other brings in a bomber with two turrets. The
 * base fixture loads the sprite sheets and seeds the random numbers, and the bomber fixture adds
 * the call itself on top. Projectiles are found by name, "bullet_" plus the value the scene's
 * object counter had for them, so each test notes the counter before anything is fired. Positions
 * are then compared after a fixed number of frames.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/platform/FileUtils.h"
#include "engine/render/SpriteFrameCache.h"
#include "game/app/GameConfig.h"
#include "game/app/GameUtils.h"
#include "game/app/GlobalVals.h"
#include "game/combat/GameComponent.h"
#include "game/combat/KBulletInfo.h"
#include "game/combat/StraightMissile.h"
#include "game/world/GameScene.h"
#include "game/world/HpObject.h"
#include "game/world/MoveData.h"
#include "support/TestAssets.h"
#include "support/WorldFixture.h"

namespace {

using engine::Vec2;
using kavro::GameComponent;
using kavro::GameObject;

// Width of the play field in units; the bomber's centre line is 0.5 * W = 540, and the missiles'
// start height is derived from it too.
constexpr float W = 1080.f;

// The support calls of the items, in a real in-game scene with the generated atlases.
class SupportCallTest : public testing_support::GameSceneFixture {
protected:
    void SetUp() override {
        // The search paths are global, so the old ones are kept for TearDown. The new paths and
        // the seed come before the base SetUp, so that anything it loads or draws from drand48
        // already uses them.
        savedPaths_ = engine::FileUtils::getInstance().getSearchPaths();
        engine::FileUtils::getInstance().setSearchPaths(testing_support::testAssetDirs());
        srand48(7);
        GameSceneFixture::SetUp();
        kavro::GameConfig::init();
        engine::SpriteFrameCache& cache = engine::SpriteFrameCache::getInstance();
        for (const char* plist : {"bullet.plist", "base_effect.plist", "military_1.plist"}) {
            // A sheet that was already loaded is not recorded in loaded_, so TearDown removes only
            // what this fixture added.
            if (cache.isPlistLoaded(plist)) continue;
            std::string error;
            ASSERT_TRUE(cache.addSpriteFramesWithFile(plist, &error)) << error;
            loaded_.push_back(plist);
        }
    }
    void TearDown() override {
        // The scene goes first, while the sprite frames it may still show are loaded; the frames
        // and the search paths follow.
        GameSceneFixture::TearDown();
        for (const std::string& plist : loaded_)
            engine::SpriteFrameCache::getInstance().removeSpriteFramesFromFile(plist);
        engine::FileUtils::getInstance().setSearchPaths(savedPaths_);
    }

    template <typename T>
    T* named(const std::string& name) const {
        return scene()->airLayers->bulletLayer->getChildByName<T*>(name);
    }

private:
    std::vector<std::string> savedPaths_;
    std::vector<std::string> loaded_;
};

TEST_F(SupportCallTest, TheMissileCarpetRisesInAMiddleBandAndTwoSideBands) {
    // The counter is raised before it names an object, so the next bullet is counter + 1. With 32
    // missiles the last one is first + 31.
    const int first = scene()->objectCounter + 1;
    scene()->createMilitary1();
    ASSERT_EQ(scene()->objectCounter, first + 31);
    // A half-open range of x: from belongs to the band, to belongs to the next one.
    struct Band {
        float from, to;
    };
    const Band middle{378.f, 702.f}, left{0.f, 378.f}, right{702.f, W};
    std::vector<float> startY;
    for (int i = 0; i < 32; ++i) {
        SCOPED_TRACE(i);
        auto* m = named<kavro::StraightMissile>("bullet_" + std::to_string(first + i));
        ASSERT_NE(m, nullptr);
        // Even missiles take the middle. Odd ones alternate by their second bit: 1, 5, 9 go right,
        // 3, 7, 11 go left, so the 32 split into 16, 8 and 8.
        const Band& band = i % 2 == 0 ? middle : (i & 2) ? left : right;
        EXPECT_GE(m->getPositionX(), band.from);
        EXPECT_LT(m->getPositionX(), band.to);
        // Below the bottom edge, each about 300 further down than the one before.
        const float top = -0.1f * W - 300.f * static_cast<float>(i) * GlobalVals::sr;
        // With sr at 1, missile 2 has top = -108 - 600 = -708 and must start above -908 and no
        // higher than -708. The scatter of 200 is less than the spacing of 300, so the missiles
        // keep their order.
        EXPECT_LE(m->getPositionY(), top);
        EXPECT_GT(m->getPositionY(), top - 200.f * GlobalVals::sr);
        EXPECT_EQ(m->getRotation(), 0.f);
        EXPECT_EQ(m->team, GameObject::TEAM_PLAYER);
        EXPECT_EQ(m->pointCollider, 1);
        EXPECT_EQ(m->contactDamage, static_cast<int32_t>(kavro::GameConfig::missileDamage_2));
        EXPECT_FLOAT_EQ(m->puffLife, 0.1f);
        EXPECT_FALSE(std::count(live().begin(), live().end(), m));
        startY.push_back(m->getPositionY());
    }
    // Straight up at one screen height per second.
    step(6);
    for (int i = 0; i < 32; ++i) {
        auto* m = named<kavro::StraightMissile>("bullet_" + std::to_string(first + i));
        ASSERT_NE(m, nullptr);
        // Six frames are a tenth of a second, hence a tenth of the screen height, measured from
        // each missile's own random start.
        EXPECT_NEAR(m->getPositionY() - startY[static_cast<size_t>(i)], 0.1f * kavro::GameUtils::SCREEN_H, 0.05f);
    }
}

class SupportBomberTest : public SupportCallTest {
protected:
    void SetUp() override {
        SupportCallTest::SetUp();
        scene()->createMilitary2();
        // A missing or differently typed child leaves the pointer null, which is why the tests
        // assert it before use.
        bomber = dynamic_cast<kavro::HpObject*>(scene()->airLayers->airLayer->getChildByName("military_3_1"));
    }
    kavro::HpObject* bomber = nullptr;
};

TEST_F(SupportBomberTest, TheBomberIsAPlayerSideBodyThatClimbsSlowlyUpTheScreen) {
    ASSERT_NE(bomber, nullptr);
    EXPECT_EQ(std::count(live().begin(), live().end(), bomber), 1);
    EXPECT_EQ(bomber->objectType, kavro::OBJ_HP_OBJECT);
    EXPECT_EQ(bomber->team, GameObject::TEAM_PLAYER);
    EXPECT_EQ(bomber->collisionKind, GameObject::COLLIDE_BODY);
    EXPECT_TRUE(bomber->continuousDamage);
    EXPECT_EQ(bomber->contactDamage, 700);
    EXPECT_EQ(bomber->hp, 8600.f);
    EXPECT_EQ(bomber->explodeEffect, kavro::BIG_EXPLODE);
    EXPECT_TRUE(bomber->barBelow);
    EXPECT_TRUE(bomber->randomExplode);
    EXPECT_EQ(bomber->maxExplodeCount, 6);
    EXPECT_FLOAT_EQ(bomber->destroyDuration, 3.f);
    EXPECT_FLOAT_EQ(bomber->getContentSize().height, 600.f);
    EXPECT_EQ(bomber->hitShapes.size(), 2u);

    step(1);
    EXPECT_NEAR(bomber->getPositionX(), 0.5f * W, 1e-3f);
    // It starts at -300, half its height of 600 below the bottom edge, and climbs 0.05 * 1920 / 60
    // = 1.6 per frame: -298.4 after one frame, -202.4 after 61.
    EXPECT_NEAR(bomber->getPositionY(), -300.f + 0.05f * 1920.f / 60.f, 1e-3f);
    step(60);
    EXPECT_NEAR(bomber->getPositionY(), -300.f + 0.05f * 1920.f * 61.f / 60.f, 0.05f);
}

TEST_F(SupportBomberTest, ItsTwoTurretsSwitchToTheirDefaultAtTheFirstDueShot) {
    ASSERT_NE(bomber, nullptr);
    ASSERT_EQ(bomber->components.size(), 2u);
    const float side[2] = {-209.f, 209.f};
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(k);
        auto* t = dynamic_cast<GameComponent*>(bomber->getComponent(static_cast<char>(k)));
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->objectType, kavro::OBJ_COMPONENT);
        EXPECT_EQ(t->team, GameObject::TEAM_PLAYER);
        EXPECT_EQ(t->getPosition(), Vec2(side[k], 15.f));
        EXPECT_EQ(t->restPos, t->getPosition());
        EXPECT_EQ(t->tiltPos, t->getPosition());
        EXPECT_EQ(t->getLocalZOrder(), -1);
        EXPECT_EQ(t->defaultInfo.shotCount, -1);
        EXPECT_EQ(t->defaultInfo.damage, 4.f);
        EXPECT_EQ(t->shotsLeft, 0);
    }
    // Taken before the first frame, because the turrets fire nothing in that one and two shots
    // each in the next.
    const int before = scene()->objectCounter;
    step(1);
    EXPECT_EQ(scene()->objectCounter, before);
    // Both turrets: one shot from the switch to the default and the one that was due.
    step(1);
    EXPECT_EQ(scene()->objectCounter, before + 4);
    for (int n = before + 1; n <= before + 4; ++n) {
        auto* b = named<GameObject>("bullet_" + std::to_string(n));
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->contactDamage, 4);
        EXPECT_EQ(b->team, GameObject::TEAM_PLAYER);
    }
    // The count goes from 0 to below zero and is still negative after two shots, so the default's
    // shotCount of -1 does not run out.
    for (GameObject* t : bomber->components) EXPECT_LT(static_cast<GameComponent*>(t)->shotsLeft, 0);
}

TEST_F(SupportBomberTest, EachTurretAimsAtTheNearestEnemyInItsSectorBeyondItsMinimumDistance) {
    ASSERT_NE(bomber, nullptr);
    // Parked mid-screen, so its surroundings are on the screen.
    step(1);
    // Without this the bomber would go on climbing, and the enemy positions worked out from the
    // gun below would no longer match.
    bomber->stopMoving();
    bomber->setPosition(0.5f * W, 700.f);
    auto* leftGun = static_cast<GameComponent*>(bomber->components[0]);
    auto* rightGun = static_cast<GameComponent*>(bomber->components[1]);
    const Vec2 gun = kavro::GameUtils::convertGameObjectToWorldSpace(Vec2(), leftGun);
    auto at = [&](float rot, float distance) {
        Vec2 n;
        kavro::GameUtils::rotToNormal(rot, n);
        return gun + n * distance;
    };
    // -60 degrees is in the left sector (-70..30) only; the nearer one is inside the minimum distance.
    GameObject* enemy = spawn(kavro::OBJ_GAME_OBJECT, at(-60.f, 300.f), GameObject::TEAM_ENEMY, 1e6f);
    // At -40 degrees this one is inside the left sector as well, so only its distance of 120 rules
    // it out; a turret that ignored the minimum would pick it over the one at 300.
    spawn(kavro::OBJ_GAME_OBJECT, at(-40.f, 120.f), GameObject::TEAM_ENEMY, 1e6f);
    step(60);
    EXPECT_EQ(leftGun->target, enemy);
    // std::remainder brings the difference into -180..180, so a heading stored as 300 passes just
    // like -60.
    EXPECT_NEAR(std::remainder(leftGun->getRotation() + 60.f, 360.f), 0.f, 1.f);
    EXPECT_NEAR(std::remainder(rightGun->getRotation(), 360.f), 0.f, 1e-3f);

    // Nothing left in reach: back to the rest heading.
    for (GameObject* o : std::vector<GameObject*>(live().begin(), live().end()))
        if (o->team == GameObject::TEAM_ENEMY) {
            // With the destroy animation off, the enemies need no frames to play one. The loop
            // walks a copy of live(), since destroying objects may change the list itself.
            o->hasDestroyAnim = false;
            o->destroy();
        }
    step(2);
    EXPECT_NEAR(std::remainder(leftGun->getRotation(), 360.f), 0.f, 1e-3f);
}

}  // namespace
