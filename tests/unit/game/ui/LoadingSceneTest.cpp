/*
 * Drives the loading screen through its home load, its stage load and real application start-ups,
 * and checks what it shows and where it leads. The scripted tests swap in a scene that only
 * records image requests and worker starts, then report each finished step by hand, so any order
 * and any pause between steps can be played frame by frame. The application tests launch the whole
 * game and step frames until the wanted scene runs, some of them after putting a damaged
 * configuration ahead of the packaged one. That damaged copy has to be in place before launch,
 * since the load reads the configuration while it runs.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "FrontFixture.h"
#include "engine/platform/AudioEngine.h"
#include "engine/ui/Button.h"
#include "game/app/GameApplication.h"
#include "game/app/KTimerManager.h"
#include "game/app/KTween.h"
#include "game/map/MapManager.h"
#include "game/ui/HomeScene.h"
#include "game/ui/LoadingScene.h"
#include "game/ui/PopupManager.h"
#include "game/ui/StageScene.h"
#include "game/world/GameScene.h"

using kavro::LoadingScene;

namespace {

// A loading scene whose image requests and worker the test answers itself, in any order.
class ScriptedLoading : public LoadingScene {
public:
    // Nothing is loaded behind this scene, so its count moves only when a test calls textureLoaded
    // or increaseLoadedCount.
    static ScriptedLoading* create() { return engine::initAndAutorelease(new ScriptedLoading()); }

    // Paths in the order they were asked for; the tests compare the whole list, so a changed order
    // fails as well as a missing image.
    std::vector<std::string> requests;
    int workersStarted = 0;

protected:
    void requestImage(const std::string& path) override { requests.push_back(path); }
    void startHomeWorker() override { ++workersStarted; }
};

class LoadingSceneTest : public front_test::FrontFixture {
protected:
    void SetUp() override {
        // Sheets left registered by an earlier test would make isPlistLoaded true before the load
        // under test has completed.
        FrontFixture::SetUp();
        // Registration at completion is what the tests look for.
        for (const std::string& sheet : LoadingScene::homeSheets())
            engine::SpriteFrameCache::getInstance().removeSpriteFramesFromFile(sheet + ".plist");
    }

    // The scene has already run one frame when it is returned, so callers start the load on a
    // screen that is up. The start-before-running case builds its scene by hand instead.
    ScriptedLoading* startScripted() {
        ScriptedLoading* scene = ScriptedLoading::create();
        runScene(scene);
        frames(1);
        return scene;
    }

    // A copy of the packaged configuration with one byte changed, found before the real one; removed with the
    // fixture.
    void serveConfigFailingItsCheck() {
        // The process id in the name keeps test processes that run side by side from writing to or
        // deleting each other's copy.
        badConfigDir_ =
            std::filesystem::path(BRONTEL_TEST_BINARY_DIR) / ("front_bad_config_" + std::to_string(::getpid()));
        std::filesystem::create_directories(badConfigDir_ / "data");
        // Read before the search path is added below, so this is the packaged text and not the
        // damaged copy.
        std::string text = engine::FileUtils::getInstance().getStringFromFile("data/config.json");
        // An empty text has no middle byte to change. The assertion leaves only this helper, not
        // the test that called it.
        ASSERT_FALSE(text.empty());
        // The replacement differs from the old byte in both branches: a space becomes a tab,
        // anything else becomes a space. The length stays the same, so only the content can give
        // the change away.
        text[text.size() / 2] = text[text.size() / 2] == ' ' ? '\t' : ' ';
        // The temporary stream closes at the end of this statement, so the file is complete before
        // the search path makes it visible.
        std::ofstream(badConfigDir_ / "data/config.json", std::ios::binary) << text;
        engine::FileUtils::getInstance().addSearchPath(badConfigDir_.string(), true);
    }
    void TearDown() override {
        // The path stays empty in tests that never asked for a damaged configuration, and there is
        // nothing to delete for them.
        if (!badConfigDir_.empty()) std::filesystem::remove_all(badConfigDir_);
        FrontFixture::TearDown();
    }

private:
    std::filesystem::path badConfigDir_;
};

// Steps of the home load: the three images and the worker's two reports.
enum Step { IMG_COMMON, IMG_UI, IMG_ITEMS, WORKER_CONFIG, WORKER_USER };

TEST_F(LoadingSceneTest, HomeLoadShowsEachFifthAndCompletesAfterTheLastStepWhateverTheOrder) {
    // Images first, worker first, and the two mixed. Each list holds all five steps once, so only
    // the order differs between rounds.
    const std::vector<std::vector<Step>> orders = {
        {IMG_COMMON, IMG_UI, IMG_ITEMS, WORKER_CONFIG, WORKER_USER},
        {WORKER_CONFIG, WORKER_USER, IMG_ITEMS, IMG_UI, IMG_COMMON},
        {IMG_UI, WORKER_CONFIG, IMG_ITEMS, WORKER_USER, IMG_COMMON},
    };
    for (const std::vector<Step>& order : orders) {
        SCOPED_TRACE(testing::PrintToString(order));
        ScriptedLoading* scene = startScripted();
        // A counter rather than a flag, so that a second completion would be noticed too.
        int completions = 0;
        scene->loadHomeAssets([&completions] { ++completions; });
        EXPECT_EQ(scene->requests, (std::vector<std::string>{"common.png", "ui.png", "game_items.png"}));
        EXPECT_EQ(scene->workersStarted, 1);
        EXPECT_EQ(scene->getTotalCount(), LoadingScene::HOME_STEP_COUNT);
        // Ten frames of 1/60 s are about 0.17 s. The wait is then over, and 0% is shown because
        // nothing has finished, not because the screen is still waiting.
        frames(10);  // past the first tenth of a second
        EXPECT_EQ(textOf(scene->getPercentText()), "0%");

        int percent = 0;
        for (Step step : order) {
            // The worker's reports and the images come in through different methods but feed the
            // same count. A null texture counts as a finished step like any other.
            if (step == WORKER_CONFIG || step == WORKER_USER)
                scene->increaseLoadedCount();
            else
                scene->textureLoaded(nullptr);
            frames(1);
            // One of five steps is a fifth: 20, 40, 60, 80, 100.
            percent += 20;
            EXPECT_EQ(scene->getShownPercent(), percent);
            EXPECT_EQ(textOf(scene->getPercentText()), std::to_string(percent) + "%");
            EXPECT_EQ(completions, 0) << "completed in the frame that showed " << percent << "%";
            EXPECT_FALSE(engine::SpriteFrameCache::getInstance().isPlistLoaded("ui.plist"));
        }
        // The frame that shows 100% does not complete yet; this next one does, so the player gets
        // to see the full figure.
        frames(1);
        EXPECT_EQ(completions, 1);
        for (const std::string& sheet : LoadingScene::homeSheets())
            EXPECT_TRUE(engine::SpriteFrameCache::getInstance().isPlistLoaded(sheet + ".plist")) << sheet;
        frames(5);
        EXPECT_EQ(completions, 1) << "the per-frame step stops after completing";
        // The next order checks that the sheets are not registered before completion, so this
        // round's registration has to be undone.
        for (const std::string& sheet : LoadingScene::homeSheets())
            engine::SpriteFrameCache::getInstance().removeSpriteFramesFromFile(sheet + ".plist");
    }
}

TEST_F(LoadingSceneTest, EverythingDoneAtStartStillShowsTheScreenForATenthOfASecondAndOneMoreFrame) {
    // All steps are counted before the scene runs, so only the minimum display time can hold the
    // completion back.
    ScriptedLoading* scene = ScriptedLoading::create();
    int completions = 0;
    scene->loadHomeAssets([&completions] { ++completions; });
    for (int i = 0; i < LoadingScene::HOME_STEP_COUNT; ++i) scene->increaseLoadedCount();
    runScene(scene);

    // 1/32 s is exact in binary: the wait ends after the fourth frame (0.125 s), 100 % shows in the fifth.
    const float dt = 1.f / 32.f;
    int frame = 0, hundredAt = 0, completedAt = 0;
    // The limit of 20 frames ends the loop if the load never completes; the assertions below then
    // fail instead of the test hanging.
    while (completions == 0 && frame < 20) {
        frames(1, dt);
        ++frame;
        // Keeps the first frame that shows 100%, not the latest one.
        if (scene->getShownPercent() == 100 && hundredAt == 0) hundredAt = frame;
        if (completions) completedAt = frame;
    }
    ASSERT_GT(hundredAt, 0);
    // With 1/32 s per frame, three frames make 0.094 s and four make 0.125 s. When 100% shows in
    // frame 5, the four frames before it have covered the wait, and completion is due in frame 6.
    EXPECT_GE(static_cast<float>(hundredAt - 1) * dt, LoadingScene::WAIT_TIME);
    EXPECT_EQ(completedAt, hundredAt + 1);
}

TEST_F(LoadingSceneTest, IconTurnsOncePerSecond) {
    ScriptedLoading* scene = startScripted();
    // No step is ever reported here, so the load stays open and the icon keeps turning for the
    // whole measurement.
    scene->loadHomeAssets(nullptr);
    ASSERT_NE(scene->getLoadingIcon(), nullptr);
    const float before = scene->getLoadingIcon()->getRotation();
    // 15 frames of 1/60 s are a quarter of a second, hence a quarter turn.
    frames(15);
    EXPECT_NEAR(scene->getLoadingIcon()->getRotation() - before, 90.f, 0.01f);
}

// Twelve stages whose maps are named after their index (stage i: "map/set_i/tiles/frame_", 4 + i % 3 tiles), the
// boss replay of stage 3 on another map, and stage 5 with a list that cannot be read.
nlohmann::json mapsByStage() {
    using json = nlohmann::json;
    json stages = json::array();
    for (int i = 0; i < 12; ++i) {
        // Builds one map task. The tile count differs between neighbouring stages, so a load that
        // picks the wrong stage shows up in the number of requests as well as in the paths.
        auto map = [](const std::string& set, int tiles) {
            return json{{"name", "CREATE_MAP"},
                        {"time", 0},
                        {"tileName", "map/" + set + "/tiles/frame_"},
                        {"tileTotalFrame", tiles},
                        {"minutes", 2.0}};
        };
        // i % 3 gives 4, 5 or 6 tiles: stage 0 has 4, stage 1 has 5, stage 11 has 6.
        json tasks = json::array({map("set_" + std::to_string(i), 4 + i % 3)});
        // Stage 5 still has a good map task in front of this one, yet the load is expected to ask
        // for none of its tiles: one bad entry spoils the whole list.
        if (i == 5) tasks.push_back({{"name", "NONE"}});
        // Boss lists have 7 tiles, a number no normal list uses, so the two cannot be mistaken for
        // each other.
        stages.push_back({{"tasks", tasks}, {"bossTasks", json::array({map(i == 3 ? "replay" : "set_3", 7)})}});
    }
    return {{"version", "1"}, {"map_data", stages}};
}

// The tiles are those the stage's own script maps.
TEST_F(LoadingSceneTest, InGameLoadRequestsTheSheetsRotorsAndTheStageTilesInOrder) {
    struct Case {
        int stage;
        bool bossReplay;
        const char* prefix;  // "" = no tiles
        int tiles;
    };
    // Stage 3 is played as a boss replay and must take the replay map, not its own set_3 with 4
    // tiles. The last three rows have no usable script: an unreadable list, an index below the
    // first and one past the last, which is 11.
    const Case cases[] = {
        {0, false, "map/set_0/tiles/frame_", 4},
        {1, false, "map/set_1/tiles/frame_", 5},
        {2, false, "map/set_2/tiles/frame_", 6},
        {3, true, "map/replay/tiles/frame_", 7},
        {11, false, "map/set_11/tiles/frame_", 6},
        {5, false, "", 0},
        {-1, false, "", 0},
        {12, false, "", 0},
    };
    model().config = mapsByStage();
    // What the load writes to stderr is kept out of the test output and dropped after the loop;
    // its text is not checked.
    testing::internal::CaptureStderr();
    for (const Case& c : cases) {
        SCOPED_TRACE("stage " + std::to_string(c.stage));
        model().currentStage = c.stage;
        model().isBossReplay = c.bossReplay;
        ScriptedLoading* scene = startScripted();
        int completions = 0;
        scene->loadInGameAssets([&completions] { ++completions; });

        // The order is sheets, then the five rotor images, then the tiles counted from 0.
        std::vector<std::string> expected;
        for (const std::string& sheet : LoadingScene::inGameSheets()) expected.push_back(sheet + ".png");
        for (int i = 0; i < 5; ++i) expected.push_back("wing/wing_" + std::to_string(i) + ".png");
        for (int i = 0; i < c.tiles; ++i) expected.push_back(kavro::MapManager::tileFile(c.prefix, i));
        EXPECT_EQ(scene->requests, expected);
        // Every step of this load is an image: the sheets and five rotors make 23, and the stage's
        // tiles come on top. Stage 0 gives 27, a stage without a script stays at 23.
        EXPECT_EQ(scene->getTotalCount(), 23 + c.tiles);
        EXPECT_EQ(scene->getLoadMode(), LoadingScene::IN_GAME_LOAD_MODE);
        EXPECT_EQ(scene->workersStarted, 0);
        ASSERT_NE(seek(scene->getView(), "logo"), nullptr);
        EXPECT_FALSE(seek(scene->getView(), "logo")->isVisible());

        // One image that never arrives keeps the screen up below 100 %.
        for (size_t i = 1; i < expected.size(); ++i) scene->textureLoaded(nullptr);
        // Half a second is well past the minimum display time, so only the missing image can be
        // holding the screen. For stage 0 that is 26 of 27 steps, shown as 96%.
        frames(30);
        EXPECT_LT(scene->getShownPercent(), 100);
        EXPECT_EQ(completions, 0);
        scene->textureLoaded(nullptr);
        // One frame shows 100%, the following one completes.
        frames(2);
        EXPECT_EQ(completions, 1);
    }
    testing::internal::GetCapturedStderr();
    model().isBossReplay = false;
}

TEST_F(LoadingSceneTest, ShownPercentIsTheWholePartOfTheShare) {
    // 28 steps (stage 1 of the maps by stage, five tiles): a step is 3.57 %; 7 steps are exactly a quarter.
    model().config = mapsByStage();
    // Pairs of finished steps and shown percent. 1 of 28 is 3.57 and shows 3, 27 of 28 is 96.43
    // and shows 96; the fraction is cut off, not rounded. All 28 must still give exactly 100.
    const std::pair<int, int> cases[] = {{1, 3}, {7, 25}, {14, 50}, {27, 96}, {28, 100}};
    for (const auto& [done, shown] : cases) {
        SCOPED_TRACE(done);
        model().currentStage = 1;
        ScriptedLoading* scene = startScripted();
        scene->loadInGameAssets(nullptr);
        for (int i = 0; i < done; ++i) scene->increaseLoadedCount();
        // The share is not shown until the minimum display time has passed, so the frames have to
        // cover it first.
        frames(10);
        EXPECT_EQ(scene->getShownPercent(), shown);
    }
}

// The real start-up: the texture cache, the worker thread, the packaged configuration and an empty store.
TEST_F(LoadingSceneTest, StartUpLoadsSoundsConfigAndSavedDataThenOpensTheHomeScreen) {
    kavro::GameApplication app;
    ASSERT_TRUE(app.applicationDidFinishLaunching());
    frames(1);
    // The reference keeps the loading scene alive after the home screen has replaced it; its final
    // percentage is read further down.
    engine::RefPtr<LoadingScene> loading(dynamic_cast<LoadingScene*>(running()));
    ASSERT_NE(loading.get(), nullptr);
    EXPECT_EQ(loading->getLoadMode(), LoadingScene::HOME_LOAD_MODE);

    ASSERT_TRUE(stepUntil([] { return dynamic_cast<kavro::HomeScene*>(running()) != nullptr; }));
    EXPECT_EQ(loading->getShownPercent(), 100);
    for (const std::string& sheet : LoadingScene::homeSheets())
        EXPECT_TRUE(engine::SpriteFrameCache::getInstance().isPlistLoaded(sheet + ".plist")) << sheet;
    EXPECT_EQ(model().getConfigState(), kavro::GameModel::ConfigState::OK);
    EXPECT_TRUE(model().hasStageTasks(0, false));
    EXPECT_NE(model().userStartTime, 0u) << "the first start makes the player's identity";
    // The store began empty, so any user data found here was written during this start.
    EXPECT_FALSE(store().getDataForKey(kavro::GameModel::KEY_USER_DATA).empty());
    EXPECT_EQ(engine::AudioEngine::getMaxAudioInstance(), kavro::SoundManager::MAX_INSTANCES);
    // The home screen finds its pictures in the sheets the loading registered.
    auto* home = dynamic_cast<kavro::HomeScene*>(running());
    ASSERT_NE(home->getHardButton(), nullptr);
    EXPECT_NE(home->getHardButton()->getShownRenderer(), nullptr);
}

TEST_F(LoadingSceneTest, AConfigFailingItsCheckStillReachesTheHomeScreenAndTheSavedStageList) {
    serveConfigFailingItsCheck();
    // A returning player: stars on the first two stages, a name given.
    storeGameRecord(kavro::GameModel::KEY_GAME_DATA_EASY, {2, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
                    {700, 300, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    // The store has to be filled before the launch, because the saved data is read while the
    // loading screen runs.
    store().setStringForKey(kavro::GameModel::KEY_DISPLAY_NAME, "pilot");

    kavro::GameApplication app;
    ASSERT_TRUE(app.applicationDidFinishLaunching());
    kavro::HomeScene* home = waitForScene<kavro::HomeScene>();
    ASSERT_NE(home, nullptr);
    // The state tells a damaged configuration from a good one; the missing stage tasks below
    // follow from it.
    EXPECT_EQ(model().getConfigState(), kavro::GameModel::ConfigState::DIGEST_MISMATCH);
    EXPECT_FALSE(model().hasStageTasks(0, false));
    EXPECT_EQ(model().displayName, "pilot") << "the saved data loads whatever the configuration";

    // The button is looked up inside its own container, so a node of the same name elsewhere in
    // the view cannot be hit.
    tap(seek(seek(home->getView(), "btnCon"), "easyBtn"));
    auto* stages = waitForScene<kavro::StageScene>();
    ASSERT_NE(stages, nullptr);
    const int expected[] = {2, 1, 0};
    for (int i = 0; i < 3; ++i) {
        int shown = 0;
        // A star counts when its inner node is visible, so the number of visible ones among the
        // three is the rating shown.
        for (int j = 0; j < 3; ++j)
            if (path(stages->getEntry(i), "starCon/star" + std::to_string(j) + "/star")->isVisible()) ++shown;
        EXPECT_EQ(shown, expected[i]) << "stage " << i;
    }
    // Stages 0 and 1 have stars, so the mark sits on the third entry, the first without any.
    EXPECT_EQ(stages->getMarkedStage(), stages->getEntry(2));
    // The stage itself cannot start without its script: the list says so and stays.
    tap(stages->getEntry(0)->getChildByName("playBtn"));
    const std::string said = textOf(stages->getPopupManager()->getPopup("okPopup")->getChildByName("tf"));
    // rfind with position 0 matches only at the start, which allows the message to go on with
    // details after the fixed text.
    EXPECT_EQ(said.rfind(kavro::GameText::STAGE_DATA_MISSING, 0), 0u) << said;
    frames(2);
    EXPECT_EQ(running(), stages);
}

TEST_F(LoadingSceneTest, AStageAskedForAtStartWithoutItsScriptOpensTheListSayingWhyInsteadOfPlayingEmpty) {
    serveConfigFailingItsCheck();
    kavro::GameApplication app;
    // The stage is given counting from 1, so stage 4 is entry 3 of the list; the mode arrives
    // unchanged as playMode 2.
    app.setStartStage(4, 2);  // as `brontel --stage 4 --mode hard`
    ASSERT_TRUE(app.applicationDidFinishLaunching());
    bool enteredStage = false;
    kavro::StageScene* list = nullptr;
    ASSERT_TRUE(stepUntil([&] {
        // Looked at on every step and never reset, so even a stage that ran only briefly before
        // the list came up is caught.
        enteredStage |= dynamic_cast<kavro::GameScene*>(running()) != nullptr;
        list = dynamic_cast<kavro::StageScene*>(running());
        return list != nullptr;
    })) << "never came to the stage list";
    // Half a second more shows that the list stays and is not replaced by a late scene change.
    frames(30);
    EXPECT_FALSE(enteredStage);
    EXPECT_EQ(running(), list);
    EXPECT_EQ(model().getConfigState(), kavro::GameModel::ConfigState::DIGEST_MISMATCH);
    EXPECT_EQ(model().playMode, 2);
    EXPECT_EQ(list->getMarkedStage(), list->getEntry(3));
    auto* popups = list->getPopupManager();
    ASSERT_NE(popups, nullptr);
    EXPECT_TRUE(popups->getPopup("okPopup")->isVisible());
    EXPECT_EQ(textOf(popups->getPopup("okPopup")->getChildByName("tf")),
              std::string(kavro::GameText::STAGE_DATA_MISSING) + "\n" + kavro::GameModel::CONFIG_FILE +
                  ": stage 4: no stage data, the configuration did not load");
}

}  // namespace

namespace {

// The loading screen hands over to the stage directly: its own clean-up would drop the timeouts and tweens of
// whoever runs at that moment.
TEST_F(LoadingSceneTest, AStageLoadHandsOverWithoutTheLoadingScreensCleanUp) {
    kavro::GameApplication app;
    app.setStartStage(1, 1);
    ASSERT_TRUE(app.applicationDidFinishLaunching());
    LoadingScene* loading = nullptr;
    ASSERT_TRUE(stepUntil([&] {
        auto* scene = dynamic_cast<LoadingScene*>(running());
        // An application start may pass through the home load first, so the scene type alone is
        // not enough; the mode singles out the stage's loading screen.
        if (scene && scene->getLoadMode() == LoadingScene::IN_GAME_LOAD_MODE) loading = scene;
        return loading != nullptr;
    })) << "never came to the stage's loading screen";

    kcom::KTimerManager* timers = kcom::KTimerManager::getInstance();
    // Stands for a timeout owned by the scene that takes over. Once dropped, its id would count as
    // free.
    const uint32_t id = timers->setTimeout(1000.f, nullptr, [](int) {});
    engine::Node* spun = engine::Node::create();
    // The node is in no scene, so this reference is what keeps it alive while the tween runs.
    engine::RefPtr<engine::Node> keep(spun);
    kavro::KTween::getInstance()->to(spun, 1000.f, kavro::SCALE, 1.f, 2.f, kavro::LINEAR);
    // Looks in both lists, since a tween may still be waiting to become active, and skips those
    // flagged as removed, which can remain in a list after they were cancelled.
    auto tweensOnSpun = [spun] {
        const kavro::KTween* tweens = kavro::KTween::getInstance();
        int n = 0;
        for (const auto* list : {&tweens->getActiveTweens(), &tweens->getPendingTweens()})
            for (const kavro::KTweenData& t : *list) n += t.node == spun && !t.removed;
        return n;
    };
    ASSERT_EQ(tweensOnSpun(), 1);

    ASSERT_TRUE(stepUntil([] { return dynamic_cast<kavro::GameScene*>(running()) != nullptr; }))
        << "the stage never started";
    EXPECT_FALSE(timers->isFree(id));
    EXPECT_EQ(tweensOnSpun(), 1);
    // Timer and tween sit in shared managers that outlive the test, so both are taken out here
    // while the node is still held.
    timers->clearTimeout(id);
    kavro::KTween::getInstance()->removeTween(spun);
}

}  // namespace
