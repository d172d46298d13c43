/*
 * Drives the stage runner with hand-made tasks and looks at what they leave behind: live objects
 * and their paths, timers, tweens, score, music and time scale. Tests enter at three points:
 * update() moves the stage clock and scans the list, doTaskObj() carries out one task directly,
 * and step() runs frames so that the scene's timers fire. createArrowsStraight is also called on
 * its own. Some actions reach singletons outside the scene, so tests that swap the audio backend
 * or the time scale put it back before they end.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "engine/backends/headless/HeadlessAudio.h"
#include "engine/core/Director.h"
#include "engine/core/Ref.h"
#include "engine/platform/AudioEngine.h"
#include "engine/ui/Helper.h"
#include "game/app/GameUtils.h"
#include "game/app/KTimerManager.h"
#include "game/app/KTween.h"
#include "game/map/MapManager.h"
#include "game/model/GameModel.h"
#include "game/stage/InGame.h"
#include "game/stage/InGameObjectType.h"
#include "game/stage/InGameTask.h"
#include "game/stage/KGameItemType.h"
#include "game/world/GameLayers.h"
#include "game/world/GameObject.h"
#include "game/world/GameScene.h"
#include "game/world/MoveData.h"
#include "unit/game/stage/RunnerFixture.h"

namespace {

using engine::Vec2;
using kavro::BaseJsonTaskObject;
using kavro::GameObject;
using kavro::InGame;
using kavro::LinearMoveData;
namespace K = kavro::InGameTasks;
namespace T = kavro::InGameObjectTypes;
namespace I = kavro::KGameItemTypes;

// Expected positions and speeds are worked out from these values, for example 1.1 * H = 2112 as a
// start above the screen, so they have to agree with the screen size the runner uses.
constexpr float W = 1080.f;
constexpr float H = 1920.f;
constexpr float EPS = 1e-3f;

// Gives null when the path has no such step and also when the step is not a linear one, so a
// non-null result already proves the kind of leg.
LinearMoveData* line(const GameObject* obj, size_t step = 0) {
    if (step >= obj->moveDatas.size()) return nullptr;
    return dynamic_cast<LinearMoveData*>(obj->moveDatas[step]);
}

// Angles are in degrees, with 90 pointing to +x and 180 to -y, as the expectations below rely on.
Vec2 normal(float rot) {
    Vec2 n;
    kavro::GameUtils::rotToNormal(rot, n);
    return n;
}

// A macro and not a function, so that a failure is reported at the line of the calling test. Both
// arguments are copied first and thus evaluated once, and the do-while makes the whole a single
// statement.
#define EXPECT_VEC_NEAR(a, b)            \
    do {                                 \
        const Vec2 va_ = (a), vb_ = (b); \
        EXPECT_NEAR(va_.x, vb_.x, EPS);  \
        EXPECT_NEAR(va_.y, vb_.y, EPS);  \
    } while (0)

class TaskRunnerTest : public testing_support::RunnerFixture {
protected:
    // A vertical path from 2112, above the 1920 high screen, down to -384, below it. The x value
    // serves as a label by which a test recognises the task that made the object.
    BaseJsonTaskObject straight(float time, float x, int32_t kind = T::MOB_1) {
        BaseJsonTaskObject t = task(K::CREATE_OBJ_STRAIGHT, time, kind);
        t.p1 = Vec2(x, 1.1f * H);
        t.p2 = Vec2(x, -0.2f * H);
        return t;
    }
    // Reads the x labels back in the order in which liveOfKind lists the objects. Objects without
    // a linear first leg are left out.
    std::vector<float> startXs(int32_t kind) const {
        std::vector<float> xs;
        for (GameObject* o : liveOfKind(kind))
            if (LinearMoveData* s = line(o)) xs.push_back(s->startPos.x);
        return xs;
    }
};

// --- the scan of due tasks -------------------------------------------------------------------

TEST_F(TaskRunnerTest, DueTasksRunInListOrderOnceTheClockHasPassedTheirTime) {
    // Two pairs share a time, so the test also covers several tasks falling due in one update.
    run()->tasks = {straight(0.f, 100.f), straight(0.f, 200.f), straight(0.5f, 300.f), straight(0.5f, 400.f),
                    straight(1.f, 500.f)};
    // Quarter seconds are exact, so the clock lands on 0.5 and 1.0: equal is not due.
    struct Frame {
        float clock;
        int ran;
    };
    // The tasks at 0 run in the first update. Those at 0.5 must wait for the update that ends at
    // 0.75, and the one at 1.0 for the update that ends at 1.25. The frames in between run nothing
    // new, which shows that finished tasks are not repeated.
    const Frame frames[] = {{0.25f, 2}, {0.5f, 2}, {0.75f, 4}, {1.f, 4}, {1.25f, 5}, {1.5f, 5}};
    for (const Frame& f : frames) {
        run()->update(0.25f);
        ASSERT_FLOAT_EQ(run()->stageTime, f.clock);
        EXPECT_EQ(run()->nextTaskIndex, f.ran) << "at " << f.clock;
        EXPECT_EQ(liveOfKind(T::MOB_1).size(), static_cast<size_t>(f.ran)) << "at " << f.clock;
    }
    EXPECT_EQ(startXs(T::MOB_1), (std::vector<float>{100.f, 200.f, 300.f, 400.f, 500.f}));
}

// Since a task is due only when the clock is past its time, a task at 0 can run in the first
// update only because the clock moves forward before the scan.
TEST_F(TaskRunnerTest, TaskAtTimeZeroRunsInTheFirstStep) {
    run()->tasks = {straight(0.f, 100.f)};
    run()->update(1.f / 60.f);
    EXPECT_EQ(run()->nextTaskIndex, 1);
    EXPECT_EQ(liveOfKind(T::MOB_1).size(), 1u);
}

TEST_F(TaskRunnerTest, BossStartAndATaskOfTheSameTimeBothRunThenTheScanStops) {
    // The step to 1.25 passes both tasks at 1.0 but not the one at 1.5. The boss task merely
    // starts a timer and leaves isBossFight false, so the scan goes on to the next task of the
    // same time.
    run()->tasks = {task(K::CREATE_BOSS_STAGE, 1.f), straight(1.f, 100.f), straight(1.5f, 200.f)};
    run()->update(1.25f);
    EXPECT_EQ(run()->nextTaskIndex, 2);
    EXPECT_EQ(liveOfKind(T::MOB_1).size(), 1u);
    // The boss fight comes in later; from then on the rest of the list never runs.
    run()->_createBossStage();
    // The clock reaches 2.25 and then 3.25, well past the task at 1.5, yet the index stays at 2:
    // the boss fight halts the scan but not the clock.
    run()->update(1.f);
    run()->update(1.f);
    EXPECT_EQ(run()->nextTaskIndex, 2);
    EXPECT_EQ(liveOfKind(T::MOB_1).size(), 1u);
    EXPECT_FLOAT_EQ(run()->stageTime, 3.25f);
}

TEST_F(TaskRunnerTest, BossFightStopsOnlyTheScanAndStageOverStopsTheWholeStep) {
    engine::HeadlessAudio audio;
    // The engine keeps a pointer to this local object, so the backend has to be reset before the
    // test returns.
    engine::AudioEngine::setBackend(&audio);
    run()->tasks = {straight(0.f, 100.f)};

    // First half: with the boss fight on, the due task at 0 is held back while the queued jet and
    // the hit sound still go through.
    run()->isBossFight = true;
    run()->jetsToLaunch = 1;
    run()->isEnemyHit = true;
    run()->update(0.1f);
    EXPECT_EQ(run()->nextTaskIndex, 0);
    EXPECT_TRUE(liveOfKind(T::MOB_1).empty());
    EXPECT_EQ(liveOfKind(T::JET).size(), 1u);
    EXPECT_FALSE(run()->isEnemyHit);
    EXPECT_EQ(audio.playLog().size(), 1u);

    // Over: the clock, the clouds and the bounce go on; jets, the hit sound and tasks do not.
    run()->isBossFight = false;
    run()->isStageOver = true;
    // One jet was launched above, so a queue of two leaves one outstanding; jetsLaunched staying
    // at 1 shows that it was held back. The hit flag staying set shows the same for the sound.
    run()->jetsToLaunch = 2;
    run()->isEnemyHit = true;
    run()->shakeAmplitude = 10.f;
    const float y = scene()->getPositionY();
    run()->update(0.1f);
    EXPECT_FLOAT_EQ(run()->stageTime, 0.2f);
    EXPECT_EQ(run()->nextTaskIndex, 0);
    EXPECT_EQ(run()->jetsLaunched, 1);
    EXPECT_TRUE(run()->isEnemyHit);
    EXPECT_EQ(audio.playLog().size(), 1u);
    EXPECT_NE(scene()->getPositionY(), y);
    engine::AudioEngine::reset();
}

// --- what each kind of task does -------------------------------------------------------------

// One task of each kind on an empty stage, and what it leaves behind.
class TaskKindTest : public TaskRunnerTest, public testing::WithParamInterface<const char*> {
public:
    using GameSceneFixture::live;
    using GameSceneFixture::scene;
    using RunnerFixture::child;
    using RunnerFixture::liveOfKind;
    using RunnerFixture::run;
    using RunnerFixture::task;

    // p1 lies above the screen and p2 inside it. With r0 = 90 and d0 = 400 the other possible end
    // is (700, 2100), far from p2, so the end of the first leg tells whether a kind read the point
    // or the angle and distance.
    const Vec2 p1{300.f, 2100.f};
    const Vec2 p2{600.f, 1200.f};
    // The first leg of the "2" kinds: 400 to the right of p1.
    Vec2 headed() const { return p1 + normal(90.f) * 400.f; }

    // Fills the fields of every path kind at once, whichever the task uses. A check can then show
    // that a kind picks its own fields and ignores the rest.
    BaseJsonTaskObject withPoints(BaseJsonTaskObject t) const {
        t.p1 = p1;
        t.p2 = p2;
        t.r0 = 90.f;
        t.d0 = 400.f;
        t.r1 = 180.f;
        t.r2 = 270.f;
        t.d1 = 200.f;
        t.rotSpeed = 90.f;
        t.slotIndex = 3;
        return t;
    }
    // Null for several objects as well as for none, so a task that spawned twice fails like one
    // that spawned nothing.
    GameObject* only(int32_t kind) const {
        std::vector<GameObject*> v = liveOfKind(kind);
        return v.size() == 1 ? v.front() : nullptr;
    }
    // A timer waits as pending before it becomes active, so the two counts are added to find it in
    // either state.
    size_t sceneTimers() const { return scene()->getTimers()->activeCount() + scene()->getTimers()->pendingCount(); }
    // These timers belong to a singleton and not to the scene. Counting them apart from the
    // scene's own shows on which of the two a task has placed its work.
    size_t sharedTimers() const {
        return kcom::KTimerManager::getInstance()->activeCount() + kcom::KTimerManager::getInstance()->pendingCount();
    }
    void nothingHappened() const {
        EXPECT_TRUE(live().empty());
        EXPECT_EQ(sceneTimers(), 0u);
        EXPECT_EQ(sharedTimers(), 0u);
    }
    // A path of `steps` steps whose first leg runs p1 -> end, in `parent`.
    void onPath(int32_t kind, size_t steps, Vec2 end, engine::Node* parent) const {
        // Only the first leg is compared point by point; the later ones are covered by their
        // number, which is 1 for the straight kinds, 3 for the side kinds and 5 for the top
        // curves.
        GameObject* o = only(kind);
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(o->getParent(), parent);
        ASSERT_EQ(o->moveDatas.size(), steps);
        LinearMoveData* first = line(o);
        ASSERT_NE(first, nullptr);
        EXPECT_TRUE(first->hasStartPos);
        EXPECT_VEC_NEAR(first->startPos, p1);
        EXPECT_VEC_NEAR(first->endPos, end);
        EXPECT_TRUE(o->isMoving);
    }
    // Made, but left to its own attack runs.
    void noPath(int32_t kind) const {
        GameObject* o = only(kind);
        ASSERT_NE(o, nullptr);
        EXPECT_TRUE(o->moveDatas.empty());
        EXPECT_FALSE(o->isMoving);
    }
    kavro::GameLayers* layers() const { return scene()->airLayers; }
    engine::Node* air() const { return scene()->airLayers->airLayer; }

    void TearDown() override {
        // Tweens live in a singleton and would outlast the scene whose nodes they move, so they
        // are dropped before the base teardown.
        kavro::KTween::getInstance()->removeAllTweens();
        TaskRunnerTest::TearDown();
    }
};

// One row of the table: make builds the task and may set up state first, then the test runs the
// task, then check looks at the result. Both functions get the fixture as an argument because they
// are not members of it.
struct KindCase {
    const char* what;
    std::function<BaseJsonTaskObject(TaskKindTest&)> make;
    std::function<void(TaskKindTest&)> check;
};

// The plain path kinds must end their first leg at p2 and the "2" kinds at headed(). Some pairings
// of kind and object get no path at all: a jet in the "2" side and straight kinds, and a bomber in
// the plain straight kind. A bomber on a side path belongs to helicopter slot 3, while on a top
// curve it goes to the air layer although the task names that slot too.
const KindCase KIND_CASES[] = {
    {"None", [](TaskKindTest& f) { return f.withPoints(TaskKindTest::task(K::NONE, 0.f, T::MOB_1)); },
     [](TaskKindTest& f) { f.nothingHappened(); }},
    {"UnknownKind",
     [](TaskKindTest& f) {
         // 99 is not a known task kind. Such a task must pass without an object or a timer, even
         // though all its path fields are filled in.
         return f.withPoints(TaskKindTest::task(static_cast<kavro::InGameTask>(99), 0.f, T::MOB_1));
     },
     [](TaskKindTest& f) { f.nothingHappened(); }},
    {"ObjectKindWithoutAnEntry",
     [](TaskKindTest& f) { return f.withPoints(TaskKindTest::task(K::CREATE_OBJ_SIDE_DOWN, 0.f, 13)); },
     [](TaskKindTest& f) { f.nothingHappened(); }},
    {"SideDown",
     [](TaskKindTest& f) { return f.withPoints(TaskKindTest::task(K::CREATE_OBJ_SIDE_DOWN, 0.f, T::MOB_1)); },
     [](TaskKindTest& f) { f.onPath(T::MOB_1, 3, f.p2, f.air()); }},
    {"SideDownOfAJet",
     [](TaskKindTest& f) { return f.withPoints(TaskKindTest::task(K::CREATE_OBJ_SIDE_DOWN, 0.f, T::JET)); },
     [](TaskKindTest& f) { f.onPath(T::JET, 3, f.p2, f.air()); }},
    {"SideDownOfABomberInItsHelicopterSlot",
     [](TaskKindTest& f) { return f.withPoints(TaskKindTest::task(K::CREATE_OBJ_SIDE_DOWN, 0.f, T::BOOMER)); },
     [](TaskKindTest& f) { f.onPath(T::BOOMER, 3, f.p2, f.layers()->getHeliSlot(3)); }},
    {"SideDown2",
     [](TaskKindTest& f) { return f.withPoints(TaskKindTest::task(K::CREATE_OBJ_SIDE_DOWN_2, 0.f, T::MOB_2)); },
     [](TaskKindTest& f) { f.onPath(T::MOB_2, 3, f.headed(), f.air()); }},
    {"SideDown2OfAJet",
     [](TaskKindTest& f) { return f.withPoints(TaskKindTest::task(K::CREATE_OBJ_SIDE_DOWN_2, 0.f, T::JET)); },
     [](TaskKindTest& f) { f.noPath(T::JET); }},
    {"Straight",
     [](TaskKindTest& f) { return f.withPoints(TaskKindTest::task(K::CREATE_OBJ_STRAIGHT, 0.f, T::MOB_3)); },
     [](TaskKindTest& f) { f.onPath(T::MOB_3, 1, f.p2, f.air()); }},
    {"StraightOfABomber",
     [](TaskKindTest& f) { return f.withPoints(TaskKindTest::task(K::CREATE_OBJ_STRAIGHT, 0.f, T::BOOMER)); },
     [](TaskKindTest& f) { f.noPath(T::BOOMER); }},
    {"Straight2",
     [](TaskKindTest& f) { return f.withPoints(TaskKindTest::task(K::CREATE_OBJ_STRAIGHT_2, 0.f, T::MOB_1)); },
     [](TaskKindTest& f) { f.onPath(T::MOB_1, 1, f.headed(), f.air()); }},
    {"Straight2OfAJet",
     [](TaskKindTest& f) { return f.withPoints(TaskKindTest::task(K::CREATE_OBJ_STRAIGHT_2, 0.f, T::JET)); },
     [](TaskKindTest& f) { f.noPath(T::JET); }},
    // Slot 0: a bomber then flies in the air layer.
    {"TopCurveIgnoresTheSlot",
     [](TaskKindTest& f) { return f.withPoints(TaskKindTest::task(K::CREATE_OBJ_TOP_CURVE, 0.f, T::BOOMER)); },
     [](TaskKindTest& f) { f.onPath(T::BOOMER, 5, f.p2, f.air()); }},
    {"TopCurve2",
     [](TaskKindTest& f) { return f.withPoints(TaskKindTest::task(K::CREATE_OBJ_TOP_CURVE_2, 0.f, T::MOB_1)); },
     [](TaskKindTest& f) { f.onPath(T::MOB_1, 5, f.headed(), f.air()); }},
    {"MultiTask",
     [](TaskKindTest&) {
         BaseJsonTaskObject t = TaskKindTest::task(K::MULTI_TASK);
         // The delay keeps the child waiting, so right after the task there is one timer and no
         // object.
         t.delay = 1.f;
         BaseJsonTaskObject c = TaskKindTest::task(K::CREATE_OBJ_STRAIGHT, 0.f, T::MOB_1);
         t.childTask = TaskKindTest::child(c);
         return t;
     },
     [](TaskKindTest& f) {
         EXPECT_TRUE(f.live().empty());
         // The repeat belongs to the scene's timers, which follow game time and therefore slow
         // down in slow motion.
         EXPECT_EQ(f.sceneTimers(), 1u);
         EXPECT_EQ(f.sharedTimers(), 0u);
     }},
    {"BossStage",
     [](TaskKindTest&) {
         // Set before the task runs, so that the check can find 1234 again in normalScores[0].
         kavro::GameModel::getInstance()->score = 1234;
         return TaskKindTest::task(K::CREATE_BOSS_STAGE);
     },
     [](TaskKindTest& f) {
         EXPECT_TRUE(f.live().empty());
         // The fight itself starts later, from this one shared timer. That is why isBossFight is
         // still false directly after the task.
         EXPECT_EQ(f.sharedTimers(), 1u);
         EXPECT_EQ(f.sceneTimers(), 0u);
         EXPECT_EQ(kavro::GameModel::getInstance()->normalScores[0].getVal(), 1234);
         EXPECT_FALSE(f.run()->isBossFight);
     }},
    {"Character",
     [](TaskKindTest&) {
         BaseJsonTaskObject t = TaskKindTest::task(K::CREATE_CHARACTER);
         t.itemType = I::BULLET_ITEM_0;
         t.hp = 80.f;
         return t;
     },
     [](TaskKindTest& f) {
         ASSERT_NE(f.scene()->character, nullptr);
         EXPECT_EQ(f.scene()->character->getParent(), f.air());
     }},
    {"MessageWithSlowMotion",
     [](TaskKindTest&) {
         BaseJsonTaskObject t = TaskKindTest::task(K::MESSAGE);
         t.msgId = "msg_4";
         t.duration = 1.f;
         return t;
     },
     [](TaskKindTest& f) {
         // The message widget is found by the task's msgId, which doubles as its name in the view.
         engine::Node* msg = engine::ui::Helper::seekWidgetByName(f.scene()->view, "msg_4");
         ASSERT_NE(msg, nullptr);
         EXPECT_TRUE(msg->isVisible());
         // Once the fade-in has ended the game slows down.
         kavro::KTween::getInstance()->update(0.2f);
         // No frames run in this test, so the tweens are moved on by hand, 0.4 seconds altogether.
         kavro::KTween::getInstance()->update(0.2f);
         EXPECT_FLOAT_EQ(engine::Director::getInstance()->getTimeScale(), 0.2f);
     }},
};

// The parameter is the name of a row and the loop looks the row up. The task goes straight to
// doTaskObj, past the scan, so its time plays no part here.
TEST_P(TaskKindTest, DoesItsAction) {
    for (const KindCase& c : KIND_CASES) {
        if (std::string(c.what) != GetParam()) continue;
        BaseJsonTaskObject t = c.make(*this);
        run()->doTaskObj(t);
        c.check(*this);
        return;
    }
    FAIL() << "no case " << GetParam();
}

// The names come from the table itself, so a new row becomes a new test without further changes.
// Each name also ends up in the test's name, so it must be unique and hold nothing but letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(EachKind, TaskKindTest, testing::ValuesIn([] {
                             std::vector<const char*> names;
                             for (const KindCase& c : KIND_CASES) names.push_back(c.what);
                             return names;
                         }()),
                         [](const testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

TEST_F(TaskRunnerTest, ClearStageStartsTheWinSequence) {
    // The win sequence flies the plane out, so a character is created before the stage is cleared.
    BaseJsonTaskObject plane = task(K::CREATE_CHARACTER);
    plane.itemType = I::BULLET_ITEM_0;
    plane.hp = 100.f;
    run()->doTaskObj(plane);
    BaseJsonTaskObject clear = task(K::CLEAR_STAGE);
    run()->doTaskObj(clear);
    EXPECT_FLOAT_EQ(engine::Director::getInstance()->getTimeScale(), 0.2f);
    // Normal speed, fly-out and the win popup, on real time.
    EXPECT_EQ(kcom::KTimerManager::getInstance()->pendingCount(), 3u);
}

TEST_F(TaskRunnerTest, MapTaskStartsTheStageMapFromTheStageFieldsAndAlternatesTheMusic) {
    kavro::MapManager* map = scene()->getMapManager();
    ASSERT_NE(map, nullptr);
    // The values are set on the runner, since that is where the map task must take them from.
    run()->tileName = "map/map_1/tiles/frame_";
    run()->tileTotalFrame = 10;
    run()->minutes = 2.f;
    BaseJsonTaskObject t = task(K::CREATE_MAP);  // the record carries none of the map's values
    run()->doTaskObj(t);
    EXPECT_TRUE(map->isReady);
    EXPECT_EQ(map->layers, run()->mapLayers);
    // Two minutes become a duration of 120 seconds. The scroll speed is nine screen heights over
    // that time: 1920 * 9 / 120 = 144 pixels per second.
    EXPECT_EQ(map->mapInfo.tileCount, 10);
    EXPECT_FLOAT_EQ(map->mapInfo.duration, 120.f);
    EXPECT_FLOAT_EQ(map->scrollSpeed, H * 9.f / 120.f);

    struct Toggle {
        int before;
        int after;
        kavro::SoundManagerType track;
    };
    // The value before the task picks the track: 0 plays BG_0 and becomes 1, 1 plays BG_1 and
    // becomes 0. A value outside these two, here 5, plays BG_0 and returns to 0. Each row sets the
    // toggle itself because the runs before it have already changed it.
    const Toggle toggles[] = {{0, 1, kavro::BG_0}, {1, 0, kavro::BG_1}, {5, 0, kavro::BG_0}};
    for (const Toggle& g : toggles) {
        kavro::GameModel::getInstance()->musicToggle = g.before;
        run()->doTaskObj(t);
        EXPECT_EQ(kavro::GameModel::getInstance()->musicToggle, g.after) << g.before;
        EXPECT_EQ(scene()->musicType, g.track) << g.before;
    }
}

// --- speeds ----------------------------------------------------------------------------------

TEST_F(TaskRunnerTest, ScriptSpeedUpToOneScalesTheOwnSpeedAboveIsPixelsPerSecond) {
    // 0.3 * 1920 = 576 pixels per second.
    const float own = 0.3f * H;  // MOB_1
    struct Case {
        kavro::InGameTask kind;
        float moveSpeed;
        float expected;
    };
    // The border lies at 1 and belongs to the factor side: 0.5 gives 288 and 1 gives 576, whereas
    // 1.5 means one and a half pixels per second and not 864.
    const Case cases[] = {
        {K::CREATE_OBJ_SIDE_DOWN, 0.5f, 0.5f * own},  {K::CREATE_OBJ_SIDE_DOWN, 1.f, own},
        {K::CREATE_OBJ_SIDE_DOWN, 1.5f, 1.5f},        {K::CREATE_OBJ_SIDE_DOWN_2, 700.f, 700.f},
        {K::CREATE_OBJ_STRAIGHT, 0.25f, 0.25f * own}, {K::CREATE_OBJ_STRAIGHT_2, 960.f, 960.f},
        {K::CREATE_OBJ_TOP_CURVE, 1.f, own},          {K::CREATE_OBJ_TOP_CURVE_2, 2.f, 2.f},
    };
    for (const Case& c : cases) {
        BaseJsonTaskObject t = task(c.kind, 0.f, T::MOB_1);
        t.p1 = Vec2(500.f, 2100.f);
        t.p2 = Vec2(500.f, 1000.f);
        // Distance and angle are set next to p2, so that the same record works for the plain kinds
        // and the "2" kinds.
        t.d0 = 500.f;
        t.r0 = 180.f;
        t.moveSpeed = c.moveSpeed;
        run()->doTaskObj(t);
        // Objects of earlier rows are still alive, so the one just made is the last in the list.
        GameObject* o = liveOfKind(T::MOB_1).back();
        ASSERT_FALSE(o->moveDatas.empty());
        // Every leg must have the speed, including the later legs of the side and curve paths.
        for (kavro::MoveData* s : o->moveDatas)
            EXPECT_NEAR(s->speed, c.expected, 1e-2f) << K::nameOf(c.kind) << " at " << c.moveSpeed;
    }
}

// --- formations ------------------------------------------------------------------------------

struct Member {
    GameObject* obj;
    int row;
    int col;
};

// The grid place of member (i, j) of a block, as placed from p1 along r1 and stacked along r2.
Vec2 gridPlace(Vec2 p1, float r1, float r2, float hDis, float vDis, int cols, int i, int j) {
    // Member 0 sits half the row's width ahead of p1 and the others follow backwards along r1.
    // With p1.x = 540, r1 = 90, 3 columns and 150 between them, the x values are 690, 540 and 390.
    // Row i is then shifted by i * vDis along r2.
    const Vec2 a = normal(r1), b = normal(r2);
    return p1 + a * (hDis * (cols - 1) * 0.5f) - a * (j * hDis) + b * (i * vDis);
}

TEST_F(TaskRunnerTest, ArrowBlockPlacesEveryMemberAndCarriesItsItemByTheRowCountQuirk) {
    // itemIndex is compared with the member number in each row and lowered by the number of rows
    // after it. For 3x3 with 4: row 0 has no member 4, then 4 - 3 = 1 hits member 1 of row 1. For
    // 2x4 with 3: member 3 of row 0 hits, then 3 - 2 = 1 hits member 1 of row 1. For 2x2 with 5:
    // neither 5 nor 3 exists, so nobody carries the item. The carrier becomes an ITEM_OBJECT in a
    // MOB_1 block and an ITEM_PLANE in a MOB_2 block.
    struct Case {
        int32_t objType;
        int row, col, itemIndex;
        int32_t carrier;
        std::vector<std::pair<int, int>> itemMembers;  // (row, member)
    };
    // clang-format off
    const Case cases[] = {
        {T::MOB_1, 2, 3, 1, T::ITEM_OBJECT, {{0, 1}}},
        {T::MOB_1, 3, 3, 4, T::ITEM_OBJECT, {{1, 1}}},
        {T::MOB_2, 2, 3, 1, T::ITEM_PLANE,  {{0, 1}}},
        {T::MOB_2, 1, 4, 3, T::ITEM_PLANE,  {{0, 3}}},
        // Two rows of four: the item steps back by the row count, two, so both rows carry one.
        {T::MOB_1, 2, 4, 3, T::ITEM_OBJECT, {{0, 3}, {1, 1}}},
        {T::MOB_1, 2, 2, 5, T::ITEM_OBJECT, {}},
    };
    // clang-format on
    const Vec2 p1(540.f, 2000.f);
    // moveSpeed lies above 1, where the single-object kinds would read it as pixels per second, so
    // the speed check below can tell the two readings apart.
    const float r1 = 90.f, r2 = 0.f, hDis = 150.f, vDis = 200.f, moveSpeed = 1.5f;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.row << "x" << c.col << " item " << c.itemIndex);
        // Removes the block of the previous case, so that live() starts at member (0, 0) of the
        // new one.
        scene()->objects.clear();
        InGame::createArrowsStraight(false, c.objType, c.row, c.col, hDis, vDis, p1, r1, r2, moveSpeed, c.itemIndex,
                                     I::HP_ITEM_3, true, 0.f, 0.f, 0.f, 0.f);
        ASSERT_EQ(live().size(), static_cast<size_t>(c.row * c.col));
        for (int i = 0; i < c.row; ++i) {
            for (int j = 0; j < c.col; ++j) {
                // Members are created row by row, so member (i, j) is found at i * col + j.
                GameObject* o = live()[static_cast<size_t>(i * c.col + j)];
                bool carries = false;
                for (auto m : c.itemMembers) carries = carries || (m.first == i && m.second == j);
                EXPECT_EQ(o->inGameType, carries ? c.carrier : c.objType) << i << "," << j;
                LinearMoveData* s = line(o);
                ASSERT_NE(s, nullptr);
                const Vec2 place = gridPlace(p1, r1, r2, hDis, vDis, c.col, i, j);
                EXPECT_VEC_NEAR(s->startPos, place);
                // Away against the stacking direction, ten screens; the script speed is always a factor here.
                EXPECT_VEC_NEAR(s->endPos, place - normal(r2) * (10.f * H));
                EXPECT_NEAR(s->speed, o->moveSpeed * moveSpeed, 1e-2f);
                // Only an ITEM_PLANE is checked for its drop; with an ITEM_OBJECT carrier the
                // changed object type is the evidence.
                if (carries && c.carrier == T::ITEM_PLANE) {
                    EXPECT_EQ(o->dropItem, I::HP_ITEM_3);
                    EXPECT_TRUE(o->dropItemFlag);
                }
            }
        }
        // Each row is centred on p1 along the row direction.
        EXPECT_NEAR((line(live().front())->startPos.x + line(live()[static_cast<size_t>(c.col - 1)])->startPos.x) / 2,
                    p1.x, EPS);
    }
}

TEST_F(TaskRunnerTest, RandomArrowBlockJittersEachMemberWithinItsCell) {
    // Fixes the drand48 sequence, so that offsets drawn from it are the same in every run.
    srand48(7);
    const Vec2 p1(540.f, 2000.f);
    const float hDis = 150.f, vDis = 200.f;
    InGame::createArrowsStraight(true, T::MOB_1, 3, 4, hDis, vDis, p1, 90.f, 180.f, 1.f, 0, I::NONE, false, 0.f, 0.f,
                                 0.f, 0.f);
    ASSERT_EQ(live().size(), 12u);
    int moved = 0;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 4; ++j) {
            const Vec2 start = line(live()[static_cast<size_t>(i * 4 + j)])->startPos;
            // The place without jitter is the middle of the allowed range: up to 0.3 * 150 = 45 to
            // either side along the row and up to 0.5 * 200 = 100 along the stacking direction.
            const Vec2 place = gridPlace(p1, 90.f, 180.f, hDis, vDis, 4, i, j);
            // Row direction is +x, stacking direction -y.
            EXPECT_LE(std::fabs(start.x - place.x), 0.3f * hDis + EPS);
            EXPECT_LE(std::fabs(start.y - place.y), 0.5f * vDis + EPS);
            // The limits above would also hold if nothing moved at all. Counting the members that
            // are off by more than one pixel on both axes, and asking for over half of the 12,
            // proves that there is jitter.
            if (std::fabs(start.x - place.x) > 1.f && std::fabs(start.y - place.y) > 1.f) ++moved;
        }
    }
    EXPECT_GT(moved, 6);
}

TEST_F(TaskRunnerTest, TeamRunsTheChildOncePerMemberAtItsPlaceWithTheItemOnOneMember) {
    // The time of 99 and the unset start point are placeholders that the team must overwrite; the
    // angle, distance and item are the child's own.
    BaseJsonTaskObject member = task(K::CREATE_OBJ_STRAIGHT_2, 99.f, T::ITEM_PLANE);
    member.r0 = 180.f;
    member.d0 = 2400.f;
    member.itemType = I::HP_ITEM_0;
    member.autoItem = false;
    BaseJsonTaskObject team = task(K::CREATE_TEAM_PATH, 3.f);
    team.row = 3;
    team.col = 3;
    team.hDis = 120.f;
    team.vDis = 180.f;
    team.p1 = Vec2(540.f, 2100.f);
    team.r1 = 90.f;
    team.r2 = 0.f;
    // Counted row by row in a 3x3 team, 4 is member 1 of row 1, the centre. That member alone gets
    // the team's item and its autoItem setting, while the other eight keep the child's.
    team.itemIndex = 4;
    team.itemType = I::HP_ITEM_3;
    team.autoItem = true;
    team.isRandom = true;  // no effect on a team
    team.childTask = child(member);
    run()->doTaskObj(team);

    ASSERT_EQ(live().size(), 9u);
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            SCOPED_TRACE(testing::Message() << i << "," << j);
            GameObject* o = live()[static_cast<size_t>(i * 3 + j)];
            const Vec2 place = gridPlace(team.p1, 90.f, 0.f, 120.f, 180.f, 3, i, j);
            // The child's own path, relative to its moved start.
            EXPECT_VEC_NEAR(line(o)->startPos, place);
            // Angle 180 points to -y, so 2400 along it ends straight below the member's own start
            // and not below p1.
            EXPECT_VEC_NEAR(line(o)->endPos, place + Vec2(0.f, -2400.f));
            const bool carrier = i == 1 && j == 1;
            EXPECT_EQ(o->dropItem, carrier ? I::HP_ITEM_3 : I::HP_ITEM_0);
            EXPECT_EQ(o->dropItemFlag, carrier);
        }
    }
    // The child keeps its own item; its place and time are the last member's.
    EXPECT_EQ(team.childTask->itemType, I::HP_ITEM_0);
    EXPECT_FALSE(team.childTask->autoItem);
    // The team's time, 3, has replaced the child's 99.
    EXPECT_FLOAT_EQ(team.childTask->time, 3.f);
    EXPECT_VEC_NEAR(team.childTask->p1, gridPlace(team.p1, 90.f, 0.f, 120.f, 180.f, 3, 2, 2));
}

// Two rows of three start six timers, and each runs its child twice, which makes 12 objects in the
// end. None exists before the first timer fires.
TEST_F(TaskRunnerTest, TeamOfRepeatingTasksStartsOneTimerPerMember) {
    BaseJsonTaskObject repeat = task(K::MULTI_TASK);
    repeat.delay = 0.5f;
    repeat.loopCount = 2;
    repeat.childTask = child(straight(0.f, 100.f));
    BaseJsonTaskObject team = task(K::CREATE_TEAM_PATH);
    team.row = 2;
    team.col = 3;
    team.hDis = 100.f;
    team.childTask = child(repeat);
    run()->doTaskObj(team);
    EXPECT_EQ(scene()->getTimers()->pendingCount() + scene()->getTimers()->activeCount(), 6u);
    EXPECT_TRUE(live().empty());
    // Long enough for both delays of half a second to run out.
    step(90);
    EXPECT_EQ(liveOfKind(T::MOB_1).size(), 12u);
}

// --- repeating tasks -------------------------------------------------------------------------

TEST_F(TaskRunnerTest, RepeatingTaskRunsItsChildLoopCountTimesOneDelayApartOnGameTime) {
    // The frame numbers count from the start of a case and not from the previous entry. They keep
    // clear of the frames in which a timer fires, so rounding in the summed time cannot change a
    // count.
    struct Case {
        float delay;
        int loopCount;
        float timeScale;
        std::vector<std::pair<int, int>> framesToRuns;  // after n frames of 0.1 s real time, runs so far
    };
    // In the first row 0.45 s runs out in frame 5 of 0.1 s, the child runs in frame 6, and each
    // repeat takes six more. The last entry, 40, shows that nothing runs after the final repeat.
    // Loop counts of 0 and -3 behave like 1. At time scale 0.2 a frame is worth 0.02 s of game
    // time, so 0.95 s needs 48 frames and the first run falls between the checks at 40 and 55.
    const Case cases[] = {
        // The timer fires in the update after its time has run out: frames 6, 12 and 18 here.
        {0.45f, 3, 1.f, {{4, 0}, {7, 1}, {10, 1}, {14, 2}, {20, 3}, {40, 3}}},
        {0.45f, 1, 1.f, {{7, 1}, {40, 1}}},
        {0.45f, 0, 1.f, {{7, 1}, {40, 1}}},
        {0.45f, -3, 1.f, {{7, 1}, {40, 1}}},
        // Slow motion slows the script: 0.95 s of game time is 4.75 real ones.
        {0.95f, 2, 0.2f, {{40, 0}, {55, 1}, {90, 1}, {105, 2}, {160, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "delay " << c.delay << " x" << c.loopCount << " at " << c.timeScale);
        scene()->objects.clear();
        // Timers left over from the previous case would add their objects to this one's count.
        scene()->getTimers()->clearAll();
        setTimeScale(c.timeScale);
        BaseJsonTaskObject t = task(K::MULTI_TASK);
        t.delay = c.delay;
        t.loopCount = c.loopCount;
        t.childTask = child(straight(0.f, 100.f));
        run()->doTaskObj(t);
        int frames = 0;
        for (auto [until, runs] : c.framesToRuns) {
            // frames is kept between entries, so this loop adds just the steps still missing up to
            // the next check.
            for (; frames < until; ++frames) step(1, 0.1f);
            EXPECT_EQ(liveOfKind(T::MOB_1).size(), static_cast<size_t>(runs)) << "after " << until << " frames";
        }
    }
    // The time scale belongs to the shared director and would otherwise slow down the tests that
    // follow.
    setTimeScale(1.f);
}

// With no delay to wait for, the child runs once per update and not five times in the first.
// Nothing runs inside doTaskObj itself, and updates 6 and 7 add nothing because the loop count is
// used up.
TEST_F(TaskRunnerTest, RepeatingTaskWithoutDelayRunsInEachOfTheNextUpdates) {
    BaseJsonTaskObject t = task(K::MULTI_TASK);
    t.delay = 0.f;
    t.loopCount = 5;
    t.childTask = child(straight(0.f, 100.f));
    run()->doTaskObj(t);
    for (size_t n = 1; n <= 7; ++n) {
        step(1);
        EXPECT_EQ(liveOfKind(T::MOB_1).size(), std::min<size_t>(n, 5)) << "update " << n;
    }
}

// --- boss-fight jets, hit sound, clouds, warm-up holder --------------------------------------

TEST_F(TaskRunnerTest, QueuedJetsLaunchOnePerFrameInFourColumnsEachHigher) {
    run()->isBossFight = true;
    run()->jetsToLaunch = 6;
    // The columns repeat after four jets, at x = 216, 432, 648 and 864, so the fifth is back at
    // 216. Each jet also starts 200 higher than the one before, from 2112 for the first to 3112
    // for the sixth, so jets sharing a column do not overlap at their start points.
    const float columns[] = {0.2f, 0.4f, 0.6f, 0.8f, 0.2f, 0.4f};
    for (int n = 0; n < 6; ++n) {
        run()->update(1.f / 60.f);
        std::vector<GameObject*> jets = liveOfKind(T::JET);
        ASSERT_EQ(jets.size(), static_cast<size_t>(n + 1));
        GameObject* jet = jets.back();
        ASSERT_NE(line(jet), nullptr);
        EXPECT_VEC_NEAR(line(jet)->startPos, Vec2(columns[n] * W, 1.1f * H + 200.f * n));
        EXPECT_EQ(jet->autoRemove, 0.f);
        EXPECT_TRUE(jet->isMoving);
    }
    // A seventh update launches nothing, since the number launched has caught up with the queue of
    // six.
    run()->update(1.f / 60.f);
    EXPECT_EQ(liveOfKind(T::JET).size(), 6u);
    EXPECT_EQ(run()->jetsLaunched, 6);
}

TEST_F(TaskRunnerTest, HitsOfOneFrameMakeOneHitSound) {
    engine::HeadlessAudio audio;
    engine::AudioEngine::setBackend(&audio);
    // Three hits before one update merely set the same flag again; the update plays a single sound
    // and clears it.
    for (int i = 0; i < 3; ++i) scene()->getStageServices()->setEnemyHit();
    run()->update(1.f / 60.f);
    ASSERT_EQ(audio.playLog().size(), 1u);
    // Searched for within the logged name, so a directory in front of it does not matter.
    EXPECT_NE(audio.playLog().front().find("sounds/reset.mp3"), std::string::npos);
    EXPECT_FALSE(run()->isEnemyHit);
    // An update without a new hit must stay silent.
    run()->update(1.f / 60.f);
    EXPECT_EQ(audio.playLog().size(), 1u);
    engine::AudioEngine::reset();
}

TEST_F(TaskRunnerTest, CloudsComeInTheFirstStepAndThenAfterEachInterval) {
    // A cloud may land in the low or the high layer, so the two are counted together.
    auto cloudCount = [this] {
        return scene()->airLayers->lowCloudLayer->getChildrenCount() +
               scene()->airLayers->highCloudLayer->getChildrenCount();
    };
    run()->update(0.1f);
    const size_t first = cloudCount();
    EXPECT_GE(first, 1u);
    EXPECT_LE(first, 3u);
    // The pause until the next group has to lie in the range from 20 up to, but not including, 40
    // seconds. The value is copied here so that the steps below can be measured against it.
    const float interval = run()->cloudInterval;
    EXPECT_GE(interval, 20.f);
    EXPECT_LT(interval, 40.f);
    EXPECT_FLOAT_EQ(run()->cloudTimer, 0.1f);
    // Up to the interval nothing more; just past it the next group.
    run()->update(interval - 0.2f);
    EXPECT_EQ(cloudCount(), first);
    // The timer stood at interval - 0.1 and now passes the interval by 0.1, which brings the next
    // group.
    run()->update(0.2f);
    EXPECT_GT(cloudCount(), first);
    // The 0.1 left over is carried into the next interval; a timer set back to zero would read 0
    // here.
    EXPECT_NEAR(run()->cloudTimer, 0.1f, 1e-3f);
}

TEST_F(TaskRunnerTest, WarmUpHolderIsDrawnInOneFrameAndThenRemoved) {
    engine::Node* holder = engine::Node::create();
    run()->addChild(holder);
    run()->prerenderNode = holder;
    // Removal from the parent gives up the parent's reference. This one keeps the node alive, so
    // that its parent can still be read afterwards.
    engine::RefPtr<engine::Node> keep(holder);
    run()->update(1.f / 60.f);
    EXPECT_EQ(holder->getParent(), run());
    // The first update counts a frame and leaves the holder in place so it can be drawn; the
    // second takes it out and clears the runner's pointer to it.
    EXPECT_EQ(run()->prerenderFrames, 1);
    run()->update(1.f / 60.f);
    EXPECT_EQ(holder->getParent(), nullptr);
    EXPECT_EQ(run()->prerenderNode, nullptr);
    EXPECT_EQ(run()->prerenderFrames, 2);
}

}  // namespace
