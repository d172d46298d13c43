/*
 * Steps a game scene frame by frame and checks that enemies, bullets and effects pass between the
 * scene and the object pool with exact bookkeeping. The first test plays 3600 frames, testing
 * counts and references every 60, then swaps in an empty scene and expects the pool to hold what
 * the old one used. The second plays 900 frames twice and compares the results exactly. The pool,
 * the game model, the Director and the drand48 generator are global, so the second run has to
 * reset what the first one left in them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/core/Director.h"
#include "engine/platform/FileUtils.h"
#include "game/app/GameUtils.h"
#include "game/model/GameModel.h"
#include "game/world/BaseEffect.h"
#include "game/world/GameObject.h"
#include "game/world/GameObjectPool.h"
#include "game/world/WorldDemoScene.h"
#include "support/TestAssets.h"
#include "support/WorldFixture.h"

namespace {

using kavro::GameObject;
using kavro::GameObjectPool;
using kavro::WorldDemoScene;

// The world demo played headless: formations cross the screen under fire from three guns.
class WorldScenarioTest : public testing_support::GameSceneFixture {
protected:
    // The search paths and the seed are set before the base fixture's set-up, so whatever that
    // loads or draws at random already depends on them.
    void SetUp() override {
        auto& files = engine::FileUtils::getInstance();
        savedPaths_ = files.getSearchPaths();
        files.setSearchPaths(testing_support::testAssetDirs());
        srand48(20261223);
        GameSceneFixture::SetUp();
    }
    void TearDown() override {
        GameSceneFixture::TearDown();
        engine::FileUtils::getInstance().setSearchPaths(savedPaths_);
    }
    kavro::GameScene* makeScene() override { return WorldDemoScene::create(); }
    WorldDemoScene* demo() const { return static_cast<WorldDemoScene*>(scene()); }
    static GameObjectPool* pool() { return GameObjectPool::getInstance(); }

    static bool isEnemy(const GameObject* o) {
        return o->team == GameObject::TEAM_ENEMY && o->objectType == kavro::OBJ_ANGLE_OBJECT;
    }

    // Everything the pools and the scene hold adds up, and nothing holds a reference it should not.
    void expectBalanced() const {
        const WorldDemoScene::Stats& s = demo()->stats();
        // Objects that entered equal objects that left plus those still present: with 30 created,
        // 50 reused and 65 destroyed, 15 must be live.
        EXPECT_EQ(s.created + s.reused, s.destroyed + live().size());
        const std::vector<GameObject*>& parked = pool()->inGamePool[WorldDemoScene::ENEMY_KIND];
        for (GameObject* e : pool()->retained) {
            const bool inScene = std::count(live().begin(), live().end(), e) == 1;
            const bool inPool = std::count(parked.begin(), parked.end(), e) == 1;
            // Comparing two flags for inequality demands exactly one of them. An enemy in neither
            // place, in both, or listed twice in the one it is in fails, since a count of 2 also
            // makes its flag false.
            ASSERT_NE(inScene, inPool) << e->getName();
            // In the scene: its layer and the pool. Parked: the pool alone.
            ASSERT_EQ(e->getReferenceCount(), inScene ? 2u : 1u) << e->getName();
            ASSERT_EQ(e->getParent() != nullptr, inScene) << e->getName();
        }
        for (const std::vector<kavro::PathObject*>* freeList : {&pool()->freeBullets, &pool()->freeEffects})
            for (kavro::PathObject* p : *freeList) {
                ASSERT_EQ(p->getParent(), nullptr);
                ASSERT_EQ(p->getReferenceCount(), 1u);
            }
        for (GameObject* o : live()) {
            if (!o->poolManaged) continue;
            ASSERT_EQ(o->getReferenceCount(), 2u) << o->getName();
        }
    }

private:
    std::vector<std::string> savedPaths_;
};

TEST_F(WorldScenarioTest, SixtySecondsOfFormationsAreHitExplodeAndReuseThePoolsWithoutLeaks) {
    ASSERT_TRUE(demo()->hasAtlases()) << "the generated atlases were not found on BRONTEL_ASSETS";
    int flashes = 0;
    size_t mostLive = 0;
    for (int frame = 1; frame <= 3600; ++frame) {
        step(1);
        // Counts enemy-frames rather than hits: one enemy highlighted for five frames adds five.
        for (GameObject* o : live())
            if (isEnemy(o) && o->isHighlighted) ++flashes;
        mostLive = std::max(mostLive, live().size());
        if (frame % 60 == 0) {
            SCOPED_TRACE(frame);
            expectBalanced();
            // The assertions in expectBalanced return from that function alone, so the test has to
            // stop itself here.
            if (HasFatalFailure()) return;
        }
    }
    EXPECT_NEAR(demo()->stageTime, 60.f, 0.05f);
    const WorldDemoScene::Stats& s = demo()->stats();
    const GameObjectPool::Stats& p = pool()->stats();
    EXPECT_GE(s.waves, 24u);
    const std::string sums = "world: created " + std::to_string(s.created) + ", destroyed " +
                             std::to_string(s.destroyed) + ", reused " + std::to_string(s.reused) + ", live " +
                             std::to_string(live().size()) + ",";
    // A prefix test. The comma that ends sums closes the last number, so live 1 does not match
    // live 12.
    EXPECT_EQ(demo()->summaryLine().rfind(sums, 0), 0u) << demo()->summaryLine();
    EXPECT_GT(flashes, 0);
    EXPECT_GE(s.kills, 40u);
    EXPECT_EQ(kavro::GameModel::getInstance()->score.getVal(), static_cast<int>(s.kills) * 40);
    EXPECT_GT(p.effectsMade, 0u);
    // Without pools (the sanitizer build) every object is new and freed when it leaves; the balance above holds.
    if (!GameObjectPool::reuseEnabled()) GTEST_SKIP() << "built without object pools: the reuse figures do not apply";
    EXPECT_GT(p.effectsReused, p.effectsMade);
    EXPECT_GT(p.bulletsReused, p.bulletsMade);
    EXPECT_GT(p.enemiesReused, 0u);
    // Reuse keeps what is ever made near what is alive at once.
    EXPECT_LE(pool()->retained.size(), 2u * WorldDemoScene::WAVE_SIZE * 3u);
    EXPECT_LE(p.bulletsMade, mostLive + 10u);

    // The scene goes: its planes move to the pool and every bullet and effect is back on a free list.
    engine::Director::getInstance()->replaceScene(engine::Scene::create());
    step(2);
    EXPECT_EQ(pool()->inGamePool[WorldDemoScene::ENEMY_KIND].size(), pool()->retained.size());
    for (GameObject* e : pool()->retained) {
        EXPECT_EQ(e->getParent(), nullptr);
        EXPECT_EQ(e->getReferenceCount(), 1u);
    }
    EXPECT_EQ(pool()->freeBullets.size(), p.bulletsMade);
    EXPECT_EQ(pool()->freeEffects.size(), p.effectsMade);
    for (int k = 0; k < kavro::BaseEffect::KIND_COUNT; ++k) EXPECT_EQ(kavro::BaseEffect::effectCount[k], 0) << k;
}

TEST_F(WorldScenarioTest, TheSameSeedPlaysTheSameBattle) {
    auto play = [this]() {
        step(900);
        std::vector<float> trace;
        for (GameObject* o : live()) {
            trace.push_back(o->getPositionX());
            trace.push_back(o->getPositionY());
            trace.push_back(o->hp);
        }
        return std::make_pair(demo()->summaryLine(), trace);
    };
    const auto first = play();

    // The first scene has to leave before the pool is cleared, since its objects go back to the
    // pool as it goes. Parked objects or old figures would turn creations into reuses in the
    // second summary.
    engine::Director::getInstance()->replaceScene(engine::Scene::create());
    step(1);
    pool()->clear();
    pool()->resetStats();
    kavro::GameModel::getInstance()->score = 0;
    srand48(20261223);
    WorldDemoScene* again = WorldDemoScene::create();
    engine::Director::getInstance()->replaceScene(again);
    // One frame to bring the new scene in and 899 more make the same 900 as in the first run.
    step(1);
    ASSERT_EQ(kavro::GameUtils::gameScene, again);
    step(899);
    std::vector<float> trace;
    for (GameObject* o : again->objects) {
        trace.push_back(o->getPositionX());
        trace.push_back(o->getPositionY());
        trace.push_back(o->hp);
    }
    EXPECT_EQ(again->summaryLine(), first.first);
    // Floats are compared exactly and in list order, so even a different order of the same objects
    // counts as a different battle.
    EXPECT_EQ(trace, first.second);
}

}  // namespace
