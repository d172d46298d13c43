#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "engine/core/Director.h"
#include "game/app/GameApplication.h"
#include "game/app/KTween.h"
#include "game/combat/Character.h"
#include "game/model/GameModel.h"
#include "game/pilot/AutoPilot.h"
#include "game/pilot/StageReport.h"
#include "game/stage/InGame.h"
#include "game/ui/GameInfoCon.h"
#include "game/world/GameObject.h"
#include "game/world/GameScene.h"
#include "support/StagePlay.h"
#include "support/WorldFixture.h"

namespace {

using kavro::AutoPilot;
using kavro::GameObject;
using kavro::GameScene;
using kavro::InGame;

constexpr float DT = 1.f / 60.f;
constexpr float SHORTEST_NORMAL_PART = 100.f;  // seconds of the stage clock before the boss is announced
constexpr float GAME_TIME_LIMIT = 1500.f;      // a stage that runs longer than this never ends

// A packaged stage as the stage list starts it: the real in-game scene with its popups, played headless by the
// autoplay pilot through touches, with the application's tweens running in real time as they do in the game.
class StageScenarioTest : public testing_support::GameSceneFixture,
                          public testing::WithParamInterface<std::tuple<int, int>> {
protected:
    static int stageOf() { return std::get<0>(GetParam()); }
    static int modeOf() { return std::get<1>(GetParam()); }

    void SetUp() override {
        srand48(1);
        saved_.save();
        // A mode never played before.
        ASSERT_NO_FATAL_FAILURE(testing_support::startFirstPlay(stageOf(), modeOf()));
        kavro::KTween::getInstance()->removeAllTweens();
        ASSERT_NO_FATAL_FAILURE(testing_support::addStageSheets());
        GameSceneFixture::SetUp();
        tweenHook_ = engine::Director::getInstance()->addFrameHook(kavro::GameApplication::updateTweens);
    }
    void TearDown() override {
        engine::Director::getInstance()->removeFrameHook(tweenHook_);
        if (pilotHook_ >= 0) engine::Director::getInstance()->removeFrameHook(pilotHook_);
        // The popups' tweens hold nodes of this scene; leaving a stage drops them as well.
        kavro::KTween::getInstance()->removeAllTweens();
        GameSceneFixture::TearDown();
        saved_.restore();
    }
    GameScene* makeScene() override { return GameScene::create(); }
    InGame* run() const { return scene()->getStageRun(); }

    // The pilot's finger, after each frame's world step as in the executable.
    void fly(AutoPilot::Skill skill) {
        pilot_ = std::make_unique<AutoPilot>(skill);
        if (pilotHook_ < 0)
            pilotHook_ = engine::Director::getInstance()->addFrameHook([this](float dt) {
                pilot_->step(dt);
                report_.step();
            });
    }
    bool over() const { return run()->isStageOver; }
    bool tooLong() const { return run()->stageTime > GAME_TIME_LIMIT; }
    // The run as it stands, and the enemies still in play: what keeps a fight from ending.
    std::string where() const {
        std::string text = "stage " + std::to_string(stageOf() + 1) + (modeOf() == 2 ? " hard: " : " easy: ") +
                           kavro::StageReport::describe(*scene(), 0, 0);
        int listed = 0;
        for (const GameObject* o : scene()->objects)
            if (o->active && o->team == GameObject::TEAM_ENEMY && !o->isComponent && listed++ < 8) {
                char line[128];
                std::snprintf(line, sizeof line, "\n  still in play: %s (kind %d) at (%.0f, %.0f), hp %.0f",
                              o->getName().c_str(), o->inGameType, o->getPositionX(), o->getPositionY(), o->hp);
                text += line;
            }
        return text;
    }

    std::unique_ptr<AutoPilot> pilot_;
    kavro::StageReport report_;

private:
    testing_support::SavedPlayRecord saved_;
    int tweenHook_ = -1;
    int pilotHook_ = -1;
};

// Nothing is changed by hand: the pilot flies, aims and uses items the way a player's finger can.
TEST_P(StageScenarioTest, FullPilotWinsTheStageFromItsStart) {
    fly(AutoPilot::Skill::FULL);
    float bossAnnounced = -1.f;
    while (!over() && !tooLong()) {
        step(1, DT);
        if (bossAnnounced < 0.f && scene()->infoCon && scene()->infoCon->isTiming()) bossAnnounced = run()->stageTime;
    }
    ASSERT_TRUE(over()) << where() << ": the stage did not end";
    EXPECT_TRUE(run()->stageWon) << where();
    EXPECT_GE(bossAnnounced, SHORTEST_NORMAL_PART) << where();
    ASSERT_TRUE(report_.isFinished());
    EXPECT_NE(report_.getResultLine().find(" won "), std::string::npos) << report_.getResultLine();
    // The win popup stored what it showed.
    const kavro::GameModel* m = kavro::GameModel::getInstance();
    EXPECT_EQ(m->stars[static_cast<size_t>(stageOf())].getVal(), run()->lastStars);
    EXPECT_GE(run()->lastStars, 1);
}

// The waves are let through: a finger that never moves and a plane that cannot be shot down. Every task runs
// once, in order, in the first frame past its time (none lies beyond the boss fight, where it would never run),
// and the boss fight follows; once the full pilot takes over and shoots down what is left, the win popup shows.
// An enemy that never leaves the screen by itself keeps that fight from ending, and fails here.
TEST_P(StageScenarioTest, WavesLetThroughStillLeadToTheBossAndItsDefeatWins) {
    fly(AutoPilot::Skill::PASSIVE);
    const std::vector<kavro::BaseJsonTaskObject>& tasks = run()->tasks;
    ASSERT_FALSE(tasks.empty()) << where();

    constexpr float IMMORTAL_HP = 1e7f;
    std::vector<std::pair<int, float>> ran;
    while (!run()->isBossFight && !over() && !tooLong()) {
        const int before = run()->nextTaskIndex;
        step(1, DT);
        for (int i = before; i < run()->nextTaskIndex; ++i) ran.emplace_back(i, run()->stageTime);
        if (kavro::Character* plane = scene()->character)
            if (plane->maxHp < IMMORTAL_HP) plane->setTotalHp(IMMORTAL_HP);
    }
    ASSERT_TRUE(run()->isBossFight) << where();
    ASSERT_FALSE(over()) << where() << ": the stage ended before its boss fight";
    ASSERT_EQ(ran.size(), tasks.size()) << where();
    for (size_t i = 0; i < ran.size(); ++i) {
        const kavro::BaseJsonTaskObject& t = tasks[static_cast<size_t>(ran[i].first)];
        EXPECT_EQ(ran[i].first, static_cast<int>(i));
        EXPECT_GT(ran[i].second, t.time) << t.name;
        EXPECT_LE(ran[i].second, t.time + DT + 1e-4f) << t.name;
    }

    fly(AutoPilot::Skill::FULL);
    while (!over() && !tooLong()) {
        step(1, DT);
        if (kavro::Character* plane = scene()->character)
            if (plane->maxHp < IMMORTAL_HP) plane->setTotalHp(IMMORTAL_HP);
    }
    ASSERT_TRUE(over()) << where() << ": the boss fight did not end";
    EXPECT_TRUE(run()->stageWon) << where();
}

std::string caseName(const testing::TestParamInfo<std::tuple<int, int>>& info) {
    return "Stage" + std::to_string(std::get<0>(info.param) + 1) + (std::get<1>(info.param) == 2 ? "Hard" : "Easy");
}

INSTANTIATE_TEST_SUITE_P(EveryPackagedStage, StageScenarioTest,
                         testing::Combine(testing::Range(0, 12), testing::Values(1, 2)), caseName);

}  // namespace
