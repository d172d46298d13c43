#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>
#include <string>

#include "engine/core/Director.h"
#include "engine/input/EventDispatcher.h"
#include "engine/platform/KeyValueStore.h"
#include "engine/render/SpriteFrameCache.h"
#include "game/app/GameUtils.h"
#include "game/combat/Character.h"
#include "game/model/GameModel.h"
#include "game/pilot/AutoPilot.h"
#include "game/stage/CombatDemoScene.h"
#include "game/stage/InGame.h"
#include "game/ui/LoadingScene.h"
#include "game/world/GameObject.h"
#include "game/world/GameObjectPool.h"
#include "support/WorldFixture.h"
#include "unit/game/stage/StageRunFixture.h"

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

// A real finger takes the plane over and holds it still at the left edge: a plane that stays put is worn down by
// the enemies' fire (its guns clear most of what comes at it, so it takes minutes), and the demo sends a new one.
TEST_F(CombatScenarioTest, APlaneHeldStillIsShotDownAndComesBackAndTheFightGoesOn) {
    constexpr int PLAYER = 1;
    const engine::Vec2 leftEdge(0.1f * kavro::GameUtils::SCREEN_W, 0.1f * kavro::GameUtils::SCREEN_H);
    play(0.5f);
    ASSERT_NE(scene()->character, nullptr);
    engine::EventDispatcher::getInstance().touchBegan(PLAYER, leftEdge);
    float lastX = 0.f;
    for (int frame = 0; scene()->character && frame < 300 * 60; ++frame) {
        lastX = scene()->character->getPositionX();
        step(1);
    }
    ASSERT_EQ(scene()->character, nullptr) << "still flying after 300 s under fire, hp " << scene()->character->hp;
    EXPECT_GE(scene()->stats.damageTaken, CombatDemoScene::PLANE_HP);
    EXPECT_LT(lastX, 0.2f * kavro::GameUtils::SCREEN_W) << "the finger did not hold it";
    engine::EventDispatcher::getInstance().touchEnded(PLAYER, leftEdge);

    // The wait is game time, and the loss leaves the game in slow motion until the new plane is up.
    int frames = 0;
    while (!scene()->character && frames++ < 30 * 60) step(1);
    ASSERT_NE(scene()->character, nullptr);
    EXPECT_EQ(demo()->stats().planesLost, 1u);
    EXPECT_FLOAT_EQ(engine::Director::getInstance()->getTimeScale(), 1.f);
    const uint64_t before = demo()->stats().shotDown;
    play(15.f);
    EXPECT_GT(demo()->stats().shotDown, before);
}

// A hard stage as the stage list starts it, with its popups: the finger is put down where the plane starts and
// never moves, and the first waves shoot the plane down. The lose page drops in and its replay button starts the
// stage again.
class LostStageTest : public testing_support::StageRunFixture {
protected:
    static constexpr int STAGE = 11;  // the last stage: its first waves are the heaviest
    void prepareModel(kavro::GameModel& m) override {
        m.currentStage = STAGE;
        m.playMode = 2;
        engine::SpriteFrameCache& frames = engine::SpriteFrameCache::getInstance();
        for (const std::string& sheet : kavro::LoadingScene::inGameSheets())
            if (!frames.isPlistLoaded(sheet + ".plist")) {
                std::string error;
                EXPECT_TRUE(frames.addSpriteFramesWithFile(sheet + ".plist", &error)) << error;
            }
    }
    bool runsScript() const override { return true; }
    void SetUp() override {
        srand48(1);
        StageRunFixture::SetUp();
        pilotHook_ = engine::Director::getInstance()->addFrameHook([this](float dt) { pilot_.step(dt); });
    }
    void TearDown() override {
        engine::Director::getInstance()->removeFrameHook(pilotHook_);
        StageRunFixture::TearDown();
    }

    kavro::AutoPilot pilot_{kavro::AutoPilot::Skill::PASSIVE};
    int pilotHook_ = -1;
};

TEST_F(LostStageTest, AFingerHeldStillIsShotDownByTheWavesAndTheLosePageShows) {
    float startingHp = 0.f;
    for (int frame = 0; frame < 120 * 60 && !run()->isStageOver; ++frame) {
        step(1);
        if (startingHp == 0.f && scene()->character) startingHp = scene()->character->maxHp;
    }
    ASSERT_TRUE(run()->isStageOver) << "the plane outlived two minutes of the stage";
    ASSERT_GT(startingHp, 0.f) << "the stage never made its plane";
    EXPECT_EQ(scene()->character, nullptr);
    EXPECT_GE(scene()->stats.damageTaken, std::trunc(startingHp)) << "the plane was not worn down by hits";
    EXPECT_FALSE(run()->stageWon);
    EXPECT_FALSE(run()->isBossFight);

    engine::Node* popup = run()->resultPopup;
    EXPECT_TRUE(shown(popup));
    EXPECT_TRUE(shown(find(popup, "lose")));
    EXPECT_FALSE(shown(find(popup, "win")));
    realSeconds(1.05f);
    EXPECT_FLOAT_EQ(popup->getPositionY(), 0.5f * kavro::GameUtils::SCREEN_H);
    // A loss before the boss stores nothing.
    EXPECT_EQ(model().stars[static_cast<size_t>(STAGE)].getVal(), 0);
    EXPECT_EQ(model().finalScores[static_cast<size_t>(STAGE)].getVal(), 0);
    EXPECT_FALSE(engine::KeyValueStore::getInstance().hasKey(kavro::GameModel::KEY_GAME_DATA_HARD));

    tap(find(popup, "replayBtn"));
    step(1);
    EXPECT_NE(dynamic_cast<kavro::LoadingScene*>(engine::Director::getInstance()->getRunningScene()), nullptr);
}

}  // namespace
