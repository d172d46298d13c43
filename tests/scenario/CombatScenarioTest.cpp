#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>

#include "engine/core/Director.h"
#include "game/app/GameUtils.h"
#include "game/combat/Character.h"
#include "game/model/GameModel.h"
#include "game/stage/CombatDemoScene.h"
#include "game/world/GameObject.h"
#include "game/world/GameObjectPool.h"
#include "support/WorldFixture.h"

namespace {

using kavro::CombatDemoScene;
using kavro::GameObject;
using kavro::GameObjectPool;

// The hand-written stage played headless: the scripted finger steers the plane through every enemy class.
class CombatScenarioTest : public testing_support::GameSceneFixture {
protected:
    void SetUp() override {
        srand48(20261223);
        GameSceneFixture::SetUp();
    }
    kavro::GameScene* makeScene() override { return CombatDemoScene::create(); }
    CombatDemoScene* demo() const { return static_cast<CombatDemoScene*>(scene()); }

    // Steps `seconds` of unscaled frames, noting what a player would see.
    void play(float seconds) {
        const int frames = static_cast<int>(seconds * 60.f);
        for (int i = 0; i < frames; ++i) {
            step(1);
            if (engine::Director::getInstance()->getTimeScale() < 1.f) sawSlowMotion = true;
            if (kavro::Character* plane = scene()->character) {
                minX = std::min(minX, plane->getPositionX());
                maxX = std::max(maxX, plane->getPositionX());
            }
            std::set<const GameObject*> seen;
            for (const GameObject* o : live()) {
                ASSERT_TRUE(seen.insert(o).second) << o->getName() << " listed twice";
                ASSERT_TRUE(o->isComponent || o->getParent() != nullptr) << o->getName() << " listed but detached";
            }
        }
    }

    bool sawSlowMotion = false;
    float minX = 1e9f, maxX = -1e9f;
};

TEST_F(CombatScenarioTest, AMinuteOfTheHandWrittenStageFightsEveryEnemyClass) {
    play(60.f);
    const CombatDemoScene::Stats& s = demo()->stats();
    EXPECT_GE(s.spawned, 30u);
    EXPECT_GE(s.shotDown, 10u);
    EXPECT_GE(s.slowMotions, 5u);
    EXPECT_TRUE(sawSlowMotion);
    // The plane follows the finger across most of the screen.
    EXPECT_LT(minX, 0.3f * kavro::GameUtils::SCREEN_W);
    EXPECT_GT(maxX, 0.7f * kavro::GameUtils::SCREEN_W);
    const GameObjectPool::Stats& pool = GameObjectPool::getInstance()->stats();
    EXPECT_GT(pool.bulletsMade + pool.bulletsReused, 500u);
    if (GameObjectPool::reuseEnabled()) {
        EXPECT_GT(pool.bulletsReused, pool.bulletsMade);
    }
    EXPECT_NE(demo()->summaryLine().find("combat: spawned "), std::string::npos);
}

TEST_F(CombatScenarioTest, AShotDownPlaneComesBackAndTheFightGoesOn) {
    play(3.f);
    kavro::Character* first = scene()->character;
    ASSERT_NE(first, nullptr);
    first->setHp(0);
    play(1.f);
    EXPECT_EQ(scene()->character, nullptr);
    play(CombatDemoScene::RESPAWN_AFTER + 0.5f);
    ASSERT_NE(scene()->character, nullptr);
    EXPECT_EQ(demo()->stats().planesLost, 1u);
    EXPECT_FLOAT_EQ(engine::Director::getInstance()->getTimeScale(), 1.f);
    const uint64_t before = demo()->stats().shotDown;
    play(15.f);
    EXPECT_GT(demo()->stats().shotDown, before);
}

}  // namespace
