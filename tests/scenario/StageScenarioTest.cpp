#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/core/Director.h"
#include "game/app/GameUtils.h"
#include "game/combat/Character.h"
#include "game/model/GameModel.h"
#include "game/model/IntVal.h"
#include "game/stage/InGame.h"
#include "game/stage/InGameObjectType.h"
#include "game/stage/InGameTask.h"
#include "game/world/GameObject.h"
#include "game/world/GameScene.h"
#include "game/world/StageServices.h"
#include "support/WorldFixture.h"

namespace {

using kavro::GameObject;
using kavro::GameScene;
using kavro::InGame;

constexpr float DT = 1.f / 60.f;

// How many objects a task makes when it runs, repeats and members included.
int spawnsOf(const kavro::BaseJsonTaskObject& t) {
    namespace K = kavro::InGameTasks;
    const int members = t.row * t.col;
    switch (t.type) {
        case K::CREATE_OBJ_SIDE_DOWN:
        case K::CREATE_OBJ_SIDE_DOWN_2:
        case K::CREATE_OBJ_STRAIGHT:
        case K::CREATE_OBJ_STRAIGHT_2:
        case K::CREATE_OBJ_TOP_CURVE:
        case K::CREATE_OBJ_TOP_CURVE_2:
            return 1;
        case K::CREATE_ARROWS_STRAIGHT:
            return members;
        case K::CREATE_TEAM_PATH:
            return t.childTask ? members * spawnsOf(*t.childTask) : 0;
        case K::MULTI_TASK:
            return t.childTask ? std::max(1, static_cast<int>(t.loopCount)) * spawnsOf(*t.childTask) : 0;
        default:
            return 0;
    }
}

bool isBossKind(int32_t kind) {
    namespace T = kavro::InGameObjectTypes;
    return kind == T::JET || kind == T::HELI_1 || kind == T::HELI_2 || kind == T::BOOMER;
}

// Hands messages and hits on to the scene and only records the end of the stage, as the popups would mark it.
struct RecordingServices : kavro::StageServices {
    explicit RecordingServices(GameScene* s) : scene(s) {}
    void showInGameMessage(const std::string& key, float duration, bool slowMotion, const std::string& text) override {
        scene->GameScene::showInGameMessage(key, duration, slowMotion, text);
    }
    void setEnemyHit() override { scene->GameScene::setEnemyHit(); }
    void showWinPopup() override {
        ++wins;
        scene->getStageRun()->isStageOver = true;
    }
    void showLosePopup() override {
        ++losses;
        scene->getStageRun()->isStageOver = true;
    }
    GameScene* scene;
    int wins = 0;
    int losses = 0;
};

// A packaged stage played headless from the configuration, as the stage-select screen starts it, with a
// player's plane that cannot be shot down and a finger that never touches the screen.
class StageScenarioTest : public testing_support::GameSceneFixture, public testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        srand48(20261223 + GetParam());
        kavro::GameModel* m = kavro::GameModel::getInstance();
        saved_ = {m->currentStage, m->scoredStageCount, m->playMode, m->isBossReplay, m->normalScores};
        m->loadMapData();
        ASSERT_EQ(m->getConfigState(), kavro::GameModel::ConfigState::OK) << m->getConfigMessage();
        m->currentStage = GetParam();
        m->scoredStageCount = 0;
        m->playMode = 2;
        m->isBossReplay = false;
        m->normalScores.assign(kavro::GameModel::STAGE_COUNT, kavro::IntVal());
        GameSceneFixture::SetUp();
        services_ = std::make_unique<RecordingServices>(scene());
        scene()->setStageServices(services_.get());
    }
    void TearDown() override {
        GameSceneFixture::TearDown();
        services_.reset();
        kavro::GameModel* m = kavro::GameModel::getInstance();
        m->currentStage = saved_.currentStage;
        m->scoredStageCount = saved_.scoredStageCount;
        m->playMode = saved_.playMode;
        m->isBossReplay = saved_.isBossReplay;
        m->normalScores = saved_.normalScores;
    }
    GameScene* makeScene() override { return GameScene::create(); }
    InGame* run() const { return scene()->getStageRun(); }

    struct Ran {
        int index;
        float clock;
    };

    // One frame; notes the tasks that ran in it and keeps the plane alive.
    void frame() {
        const int before = run()->nextTaskIndex;
        step(1, DT);
        for (int i = before; i < run()->nextTaskIndex; ++i) timeline.push_back({i, run()->stageTime});
        if (kavro::Character* plane = scene()->character) {
            if (plane->maxHp < IMMORTAL_HP) plane->setTotalHp(IMMORTAL_HP);
            planeSeen = true;
        }
        std::set<const GameObject*> now;
        for (GameObject* o : live()) {
            if (o->team == GameObject::TEAM_ENEMY && o->isOnScreen()) ++enemyFramesOnScreen;
            // What the script made: new in the list, or back in it from the pool; the boss formation apart.
            if (o->inGameType == 0 || o->isComponent) continue;
            now.insert(o);
            if (!lastLive.count(o) && !run()->isBossFight) ++spawned;
        }
        lastLive.swap(now);
    }

    static constexpr float IMMORTAL_HP = 1e7f;
    std::vector<Ran> timeline;
    bool planeSeen = false;
    long enemyFramesOnScreen = 0;
    int spawned = 0;
    std::set<const GameObject*> lastLive;
    std::unique_ptr<RecordingServices> services_;

private:
    struct Saved {
        int currentStage;
        int scoredStageCount;
        int playMode;
        bool isBossReplay;
        std::vector<kavro::IntVal> normalScores;
    };
    Saved saved_{};
};

TEST_P(StageScenarioTest, ScriptRunsToTheBossFightAndDestroyingTheBossesWinsTheStage) {
    const int stage = GetParam();
    const std::vector<kavro::BaseJsonTaskObject>& tasks = run()->tasks;
    ASSERT_FALSE(tasks.empty()) << "stage " << stage << " has no tasks";
    float bossTaskTime = -1.f;
    for (const auto& t : tasks)
        if (t.type == kavro::InGameTasks::CREATE_BOSS_STAGE) bossTaskTime = t.time;
    ASSERT_GE(bossTaskTime, 0.f);

    // The normal part of the stage: the script up to the boss fight, two real seconds after its task.
    const int limit = static_cast<int>((bossTaskTime + 10.f) / DT);
    int frames = 0;
    while (!run()->isBossFight && frames < limit) {
        frame();
        ++frames;
        ASSERT_EQ(services_->wins + services_->losses, 0) << "the stage ended before its boss fight";
    }
    ASSERT_TRUE(run()->isBossFight) << "no boss fight after " << frames << " frames";
    EXPECT_NEAR(run()->stageTime, bossTaskTime + 2.f, 0.1f);

    // Every task ran once, in list order, in the first frame past its time.
    ASSERT_EQ(timeline.size(), tasks.size());
    std::string log;
    for (size_t i = 0; i < timeline.size(); ++i) {
        const kavro::BaseJsonTaskObject& t = tasks[static_cast<size_t>(timeline[i].index)];
        EXPECT_EQ(timeline[i].index, static_cast<int>(i));
        EXPECT_GT(timeline[i].clock, t.time) << t.name;
        EXPECT_LE(timeline[i].clock, t.time + DT + 1e-4f) << t.name;
        char line[96];
        std::snprintf(line, sizeof line, " %.2f %s", static_cast<double>(timeline[i].clock), t.name.c_str());
        log += line;
    }
    std::printf("stage %d:%s\n", stage, log.c_str());
    int expectedSpawns = 0;
    for (const auto& t : tasks) expectedSpawns += spawnsOf(t);
    EXPECT_EQ(spawned, expectedSpawns) << "objects made by the script";
    EXPECT_TRUE(planeSeen);
    EXPECT_GT(enemyFramesOnScreen, 0) << "no enemy was ever on screen";
    EXPECT_GE(kavro::GameModel::getInstance()->scoredStageCount, stage + 1);

    // The formation is in (for the jet stages, once every jet has been launched).
    for (int i = 0; i < 120 && run()->jetsLaunched < run()->jetsToLaunch; ++i) frame();
    EXPECT_EQ(run()->jetsLaunched, run()->jetsToLaunch);
    size_t bosses = 0;
    for (GameObject* o : live())
        if (o->team == GameObject::TEAM_ENEMY && o->active && isBossKind(o->inGameType)) ++bosses;
    EXPECT_GT(bosses, 0u) << "no boss came in";

    // Shoot everything down; the end check starts the win sequence (slow motion, the plane marked as having
    // cleared the stage) and the popup follows on real time.
    const int winLimit = static_cast<int>(20.f / DT);
    bool slowed = false, cleared = false;
    for (int i = 0; i < winLimit && services_->wins == 0; ++i) {
        for (GameObject* o : std::vector<GameObject*>(live()))
            if (o->team == GameObject::TEAM_ENEMY && o->active && !o->isComponent) o->setHp(0);
        frame();
        slowed = slowed || engine::Director::getInstance()->getTimeScale() < 1.f;
        cleared = cleared || (scene()->character && scene()->character->stageCleared);
    }
    EXPECT_EQ(services_->wins, 1);
    EXPECT_EQ(services_->losses, 0);
    EXPECT_TRUE(slowed);
    EXPECT_TRUE(cleared);
    EXPECT_FLOAT_EQ(engine::Director::getInstance()->getTimeScale(), 1.f);
    // Over: the step no longer runs the fight.
    const int launched = run()->jetsLaunched;
    run()->jetsToLaunch = launched + 1;
    frame();
    EXPECT_EQ(run()->jetsLaunched, launched);
}

INSTANTIATE_TEST_SUITE_P(EveryPackagedStage, StageScenarioTest, testing::Range(0, 12),
                         [](const testing::TestParamInfo<int>& info) { return "Stage" + std::to_string(info.param); });

}  // namespace
