/*
 * Checks how a stage's boss half begins and ends. Most tests set stageIndex on the fixture's stage
 * run, call _createBossStage() directly and read back the live enemies with their layers, first
 * moves and hit shapes. On the jet stages that call merely fills a queue, which update() then
 * empties one jet at a time, and the win has to wait for the last of them. The remaining tests go
 * through the announcement, by createBossStage() or by a scripted task, which stores the score,
 * starts the clock and lets the formation in after a delay.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Director.h"
#include "game/app/GlobalVals.h"
#include "game/app/KTimerManager.h"
#include "game/combat/Character.h"
#include "game/model/GameModel.h"
#include "game/stage/InGame.h"
#include "game/stage/InGameObjectType.h"
#include "game/stage/InGameTask.h"
#include "game/ui/GameInfoCon.h"
#include "game/world/GameLayers.h"
#include "game/world/GameObject.h"
#include "game/world/GameScene.h"
#include "game/world/KRect.h"
#include "game/world/MoveData.h"
#include "unit/game/stage/RunnerFixture.h"

namespace {

using engine::Vec2;
using kavro::BaseJsonTaskObject;
using kavro::GameObject;
using kavro::LinearMoveData;
namespace K = kavro::InGameTasks;
namespace T = kavro::InGameObjectTypes;

// Expected positions are fractions of this size, so 0.5 * W is x 540, and a start at 1.1 * H is y
// 2112, above the top edge at 1920.
constexpr float W = 1080.f;
constexpr float H = 1920.f;

// Gives null both for an object without moves and for one whose first move is not a straight line,
// so callers assert on the result before reading it.
LinearMoveData* firstLine(const GameObject* obj) {
    return obj->moveDatas.empty() ? nullptr : dynamic_cast<LinearMoveData*>(obj->moveDatas.front());
}

class BossStageTest : public testing_support::RunnerFixture {
protected:
    // Every boss object of the stage, as its first step starts it.
    struct Placed {
        int32_t kind;
        Vec2 from;
        // Slots count from 0, which leaves the negative numbers free for the other answers of
        // slotOf().
        int slot;  // -1: the air layer
    };

    // Finds the layer by comparing the parent's identity with the air layer and then with the heli
    // slots in turn.
    int slotOf(const GameObject* o) const {
        kavro::GameLayers* layers = scene()->airLayers;
        if (o->getParent() == layers->airLayer) return -1;
        for (int i = 0; i < kavro::GameLayers::HELI_SLOT_COUNT; ++i)
            if (o->getParent() == layers->getHeliSlot(i)) return i;
        // An object on some other parent gets -2, a value no case expects, so it fails the
        // comparison instead of passing for the air layer.
        return -2;
    }
};

TEST_F(BossStageTest, EachStageBringsInItsFormation) {
    // The gaps between staggered objects are multiplied by this factor. Taking it from GlobalVals
    // keeps the expected heights right whatever its value.
    const float sr = GlobalVals::sr;
    struct Case {
        int stage;
        std::vector<Placed> objects;  // in the order they are made
        int jetsToLaunch;
    };
    // In stage index 6 the third jet is expected at x 648 and y 2112 + 400 * sr, so jets further
    // right start higher up. Stage indexes 9 to 11 make no object at once and just fill the launch
    // queue.
    const Case cases[] = {
        {0, {{T::JET, {0.5f * W, 1.1f * H}, -1}}, 0},
        {1, {{T::HELI_1, {0.5f * W, 1.2f * H}, 0}}, 0},
        {2, {{T::HELI_2, {0.5f * W, 1.2f * H}, 0}}, 0},
        {3, {{T::HELI_1, {0.3f * W, 1.2f * H}, 2}, {T::HELI_1, {0.7f * W, 1.2f * H}, 0}}, 0},
        {4, {{T::HELI_2, {0.3f * W, 1.2f * H}, 2}, {T::HELI_2, {0.7f * W, 1.2f * H}, 0}}, 0},
        {5,
         {{T::JET, {0.2f * W, 1.2f * H}, -1},
          {T::JET, {0.8f * W, 1.2f * H}, -1},
          {T::BOOMER, {0.5f * W, 1.4f * H}, -1}},
         0},
        {6,
         {{T::JET, {0.2f * W, 1.1f * H}, -1},
          {T::JET, {0.4f * W, 1.1f * H + 200.f * sr}, -1},
          {T::JET, {0.6f * W, 1.1f * H + 400.f * sr}, -1},
          {T::JET, {0.8f * W, 1.1f * H + 600.f * sr}, -1},
          {T::BOOMER, {0.2f * W, 1.6f * H}, -1},
          {T::BOOMER, {0.8f * W, 1.6f * H + 500.f * sr}, -1}},
         0},
        {7,
         {{T::BOOMER, {0.2f * W, 1.2f * H}, -1},
          {T::BOOMER, {0.4f * W, 1.2f * H + 500.f * sr}, -1},
          {T::BOOMER, {0.6f * W, 1.2f * H + 1000.f * sr}, -1},
          {T::BOOMER, {0.8f * W, 1.2f * H + 1500.f * sr}, -1}},
         0},
        {8,
         {{T::BOOMER, {0.2f * W, 1.2f * H}, -1},
          {T::BOOMER, {0.4f * W, 1.2f * H + 500.f * sr}, -1},
          {T::BOOMER, {0.6f * W, 1.2f * H + 1000.f * sr}, -1},
          {T::BOOMER, {0.8f * W, 1.2f * H + 1500.f * sr}, -1},
          {T::BOOMER, {0.2f * W, 1.2f * H + 2000.f * sr}, -1},
          {T::BOOMER, {0.4f * W, 1.2f * H + 2500.f * sr}, -1}},
         0},
        {9, {}, 16},
        {10, {}, 32},
        {11, {}, 64},
        {12, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "stage " << c.stage);
        // The cases share one stage run. Without this reset the flag left true by the case before
        // would satisfy the isBossFight check on its own.
        scene()->objects.clear();
        run()->isBossFight = false;
        run()->jetsToLaunch = 0;
        run()->stageIndex = c.stage;
        run()->_createBossStage();
        EXPECT_TRUE(run()->isBossFight);
        EXPECT_TRUE(scene()->isBossFight());  // the scene's end check is armed
        EXPECT_EQ(run()->jetsToLaunch, c.jetsToLaunch);
        const std::vector<GameObject*> made = liveEnemies();
        // Has to stop the test on a mismatch, because the loop below uses the same index for both
        // lists.
        ASSERT_EQ(made.size(), c.objects.size());
        for (size_t i = 0; i < made.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "object " << i);
            const GameObject* o = made[i];
            const Placed& want = c.objects[i];
            EXPECT_EQ(o->inGameType, want.kind);
            EXPECT_EQ(slotOf(o), want.slot);
            EXPECT_TRUE(o->isMoving);
            LinearMoveData* s = firstLine(o);
            ASSERT_NE(s, nullptr);
            EXPECT_TRUE(s->hasStartPos);
            EXPECT_NEAR(s->startPos.x, want.from.x, 1e-3f);
            EXPECT_NEAR(s->startPos.y, want.from.y, 1e-3f);
            if (want.kind == T::HELI_1 || want.kind == T::HELI_2) {
                // A timed glide down to 82 % of the height, easing out.
                EXPECT_NEAR(s->endPos.x, want.from.x, 1e-3f);
                EXPECT_NEAR(s->endPos.y, 0.82f * H, 1e-3f);
                // Speed 0 beside a duration of 2 means the time sets the pace. The height reached
                // is 0.82 * 1920 = 1574.4.
                EXPECT_EQ(s->speed, 0.f);
                EXPECT_FLOAT_EQ(s->duration, 2.f);
                EXPECT_EQ(s->easing, kavro::MoveData::EASE_OUT_CUBIC);
                EXPECT_EQ(o->moveDatas.size(), 1u);
            } else {
                // Jets and bombers stay in the fight off screen, and fly straight down to 90 % of the height first.
                EXPECT_EQ(o->autoRemove, 0.f);
                // Just the first move is pinned down here, ending at 0.9 * 1920 = 1728. Unlike the
                // helicopters, these objects may have further moves queued behind it.
                EXPECT_NEAR(s->endPos.x, want.from.x, 1e-3f);
                EXPECT_NEAR(s->endPos.y, 0.9f * H, 1e-3f);
            }
        }
    }
}

// Stage index 5 brings in two jets and one bomber, so a single formation shows both the replaced
// and the untouched shapes.
TEST_F(BossStageTest, BossJetsAreHitOnFuselageAndWingsOnly) {
    run()->stageIndex = 5;
    run()->_createBossStage();
    struct R {
        float x, y, w, h;
    };
    // Corner and size relative to the jet. The first rectangle is narrow and tall, x -28 to 28 and
    // y -81 to 55; the second is wide and flat, x -63 to 66 and y -58 to -14. Their order matters,
    // as they are compared by index.
    const R expected[] = {{-28.f, -81.f, 56.f, 136.f}, {-63.f, -58.f, 129.f, 44.f}};
    const std::vector<GameObject*> jets = liveOfKind(T::JET);
    ASSERT_EQ(jets.size(), 2u);
    for (const GameObject* jet : jets) {
        ASSERT_EQ(jet->hitShapes.size(), 2u);
        for (size_t i = 0; i < 2; ++i) {
            auto* r = dynamic_cast<kcom::KRect*>(jet->hitShapes[i].get());
            ASSERT_NE(r, nullptr);
            EXPECT_FLOAT_EQ(r->x, expected[i].x);
            EXPECT_FLOAT_EQ(r->y, expected[i].y);
            EXPECT_FLOAT_EQ(r->width, expected[i].w);
            EXPECT_FLOAT_EQ(r->height, expected[i].h);
        }
    }
    // The bomber keeps the catalogue's own shapes.
    ASSERT_EQ(liveOfKind(T::BOOMER).size(), 1u);
    EXPECT_EQ(liveOfKind(T::BOOMER).front()->hitShapes.size(), 2u);
    auto* wing = dynamic_cast<kcom::KRect*>(liveOfKind(T::BOOMER).front()->hitShapes[1].get());
    ASSERT_NE(wing, nullptr);
    EXPECT_FLOAT_EQ(wing->width, 285.f);
}

TEST_F(BossStageTest, JetStageLaunchesItsJetsOnePerFrameWithoutBossShapes) {
    run()->stageIndex = 9;
    run()->_createBossStage();
    EXPECT_TRUE(liveEnemies().empty());
    // Sixteen jets are queued and twenty updates run, so the four spare ones also show that
    // nothing is launched beyond the queue.
    for (int i = 0; i < 20; ++i) run()->update(1.f / 60.f);
    const std::vector<GameObject*> jets = liveOfKind(T::JET);
    ASSERT_EQ(jets.size(), 16u);
    LinearMoveData* last = firstLine(jets.back());
    ASSERT_NE(last, nullptr);
    // The sixteenth jet starts at x 864 and y 2112 + 3000 = 5112, far above the screen.
    EXPECT_NEAR(last->startPos.x, 0.8f * W, 1e-3f);
    EXPECT_NEAR(last->startPos.y, 1.1f * H + 3000.f, 1e-3f);
    // The catalogue's single hit rectangle, not the boss jet's two shapes.
    for (const GameObject* jet : jets) EXPECT_TRUE(jet->hitShapes.empty());
}

// Stages 10 to 12 only queue their jets; the stage run's step launches one a frame.
class JetFormationEndTest : public BossStageTest, public testing::WithParamInterface<int> {};

// Shoots down each jet in the frame it appears, which leaves the sky empty while others are still
// queued. A win check that looked at living enemies alone would fire after the first one.
TEST_P(JetFormationEndTest, TheWinWaitsUntilEveryQueuedJetHasFlownAndBeenShotDown) {
    auto* plane =
        static_cast<kavro::Character*>(spawn(kavro::OBJ_CHARACTER, {540.f, 300.f}, GameObject::TEAM_PLAYER, 100.f));
    // An ordinary enemy still alive when the boss half begins. Its death is the first moment at
    // which the stage could be taken for cleared.
    GameObject* straggler = spawn(1, {400.f, 1500.f}, GameObject::TEAM_ENEMY, 10.f);
    run()->stageIndex = GetParam();
    run()->_createBossStage();
    const int queued = run()->jetsToLaunch;
    // With an empty queue the loop below would not run and the test would say nothing about
    // waiting.
    ASSERT_GT(queued, 0);
    // The script's last enemy goes down before the first jet is in.
    straggler->setHp(0);
    EXPECT_FALSE(plane->stageCleared);
    // Each jet is shot down in the frame it comes in, so the sky is empty after every one of them.
    for (int i = 0; i < queued; ++i) {
        run()->update(1.f / 60.f);
        const std::vector<GameObject*> jets = liveOfKind(T::JET);
        ASSERT_EQ(jets.size(), 1u) << "jet " << i;
        jets.front()->setHp(0);
        // With 16 queued, stageCleared must stay false for i from 0 to 14 and turn true at 15.
        ASSERT_EQ(plane->stageCleared, i == queued - 1) << "jet " << i << " of " << queued;
    }
    // The win itself switches the game to a fifth of its speed.
    EXPECT_FLOAT_EQ(engine::Director::getInstance()->getTimeScale(), 0.2f);
    EXPECT_EQ(run()->jetsLaunched, queued);
}

INSTANTIATE_TEST_SUITE_P(Stages10To12, JetFormationEndTest, testing::Values(9, 10, 11),
                         [](const testing::TestParamInfo<int>& info) {
                             // Stage indexes start at 0 while the test names count from 1, so
                             // index 9 is named Stage10.
                             return "Stage" + std::to_string(info.param + 1);
                         });

TEST_F(BossStageTest, AnnouncingTheBossStoresTheNormalScoreWhenHigherAndStartsTheClock) {
    struct Case {
        int stage;
        int stored;
        int score;
        int expected;
        int scoredBefore;
        int scoredAfter;
    };
    // The stored score is the higher of the old and the new one: 2000 survives a play worth 1000.
    // The count of scored stages rises to the index plus one but never falls, so index 2 turns 0
    // into 3 and leaves 5 alone. A score of 0 still counts the stage, as the last case shows with
    // 3 becoming 12.
    const Case cases[] = {
        {0, 0, 1000, 1000, 0, 1},
        {2, 500, 1000, 1000, 0, 3},
        {2, 2000, 1000, 2000, 5, 5},
        {11, 0, 0, 0, 3, 12},
    };
    ASSERT_NE(scene()->infoCon, nullptr);
    EXPECT_FALSE(scene()->infoCon->isTiming());
    kavro::GameModel* model = kavro::GameModel::getInstance();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "stage " << c.stage << " stored " << c.stored);
        // The model is a singleton that keeps its values between cases, so each case writes all
        // four inputs before the announcement.
        model->currentStage = c.stage;
        model->scoredStageCount = c.scoredBefore;
        model->normalScores[static_cast<size_t>(c.stage)] = c.stored;
        model->score = c.score;
        run()->createBossStage();
        EXPECT_EQ(model->normalScores[static_cast<size_t>(c.stage)].getVal(), c.expected);
        EXPECT_EQ(model->scoredStageCount, c.scoredAfter);
    }
    EXPECT_TRUE(scene()->infoCon->isTiming());
    // Nothing comes in before the delay.
    EXPECT_FALSE(run()->isBossFight);
}

// The stage run's step scheduled with the scene's, frames of 0.1 s of real time, at a time scale.
class BossDelayTest : public BossStageTest, public testing::WithParamInterface<float> {
protected:
    bool scheduledRun() const override { return true; }
    // Puts the speed back before the base fixture takes the stage down, so that work does not run
    // in slow motion.
    void TearDown() override {
        setTimeScale(1.f);
        BossStageTest::TearDown();
    }
};

TEST_P(BossDelayTest, FormationComesTwoRealSecondsAfterTheTaskWhileTheScriptGoesOn) {
    const float timeScale = GetParam();
    run()->stageIndex = 1;
    BaseJsonTaskObject boss = task(K::CREATE_BOSS_STAGE, 0.5f);
    // Due at 1.5 on the stage clock. Two real seconds after the boss task that clock reads about
    // 2.5 at full speed but 0.9 at a fifth, so this task gets its turn before the boss in the
    // first case alone.
    BaseJsonTaskObject during = task(K::CREATE_OBJ_STRAIGHT, 0.5f + 1.f, T::MOB_1);
    during.p1 = Vec2(500.f, 2100.f);
    during.p2 = Vec2(500.f, -200.f);
    // Due long after the boss came in: never runs.
    BaseJsonTaskObject after = task(K::CREATE_OBJ_STRAIGHT, 0.5f + 8.f, T::MOB_2);
    // Listed in order of their times, 0.5, 1.5 and 8.5, since the run moves through the list by
    // nextTaskIndex.
    run()->tasks = {boss, during, after};
    setTimeScale(timeScale);

    int taskFrame = -1, bossFrame = -1;
    float clockAtBoss = 0.f;
    // The limit of 600 frames is a minute of real time. In slow motion the boss task, due at 0.5,
    // already takes about 25 frames to come up.
    for (int frame = 1; frame <= 600 && bossFrame < 0; ++frame) {
        step(1, 0.1f);
        // An index of 1 or more means the boss task has been taken; -1 in taskFrame means that has
        // not been seen yet.
        if (taskFrame < 0 && run()->nextTaskIndex >= 1) taskFrame = frame;
        if (!liveOfKind(T::HELI_1).empty()) {
            bossFrame = frame;
            clockAtBoss = run()->stageTime;
        }
    }
    ASSERT_GT(taskFrame, 0);
    ASSERT_GT(bossFrame, 0);
    // The delay is real time: slow motion does not stretch it, while the stage clock runs slow.
    EXPECT_NEAR(bossFrame - taskFrame, 20, 1);
    // Expects 2.5 at full speed and 0.9 in slow motion. The tolerance is three frames of 0.1 s,
    // scaled like the clock itself.
    EXPECT_NEAR(clockAtBoss, 0.5f + 2.f * timeScale, 0.3f * timeScale);
    EXPECT_TRUE(run()->isBossFight);
    // At full speed the task one second after the boss start falls inside the delay and still runs.
    EXPECT_EQ(liveOfKind(T::MOB_1).size(), timeScale == 1.f ? 1u : 0u);
    // Ten more real seconds would carry the full-speed clock from about 2.5 past 8.5, so the last
    // task stays away because the script has stopped, not because its time has not come.
    step(100, 0.1f);
    EXPECT_TRUE(liveOfKind(T::MOB_2).empty());
}

INSTANTIATE_TEST_SUITE_P(FullSpeedAndSlowMotion, BossDelayTest, testing::Values(1.f, 0.2f),
                         [](const testing::TestParamInfo<float>& info) {
                             return info.param == 1.f ? std::string("FullSpeed") : std::string("SlowMotion");
                         });

}  // namespace
