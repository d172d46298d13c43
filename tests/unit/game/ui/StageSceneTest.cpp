/*
 * Tests the stage list: how saved progress is drawn, which stages may be started and which popups
 * come up on a visit. Progress goes through the store into the model, the scene reads it on
 * opening, and a tapped play button leads either to a message popup or to the loading screen and
 * on into the game. The model is shared by the visits of a test, so flags and names set in one
 * visit are still there in the next. Stages are counted from 0 in the code and from 1 in the
 * texts.
 */
#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "FrontFixture.h"
#include "engine/ui/Button.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/TextField.h"
#include "game/map/MapManager.h"
#include "game/ui/HomeScene.h"
#include "game/ui/LoadingScene.h"
#include "game/ui/PopupManager.h"
#include "game/ui/StageScene.h"
#include "game/world/GameScene.h"
#include "unit/engine/platform/TempDir.h"

using kavro::GameText;
using kavro::StageScene;

namespace {

class StageSceneTest : public front_test::FrontFixture {
protected:
    // With a name given and the three rating questions marked as asked, a visit opens no popup of
    // its own. Tests about those popups take the matching field back before they open the scene.
    void SetUp() override {
        FrontFixture::SetUp();
        registerMenuSheets();
        model().displayName = "pilot";
        model().askRating1 = model().askRating2 = model().askRating3 = true;
    }

    // The easy mode's progress as stored, loaded the way the home screen loads it.
    static void loadProgress(const std::vector<int>& stars, const std::vector<int>& normalScores) {
        // The record has to be stored and the mode set before the load, which reads the record of
        // the mode that is set.
        storeGameRecord(kavro::GameModel::KEY_GAME_DATA_EASY, stars, normalScores);
        model().playMode = 1;
        model().loadGameData();
    }

    StageScene* open() {
        StageScene* scene = StageScene::create();
        runScene(scene);
        frames(1);
        // EXPECT and not ASSERT, because GoogleTest's ASSERT macros return without a value and
        // cannot be used in a function that returns one.
        EXPECT_NE(scene->getStageView(), nullptr);
        return scene;
    }

    // Names of the visible popups in the order of the layer's children. A hidden layer gives an
    // empty list whatever the flags of its children say, since nothing under it can be seen.
    static std::vector<std::string> shownPopups(StageScene* scene) {
        std::vector<std::string> out;
        kavro::PopupManager* pm = scene->getPopupManager();
        if (!pm || !pm->getPopupLayer() || !pm->getPopupLayer()->isVisible()) return out;
        for (engine::Node* popup : pm->getPopupLayer()->getChildren())
            if (popup->isVisible()) out.push_back(popup->getName());
        return out;
    }
    // Reads the text whether or not the popup is showing, so callers check shownPopups() as well.
    static std::string okMessage(StageScene* scene) {
        return textOf(scene->getPopupManager()->getPopup("okPopup")->getChildByName("tf"));
    }
    static int shownStars(engine::Node* entry) {
        int n = 0;
        for (int j = 0; j < 3; ++j)
            if (path(entry, "starCon/star" + std::to_string(j) + "/star")->isVisible()) ++n;
        return n;
    }
};

TEST_F(StageSceneTest, ListShowsStarsDimmingAndTheMarkFromSavedProgress) {
    struct Case {
        const char* name;
        std::vector<int> stars;
        std::vector<int> normalScores;
        int marked;    // first stage without stars, or the last
        float innerY;  // scroll position: 0 = the bottom of the list
    };
    const std::vector<int> none(12, 0);
    // The list is scrolled so that the marked entry is centred, within its ends. Half the view is
    // 780 and an entry takes 230. Entry 1 would give 780 - 1.5 x 230 = 435 and is held at 0; entry
    // 11 would give 780 - 11.5 x 230 = -1865 and is held at -1210.
    const Case cases[] = {
        {"never played", none, none, 0, 0.f},
        // Stage 3 is centred: 780 - 3.5 x 230.
        {"three stages", {3, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {900, 800, 700, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 3, -25.f},
        // A stage won without stars still opens the next one and its boss replay.
        {"scored, no stars", {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {900, 400, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 1, 0.f},
        // The list's top: 1560 - 2770.
        {"all twelve", std::vector<int>(12, 3), std::vector<int>(12, 1000), 11, -1210.f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        loadProgress(c.stars, c.normalScores);
        StageScene* scene = open();
        const int starred = model().starredStageCount;
        const int scored = model().scoredStageCount;
        for (int i = 0; i < StageScene::STAGE_COUNT; ++i) {
            SCOPED_TRACE("stage " + std::to_string(i));
            engine::Node* entry = scene->getEntry(i);
            ASSERT_NE(entry, nullptr);
            EXPECT_EQ(textOf(path(entry, "stage/tf")), std::to_string(i + 1));
            EXPECT_FALSE(entry->getChildByName("lockIcon")->isVisible());
            EXPECT_EQ(shownStars(entry), c.stars[static_cast<size_t>(i)]);
            EXPECT_EQ(path(entry, "stage/markIcon")->isVisible(), i == c.marked);
            // Entry and play button are dimmed by the stars, the boss button by the scores. In the
            // case with one starred and two scored stages, entry 2 is dim, while the boss button
            // of entry 1 is already bright.
            EXPECT_EQ(entry->getOpacity(), starred < i ? 100 : 255);
            EXPECT_EQ(entry->getChildByName("playBtn")->getOpacity(), starred < i ? 150 : 255);
            EXPECT_EQ(entry->getChildByName("bossPlayBtn")->getOpacity(), i >= scored ? 150 : 255);
            // Stacked from the bottom, 10 apart.
            EXPECT_FLOAT_EQ(entry->getPositionY(), 10.f + static_cast<float>(i) * 230.f);
        }
        EXPECT_EQ(scene->getMarkedStage(), scene->getEntry(c.marked));
        // Twelve entries of 230 and the 10 below the first: 12 x 230 + 10 = 2770.
        EXPECT_FLOAT_EQ(scene->getScrollView()->getInnerContainerSize().height, 2770.f);
        EXPECT_FLOAT_EQ(scene->getScrollView()->getInnerContainerPosition().y, c.innerY);
        EXPECT_TRUE(shownPopups(scene).empty());
    }
}

// A normal stage needs as many scored stages as its index, and its boss replay needs one more, the
// stage itself. With three scored, index 3 can be played but its boss cannot; with four, the boss
// can.
TEST_F(StageSceneTest, PlayButtonsOpenOnlyWhatTheScoredStagesAllow) {
    model().loadMapData();
    // Without the tasks a tap would end in the message about missing stage data, and the cases
    // below would fail for the wrong reason.
    ASSERT_TRUE(model().hasStageTasks(3, true));
    struct Case {
        int scored;
        int stage;
        bool boss;
        std::string message;  // empty: the stage starts
    };
    // The stage in a case is the index and the one in the message counts from 1: index 3 asks for
    // stage 3, which is the one just before it.
    const Case cases[] = {
        {2, 3, false, "You need to complete stage 3 first."},
        {0, 1, false, "You need to complete stage 1 first."},
        {0, 0, true, GameText::NEED_PASS_NORMAL_STAGE},
        {3, 3, true, GameText::NEED_PASS_NORMAL_STAGE},
        {0, 0, false, ""},
        {2, 2, false, ""},
        {4, 3, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("stage " + std::to_string(c.stage) + (c.boss ? " boss" : "") + ", scored " +
                     std::to_string(c.scored));
        std::vector<int> scores(12, 0);
        for (int i = 0; i < c.scored; ++i) scores[static_cast<size_t>(i)] = 100;
        // No stage has stars here, so it is the scores alone that open or refuse one, even where
        // the button is dimmed.
        loadProgress(std::vector<int>(12, 0), scores);
        // Starts from the opposite value, so a started stage has to change it and a refused one
        // has to leave it alone.
        model().isBossReplay = !c.boss;
        StageScene* scene = open();
        // The button has to be inside the visible part of the list for the tap to reach it, and
        // the frame lets the new position take effect.
        scene->scrollToStage(c.stage);
        frames(1);
        tap(scene->getEntry(c.stage)->getChildByName(c.boss ? "bossPlayBtn" : "playBtn"));
        if (c.message.empty()) {
            EXPECT_TRUE(shownPopups(scene).empty());
            EXPECT_EQ(model().currentStage, c.stage);
            EXPECT_EQ(model().isBossReplay, c.boss);
            frames(1);
            auto* loading = dynamic_cast<kavro::LoadingScene*>(running());
            ASSERT_NE(loading, nullptr) << "no fade into the loading screen";
            EXPECT_EQ(loading->getLoadMode(), kavro::LoadingScene::IN_GAME_LOAD_MODE);
            // A fixed 23 plus the tile pictures of the stage, whose number depends on the stage.
            EXPECT_EQ(loading->getTotalCount(), 23 + kavro::LoadingScene::tileFrameCount(c.stage));
            // Leave the loading screen before its textures arrive.
            runScene(engine::Scene::create());
            frames(1);
        } else {
            EXPECT_EQ(shownPopups(scene), std::vector<std::string>{"okPopup"});
            EXPECT_EQ(okMessage(scene), c.message);
            EXPECT_EQ(model().isBossReplay, !c.boss) << "a refused stage changes nothing";
            frames(1);
            EXPECT_EQ(running(), scene);
        }
    }
}

TEST_F(StageSceneTest, WithoutItsScriptAStageSaysSoInsteadOfStarting) {
    // Makes sure the configuration is really absent; if it were loaded, the stage would start and
    // the test would prove nothing.
    ASSERT_FALSE(model().hasStageTasks(0, false));  // the configuration never loaded
    loadProgress(std::vector<int>(12, 0), std::vector<int>(12, 0));
    StageScene* scene = open();
    // The first stage needs no scored stage before it, so the refusal can only be about the
    // missing data.
    tap(scene->getEntry(0)->getChildByName("playBtn"));
    EXPECT_EQ(shownPopups(scene), std::vector<std::string>{"okPopup"});
    EXPECT_EQ(okMessage(scene), std::string(GameText::STAGE_DATA_MISSING) + "\n" + kavro::GameModel::CONFIG_FILE +
                                    ": stage 1: no stage data, the configuration did not load");
    frames(2);
    EXPECT_EQ(running(), scene);
}

TEST_F(StageSceneTest, AStageWhoseScriptDoesNotReadInALoadedConfigurationSaysWhyAndStays) {
    using json = nlohmann::json;
    struct Case {
        const char* what;
        std::function<void(json& mapData)> breakIt;
        int stage;
        bool boss;
        const char* said;  // part of the reader's line
    };
    // Each case damages one spot and names the stage that uses it. The reader's line gives both
    // counts, so index 2 is reported as stage 3 and as map_data[2].
    const Case cases[] = {
        {"a field of the wrong type", [](json& d) { d[2]["tasks"][1]["time"] = "soon"; }, 2, false,
         "stage 3 (map_data[2]) \"tasks\"[1]: \"time\": "},
        {"a task that is not an object", [](json& d) { d[0]["tasks"][0] = 7; }, 0, false,
         "stage 1 (map_data[0]) \"tasks\"[0]: expected a task object, got 7"},
        {"an unknown task kind in the boss list", [](json& d) { d[4]["bossTasks"][0]["name"] = "LAUNCH"; }, 4, true,
         "stage 5 (map_data[4]) \"bossTasks\"[0]: \"name\": unknown task kind \"LAUNCH\""},
        {"no boss list", [](json& d) { d[6].erase("bossTasks"); }, 6, true,
         "stage 7 (map_data[6]) \"bossTasks\": missing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        model().loadMapData();
        ASSERT_EQ(model().getConfigState(), kavro::GameModel::ConfigState::OK);
        // The damage is done to the loaded configuration in memory, after its state was found OK.
        // Only the attempt to start the stage can notice it.
        c.breakIt(model().config["map_data"]);
        // All stages are won, so progress refuses none of them and the script is the only thing
        // left that can.
        loadProgress(std::vector<int>(12, 3), std::vector<int>(12, 100));
        // None of the cases uses stage 11, so a refused start that still wrote its stage would be
        // seen.
        model().currentStage = 11;
        model().isBossReplay = !c.boss;
        StageScene* scene = open();
        scene->scrollToStage(c.stage);
        frames(1);
        tap(scene->getEntry(c.stage)->getChildByName(c.boss ? "bossPlayBtn" : "playBtn"));
        EXPECT_EQ(shownPopups(scene), std::vector<std::string>{"okPopup"});
        const std::string said = okMessage(scene);
        // Searching backwards from position 0 finds the text only at the very start, so this asks
        // whether the message begins with it.
        EXPECT_EQ(said.rfind(std::string(GameText::STAGE_DATA_MISSING) + "\n", 0), 0u) << said;
        EXPECT_NE(said.find(c.said), std::string::npos) << said;
        // Looks for a second line break after the first and must find none.
        EXPECT_EQ(said.find('\n', said.find('\n') + 1), std::string::npos) << "one line from the reader: " << said;
        EXPECT_EQ(model().currentStage, 11) << "a refused stage changes nothing";
        EXPECT_EQ(model().isBossReplay, !c.boss);
        frames(2);
        EXPECT_EQ(running(), scene);
    }
}

// The visits build on each other: a true flag means the question has been asked. Three starred
// stages ask once and not again on the next visit, then nine and twelve ask once each.
TEST_F(StageSceneTest, RatingPromptsComeOnceEachAtThreeNineAndTwelveStarredStages) {
    model().askRating1 = model().askRating2 = model().askRating3 = false;
    struct Visit {
        int starred;
        bool prompt;
        bool flag1, flag2, flag3;
    };
    const Visit visits[] = {
        {2, false, false, false, false}, {3, true, true, false, false}, {3, false, true, false, false},
        {9, true, true, true, false},    {12, true, true, true, true},  {12, false, true, true, true},
    };
    for (const Visit& v : visits) {
        SCOPED_TRACE("starred " + std::to_string(v.starred));
        // Sets the count directly instead of loading a record, since the number of starred stages
        // is what decides here.
        model().starredStageCount = v.starred;
        // Taken out before every visit, so that finding the key afterwards means this visit wrote
        // it.
        store().deleteValueForKey(kavro::GameModel::KEY_USER_DATA);
        StageScene* scene = open();
        EXPECT_EQ(shownPopups(scene), v.prompt ? std::vector<std::string>{"ratingPopup"} : std::vector<std::string>{});
        EXPECT_EQ(model().askRating1, v.flag1);
        EXPECT_EQ(model().askRating2, v.flag2);
        EXPECT_EQ(model().askRating3, v.flag3);
        EXPECT_EQ(store().hasKey(kavro::GameModel::KEY_USER_DATA), v.prompt) << "the flag is saved with the prompt";
        if (v.prompt) {
            // Forgets earlier calls, so that the single one counted below comes from the yes
            // button.
            host.clear();
            tap(scene->getPopupManager()->getPopup("ratingPopup")->getChildByName("yesBtn"));
            ASSERT_EQ(host.calls().size(), 1u);
            EXPECT_EQ(host.calls()[0].method, "rate");
        }
    }
}

TEST_F(StageSceneTest, NamePopupAsksUntilANameIsGiven) {
    model().displayName.clear();
    // Gives null if the popup has no field of that type; the test asserts it before typing into
    // it.
    auto nameField = [](StageScene* scene) {
        return dynamic_cast<engine::ui::TextField*>(seek(scene->getPopupManager()->getPopup("namePopup"), "nameTf"));
    };
    auto press = [](StageScene* scene, const char* button) {
        tap(scene->getPopupManager()->getPopup("namePopup")->getChildByName(button));
    };

    // Cancelled, then confirmed empty: still no name, and the popup comes back at every visit.
    for (const char* button : {"noBtn", "yesBtn"}) {
        SCOPED_TRACE(button);
        StageScene* scene = open();
        ASSERT_EQ(shownPopups(scene), std::vector<std::string>{"namePopup"});
        EXPECT_EQ(scene->getPopupManager()
                      ->getPopup("namePopup")
                      ->getChildByName<engine::ui::Button*>("yesBtn")
                      ->getTitleText(),
                  "Ok");
        press(scene, button);
        EXPECT_TRUE(shownPopups(scene).empty());
        EXPECT_TRUE(model().displayName.empty());
        // An empty name must not be stored, or the next start would take it for an answer.
        EXPECT_FALSE(store().hasKey(kavro::GameModel::KEY_DISPLAY_NAME));
    }

    StageScene* scene = open();
    ASSERT_NE(nameField(scene), nullptr);
    nameField(scene)->setString("Ace");
    press(scene, "yesBtn");
    EXPECT_EQ(model().displayName, "Ace");
    EXPECT_EQ(store().getStringForKey(kavro::GameModel::KEY_DISPLAY_NAME), "Ace");
    // A new visit, because the scene decides on opening whether to ask.
    EXPECT_TRUE(shownPopups(open()).empty());
}

TEST_F(StageSceneTest, ADamagedStoreFoundAtStartUpIsToldOnceWithTheNameOfTheKeptCopy) {
    testing_support::TempDir dir;
    // Moves the store to a folder of this test, so the damage is done to a file that nothing else
    // uses.
    ASSERT_TRUE(store().open(dir.path()));
    // 60 values of 300 bytes are 18000 bytes, more than three pages of 4096, so the table spreads
    // beyond its first page.
    for (int i = 0; i < 60; ++i) store().setDataForKey("k" + std::to_string(i), std::vector<uint8_t>(300, 7));
    // Closed first, so that what was written is in the file before it is read and changed from
    // outside.
    store().close();
    std::string bytes = testing_support::TempDir::read(dir.file("brontel.db"));
    ASSERT_GT(bytes.size(), 4096u * 3);
    bytes[4096] = 0x33;  // the table's root page names a page type that does not exist
    dir.write("brontel.db", bytes);
    testing::internal::CaptureStderr();
    // Opening still succeeds: the damaged file is kept aside as a copy and the store can be used
    // again.
    ASSERT_TRUE(store().open(dir.path()));
    testing::internal::GetCapturedStderr();
    ASSERT_FALSE(store().damagedCopy().empty());

    StageScene* scene = open();
    ASSERT_EQ(shownPopups(scene), std::vector<std::string>{"okPopup"});
    // The message gives the file name of the copy without its folder.
    EXPECT_EQ(okMessage(scene), std::string(GameText::SAVED_DATA_DAMAGED) + "\nbrontel.db.damaged");
    tap(scene->getPopupManager()->getPopup("okPopup")->getChildByName("okBtn"));
    EXPECT_TRUE(shownPopups(open()).empty()) << "told once";
    // Closed while the temporary folder still exists, as that goes at the end of the test.
    store().close();
}

// Both popups are due on this visit. They must come one after the other, and closing the first,
// even with no, brings up the second.
TEST_F(StageSceneTest, NameIsAskedAfterTheRatingPromptIsClosed) {
    model().displayName.clear();
    model().askRating1 = false;
    model().starredStageCount = 3;
    StageScene* scene = open();
    EXPECT_EQ(shownPopups(scene), std::vector<std::string>{"ratingPopup"});
    tap(scene->getPopupManager()->getPopup("ratingPopup")->getChildByName("noBtn"));
    EXPECT_EQ(shownPopups(scene), std::vector<std::string>{"namePopup"});
}

TEST_F(StageSceneTest, BackGoesHomeThroughAFade) {
    loadProgress(std::vector<int>(12, 0), std::vector<int>(12, 0));
    StageScene* scene = open();
    tap(path(scene->getStageView(), "panel/backBtn"));
    // Set by the tap itself, before any frame runs; the fade is the running scene only after the
    // next frame.
    EXPECT_TRUE(scene->isLeaving());
    frames(1);
    EXPECT_TRUE(running()->isTransition());
    EXPECT_NE(waitForScene<kavro::HomeScene>(), nullptr);
}

TEST_F(StageSceneTest, MarkTurnsSixtyDegreesPerSecond) {
    loadProgress(std::vector<int>(12, 0), std::vector<int>(12, 0));
    StageScene* scene = open();
    engine::Node* mark = path(scene->getMarkedStage(), "stage/markIcon");
    // Read and not taken as 0, because the frame in open() may already have turned the mark.
    const float before = mark->getRotation();
    // Half a second at sixty frames a second, so 30 of the 60 degrees.
    frames(30);
    EXPECT_NEAR(mark->getRotation() - before, 30.f, 0.01f);
}

// The whole way in: the stage list's play button, a loading screen with the in-game sheets and the stage's
// tiles from the real texture cache, then the in-game scene.
TEST_F(StageSceneTest, EnteringAStageGoesThroughALoadingScreenIntoTheGame) {
    model().loadMapData();
    // One stage won is just enough to open the second, which has index 1.
    loadProgress({3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {800, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    StageScene* scene = open();
    scene->scrollToStage(1);
    frames(1);
    tap(scene->getEntry(1)->getChildByName("playBtn"));
    frames(1);
    // Holds on to the loading screen, because the game scene takes its place and the failure
    // message below still asks it for its progress.
    engine::RefPtr<kavro::LoadingScene> loading(dynamic_cast<kavro::LoadingScene*>(running()));
    ASSERT_NE(loading.get(), nullptr);
    // The fixed 23 and ten tile pictures for this stage.
    EXPECT_EQ(loading->getTotalCount(), 33);

    auto* game = waitForScene<kavro::GameScene>();
    ASSERT_NE(game, nullptr) << "stuck at " << loading->getShownPercent() << "%";
    for (const std::string& sheet : kavro::LoadingScene::inGameSheets())
        EXPECT_TRUE(engine::SpriteFrameCache::getInstance().isPlistLoaded(sheet + ".plist")) << sheet;
    // Index 1 uses the folder map_2. Asking the cache for a tile shows that the pictures were
    // loaded and not merely counted.
    EXPECT_NE(
        engine::TextureCache::getInstance().getTextureForKey(kavro::MapManager::tileFile("map/map_2/tiles/frame_", 9)),
        nullptr);
    EXPECT_EQ(model().currentStage, 1);
    EXPECT_FALSE(model().isBossReplay);
    // Another half second, to see that the game keeps running and does not fall back to another
    // screen.
    frames(30);
    EXPECT_EQ(running(), game);
}

}  // namespace
