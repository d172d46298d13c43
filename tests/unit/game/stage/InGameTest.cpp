/*
 * Drives the stage run inside a game scene the way a player meets it, from set-up through messages
 * and the player's plane to the result and pause popups. Fixtures write their starting state in
 * prepareModel(), before the run is built, because the run reads stage, mode and progress from the
 * shared model while setting itself up. Tests then call the run directly or tap its buttons, let
 * real time pass with realSeconds() or single frames with step(), and look at visible nodes, the
 * model, the director's time scale and the running scene. The distinction between real and game
 * time matters throughout, since messages slow the game while their own timing is checked in real
 * seconds.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Director.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/ui/Widget.h"
#include "game/combat/Character.h"
#include "game/combat/GameComponent.h"
#include "game/items/GameItem.h"
#include "game/stage/InGame.h"
#include "game/stage/ItemCatalogue.h"
#include "game/stage/KGameItemType.h"
#include "game/stage/StageScript.h"
#include "game/ui/LoadingScene.h"
#include "game/ui/PopupManager.h"
#include "game/ui/RankScene.h"
#include "game/ui/StageScene.h"
#include "game/world/GameLayers.h"
#include "game/world/GameObjectPool.h"
#include "game/world/GameScene.h"
#include "unit/game/stage/StageRunFixture.h"

using engine::Vec2;
using kavro::InGame;
using testing_support::StageRunFixture;

namespace {

float timeScale() {
    return engine::Director::getInstance()->getTimeScale();
}

}  // namespace

// --- construction and set-up -------------------------------------------------------------

class InGameSetUpTest : public StageRunFixture {
protected:
    void prepareModel(kavro::GameModel& m) override { m.currentStage = 4; }
};

TEST_F(InGameSetUpTest, BuildsMapLayersBelowAirLayersWithHeliSlotsOnlyInTheAir) {
    // Made by create() alone, without initView(), so its children are the two layer groups and
    // nothing from the user interface. The reference keeps the run alive, as it is never added to
    // a parent.
    engine::RefPtr<InGame> fresh(InGame::create());
    ASSERT_EQ(fresh->getChildren().size(), 2u);
    // The order of the children puts the map beneath everything that flies.
    EXPECT_EQ(fresh->getChildren()[0], fresh->mapLayers);
    EXPECT_EQ(fresh->getChildren()[1], fresh->airLayers);
    EXPECT_EQ(fresh->airLayers->heliSlots.size(), static_cast<size_t>(kavro::GameLayers::HELI_SLOT_COUNT));
    EXPECT_TRUE(fresh->mapLayers->heliSlots.empty());
    EXPECT_EQ(fresh->stageIndex, 4);
    EXPECT_EQ(fresh->messageKeys.size(), 8u);
    // Messages with these keys are held back unless the help is switched on. The key msg_2 must
    // stay out of the set, because status messages have to appear for players without help too.
    for (const char* key : {"tuto_1", "tuto_2", "tuto_3", "tuto_4"}) EXPECT_TRUE(fresh->tutorialKeys.count(key)) << key;
    EXPECT_FALSE(fresh->tutorialKeys.count("msg_2"));
}

TEST_F(InGameSetUpTest, HidesPopupsAndMessagesAndShowsTheStageNumber) {
    ASSERT_NE(run()->resultPopup, nullptr);
    ASSERT_NE(run()->pausePopup, nullptr);
    EXPECT_FALSE(run()->resultPopup->isVisible());
    EXPECT_FALSE(run()->pausePopup->isVisible());
    for (const std::string& key : run()->messageKeys) EXPECT_FALSE(shown(ui(key))) << key;
    // The stage index is 4 and the label counts from 1.
    EXPECT_EQ(text(find(ui("debugCon"), "stageTf")), "5");
    EXPECT_EQ(text(find(ui("msg_1"), "countTf")), "3");
}

struct TaskListCase {
    int stage;
    bool bossReplay;
    // Doubles as the key of the list in the stage's configuration and as part of the test's name.
    const char* list;
};
// GoogleTest finds this overload by the argument's type, so it has to stay in the same namespace
// as the struct. Without it a failing case would be printed as raw bytes.
void PrintTo(const TaskListCase& c, std::ostream* os) {
    *os << "stage " << c.stage << " " << c.list;
}

class InGameTaskListTest : public StageRunFixture, public ::testing::WithParamInterface<TaskListCase> {
protected:
    // Both values decide which list the run reads, so they must be in the model before it is
    // built.
    void prepareModel(kavro::GameModel& m) override {
        m.currentStage = GetParam().stage;
        m.isBossReplay = GetParam().bossReplay;
    }
    bool runsScript() const override { return true; }
};

TEST_P(InGameTaskListTest, ReadsTheStagesListForTheReplayKind) {
    const TaskListCase& c = GetParam();
    // The list of the play mode: the tasks of the other mode left out.
    nlohmann::json expected = nlohmann::json::array();
    // Builds the expected list from the configuration itself, in its own order, so editing the
    // stage data does not break the test.
    for (const nlohmann::json& t : model().config["map_data"][static_cast<size_t>(c.stage)][c.list])
        if (kavro::StageScript::runsInMode(t, model().playMode)) expected.push_back(t);
    EXPECT_EQ(run()->taskList, expected);
    EXPECT_TRUE(run()->script.isReady()) << run()->script.getMessage();
    EXPECT_FALSE(run()->tasks.empty());
    // Each task read by the script must reach the run; none may be dropped on the way.
    EXPECT_EQ(run()->tasks.size(), run()->script.tasks.size());
}

INSTANTIATE_TEST_SUITE_P(Stages, InGameTaskListTest,
                         ::testing::Values(TaskListCase{0, false, "tasks"}, TaskListCase{0, true, "bossTasks"},
                                           TaskListCase{11, false, "tasks"}, TaskListCase{7, true, "bossTasks"}),
                         [](const auto& info) {
                             // The list's name is needed to keep the names unique, since stage 0
                             // appears with both lists: Stage0_tasks and Stage0_bossTasks.
                             return "Stage" + std::to_string(info.param.stage) + "_" + info.param.list;
                         });

class InGameBrokenConfigTest : public StageRunFixture {
protected:
    void prepareModel(kavro::GameModel& m) override {
        // The map_data key is still there but its array is empty, so whichever stage is current
        // lies out of range.
        m.config = nlohmann::json::object();
        m.config["map_data"] = nlohmann::json::array();
    }
};

TEST_F(InGameBrokenConfigTest, AStageMissingFromTheConfigurationStartsWithoutTasks) {
    // The failure is reported through the script's state and message while the run itself still
    // comes up, just with nothing to do.
    EXPECT_FALSE(run()->script.isReady());
    EXPECT_FALSE(run()->script.getMessage().empty());
    EXPECT_TRUE(run()->tasks.empty());
}

// --- help offer --------------------------------------------------------------------------

struct HelpCase {
    const char* name;
    int stage;
    // Zero stands for a beginner, who gets the help without being asked.
    int scoredStages;
    bool bossReplay;
    bool offered;  // "msg_1" comes up with its count-down
    // Expected value of firstPlayHints directly after set-up, before any button has been tapped.
    bool hintsOnAtOnce;
};
void PrintTo(const HelpCase& c, std::ostream* os) {
    *os << c.name;
}

class HelpOfferTest : public StageRunFixture, public ::testing::WithParamInterface<HelpCase> {
protected:
    void prepareModel(kavro::GameModel& m) override {
        m.currentStage = GetParam().stage;
        m.scoredStageCount = GetParam().scoredStages;
        m.isBossReplay = GetParam().bossReplay;
    }
};

// On stage 0 a player without scored stages gets the hints at once, and one with scored stages is
// asked first. A boss replay or a later stage does neither, even for a beginner.
TEST_P(HelpOfferTest, OffersHelpOnlyOnTheFirstStageOfAnExperiencedMode) {
    const HelpCase& c = GetParam();
    EXPECT_EQ(shown(ui("msg_1")), c.offered);
    EXPECT_EQ(model().firstPlayHints, c.hintsOnAtOnce);
}

INSTANTIATE_TEST_SUITE_P(Modes, HelpOfferTest,
                         ::testing::Values(HelpCase{"Beginner", 0, 0, false, false, true},
                                           HelpCase{"Experienced", 0, 2, false, true, false},
                                           HelpCase{"BossReplay", 0, 2, true, false, false},
                                           HelpCase{"LaterStage", 3, 4, false, false, false},
                                           HelpCase{"LaterStageBeginner", 3, 0, false, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

class HelpCountDownTest : public StageRunFixture {
protected:
    void prepareModel(kavro::GameModel& m) override {
        // Stage 0 with one scored stage is the combination that brings up the offer.
        m.currentStage = 0;
        m.scoredStageCount = 1;
    }
    std::string count() const { return text(find(ui("msg_1"), "countTf")); }
};

TEST_F(HelpCountDownTest, CountsDownOncePerSecondToZeroAndStops) {
    // Apart from the last, the marks lie 0.1 s to either side of a full second, so a frame more or
    // less does not change the number shown. The mark at 6 s shows that the count stays at 0 and
    // does not go negative.
    const struct {
        float until;  // real seconds since the stage started
        const char* shows;
    } marks[] = {{0.9f, "3"}, {1.1f, "2"}, {2.1f, "1"}, {3.1f, "0"}, {6.f, "0"}};
    float now = 0.f;
    for (const auto& m : marks) {
        // Runs just the time missing since the previous mark: 0.9 s first, then 0.2 s, then 1 s.
        realSeconds(m.until - now);
        now = m.until;
        EXPECT_EQ(count(), m.shows) << "at " << m.until << " s";
    }
    // Without an answer the offer goes away and the help stays off.
    EXPECT_FALSE(shown(ui("msg_1")));
    EXPECT_FALSE(model().firstPlayHints);
    // The request asks for slow motion as well, but a help message that is held back must not
    // touch the speed either.
    run()->showInGameMessage("tuto_1", 2.f, true, "");
    EXPECT_FALSE(shown(ui("tuto_1")));
    EXPECT_FLOAT_EQ(timeScale(), 1.f);
}

TEST_F(HelpCountDownTest, YesTurnsTheHelpMessagesOn) {
    // Answers before the first second is over, while the offer is still up.
    realSeconds(0.5f);
    tap(find(ui("msg_1"), "yesBtn"));
    EXPECT_FALSE(shown(ui("msg_1")));
    EXPECT_TRUE(model().firstPlayHints);
    run()->showInGameMessage("tuto_1", 2.f, true, "");
    EXPECT_TRUE(shown(ui("tuto_1")));
}

// --- in-game messages --------------------------------------------------------------------

class MessageTest : public StageRunFixture {
protected:
    // The help offer belongs to stage 0, so on stage 2 it cannot get in the way of the messages
    // under test.
    void prepareModel(kavro::GameModel& m) override { m.currentStage = 2; }
    void SetUp() override {
        StageRunFixture::SetUp();
        // The tests use tuto_ messages, which would be held back without this switch.
        model().firstPlayHints = true;
        // Comes after the base set-up, which provides the run, and leaves the new plane in
        // scene()->character.
        run()->createCharacter(kavro::KGameItemTypes::BULLET_ITEM_0, 100.f);
        plane = scene()->character;
        // A fatal failure in SetUp() makes GoogleTest skip the test body, so the tests may use the
        // plane without checking it again.
        ASSERT_NE(plane, nullptr);
    }
    kavro::Character* plane = nullptr;
};

TEST_F(MessageTest, FadesInThenSlowsTheGameForItsDurationInGameTime) {
    engine::Node* msg = ui("tuto_2");
    run()->showInGameMessage("tuto_2", 2.f, true, "");
    EXPECT_TRUE(shown(msg));
    // The node is made visible at once but starts transparent; the speed stays normal until the
    // fade-in is over.
    EXPECT_EQ(msg->getOpacity(), 0);
    EXPECT_FLOAT_EQ(timeScale(), 1.f);
    // Just past the 0.3 s that the fade-in takes.
    realSeconds(0.35f);
    EXPECT_EQ(msg->getOpacity(), 255);
    EXPECT_FLOAT_EQ(timeScale(), 0.2f);
    // Two game seconds at a fifth of the speed are ten real seconds.
    realSeconds(9.5f);
    EXPECT_EQ(msg->getOpacity(), 255);
    // The speed returns to normal only with a finger on the screen, so it is put down before the
    // ten seconds run out.
    plane->fingerDown = true;
    // Now 10.45 s after the request. The hold ended at 0.3 + 10 = 10.3 s, and the fade-out that
    // follows is over at 10.6 s, before the last look at 10.85 s.
    realSeconds(0.6f);
    EXPECT_FLOAT_EQ(timeScale(), 1.f);
    realSeconds(0.4f);
    EXPECT_FALSE(shown(msg));
}

TEST_F(MessageTest, SlowMotionOutlastsTheMessageWhileNoFingerIsDown) {
    run()->showInGameMessage("tuto_3", 1.f, true, "");
    plane->fingerDown = false;
    // One game second lasts five real ones. The message is gone by 5.85 s because its fade-out
    // keeps to real time; stretched by the slow motion it would last until about 6.8 s.
    realSeconds(0.35f + 5.f + 0.5f);
    EXPECT_FALSE(shown(ui("tuto_3")));
    EXPECT_FLOAT_EQ(timeScale(), 0.2f);
}

TEST_F(MessageTest, HelpMessagesNeedTheHintsSwitch) {
    model().firstPlayHints = false;
    // The help message is the one asking for slow motion. The speed of 1 at the end therefore
    // shows that dropping it also dropped its slow-down.
    run()->showInGameMessage("tuto_4", 1.f, true, "");
    run()->showInGameMessage("msg_3", 1.f, false, "slow motion left: 0");
    realSeconds(0.5f);
    EXPECT_FALSE(shown(ui("tuto_4")));
    EXPECT_TRUE(shown(ui("msg_3")));
    EXPECT_FLOAT_EQ(timeScale(), 1.f);
}

// The plane's own status messages, without a plane that would show its hit points first.
class StatusMessageTest : public StageRunFixture {};

TEST_F(StatusMessageTest, MessageWithoutSlowMotionKeepsTheSpeed) {
    run()->showInGameMessage("msg_2", 1.f, false, "HP 40");
    realSeconds(0.5f);
    EXPECT_FLOAT_EQ(timeScale(), 1.f);
    EXPECT_EQ(text(find(ui("msg_2"), "tf")), "HP 40");
}

TEST_F(StatusMessageTest, StatusMessageAlreadyUpKeepsItsTextAndItsTimeout) {
    engine::Node* msg = ui("msg_2");
    run()->showInGameMessage("msg_2", 1.f, false, "HP 40");
    realSeconds(0.5f);
    // A different text and a longer time make it visible if any part of the second request is
    // taken over.
    run()->showInGameMessage("msg_2", 5.f, false, "HP 10");
    EXPECT_EQ(text(find(msg, "tf")), "HP 40");
    EXPECT_EQ(msg->getOpacity(), 255);  // not faded in again
    // 0.3 s in, 1 s up, 0.3 s out: gone at 1.6 s, not extended by the second request.
    realSeconds(1.3f);
    EXPECT_FALSE(shown(msg));
}

// --- the player's plane ------------------------------------------------------------------

struct PlaneCase {
    int playMode;
    int32_t item;
    float hp;
    // Mode 1 turns 100 hit points into 250, while mode 2 keeps the number it is given.
    float expectedTotal;
    bool armed;  // the nose gun starts with the item's first bullet spec
};
void PrintTo(const PlaneCase& c, std::ostream* os) {
    *os << "mode " << c.playMode << " item " << c.item;
}

class CreateCharacterTest : public StageRunFixture, public ::testing::WithParamInterface<PlaneCase> {
protected:
    void prepareModel(kavro::GameModel& m) override { m.playMode = GetParam().playMode; }
};

// Checks the plane first, then the place of the turrets and last their ammunition, which is
// compared with an item made afresh from the catalogue.
TEST_P(CreateCharacterTest, BuildsThePlaneWithFiveTurrets) {
    const PlaneCase& c = GetParam();
    run()->createCharacter(c.item, c.hp);
    kavro::Character* plane = scene()->character;
    ASSERT_NE(plane, nullptr);
    EXPECT_EQ(plane->getParent(), run()->airLayers->airLayer);
    // Searching backwards from position 0 can match only at the very start, so this tests for a
    // prefix.
    EXPECT_EQ(plane->getName().rfind("character", 0), 0u) << plane->getName();
    EXPECT_TRUE(plane->separateLeftFrames);
    EXPECT_EQ(plane->inventory, scene()->inventory);
    EXPECT_NEAR(plane->maxHp, c.expectedTotal, 0.11f);  // the plane keeps a tenth in hand
    EXPECT_FLOAT_EQ(plane->getPositionX(), 540.f);
    EXPECT_FLOAT_EQ(plane->flashDuration, 0.5f);
    EXPECT_EQ(plane->texturePrefix, "aircrafts/F35/frame_");

    // The order is part of the check: the nose gun comes first, then the inner pair and the outer
    // pair, with left before right.
    ASSERT_EQ(plane->components.size(), 5u);
    std::vector<kavro::GameComponent*> guns;
    for (kavro::GameObject* o : plane->components) {
        auto* gun = dynamic_cast<kavro::GameComponent*>(o);
        ASSERT_NE(gun, nullptr);
        guns.push_back(gun);
    }
    const Vec2 nose = guns[0]->getPosition();
    EXPECT_FLOAT_EQ(nose.x, 0.f);
    EXPECT_GT(nose.y, 0.f);  // ahead of the body's centre, where attaching puts it
    // Measured from the nose gun, not from the plane's centre. The gun at index 1 uses the first
    // entry and sits 30 to the left of the nose gun and 5 behind it.
    const Vec2 offsets[] = {{-30.f, -5.f}, {30.f, -5.f}, {-100.f, -20.f}, {100.f, -20.f}};
    for (size_t i = 1; i < guns.size(); ++i) {
        const Vec2 want = nose + offsets[i - 1];
        EXPECT_FLOAT_EQ(guns[i]->getPosition().x, want.x) << i;
        EXPECT_FLOAT_EQ(guns[i]->getPosition().y, want.y) << i;
        // Banking must not pull a wing gun back to the centre.
        EXPECT_FLOAT_EQ(guns[i]->restPos.x, want.x) << i;
        EXPECT_FLOAT_EQ(guns[i]->tiltPos.y, want.y) << i;
        EXPECT_TRUE(guns[i]->defaultInfo.texture.empty()) << i;
    }

    // Comparing with the catalogue's own item keeps the test independent of its figures. For an
    // item that carries no bullets the cast gives null, and the nose gun must then stay empty like
    // the others.
    engine::RefPtr<kavro::GameItem> item(kavro::ItemCatalogue::createGameItem(c.item));
    auto* data = item ? dynamic_cast<kavro::KBulletItemData*>(item->getData()) : nullptr;
    if (c.armed) {
        ASSERT_TRUE(data && !data->bullets.empty());
        const kavro::KBulletInfo& first = data->bullets.front();
        EXPECT_EQ(guns[0]->defaultInfo.texture, first.texture);
        EXPECT_FLOAT_EQ(guns[0]->defaultInfo.speed, first.speed);
        EXPECT_FLOAT_EQ(guns[0]->defaultInfo.damage, first.damage);
        // Checked against a fixed -1 and not against the item's own shot count, unlike the other
        // values.
        EXPECT_EQ(guns[0]->defaultInfo.shotCount, -1);
    } else {
        EXPECT_TRUE(guns[0]->defaultInfo.texture.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, CreateCharacterTest,
                         ::testing::Values(PlaneCase{1, kavro::KGameItemTypes::BULLET_ITEM_0, 100.f, 250.f, true},
                                           PlaneCase{2, kavro::KGameItemTypes::BULLET_ITEM_0, 100.f, 100.f, true},
                                           PlaneCase{2, kavro::KGameItemTypes::BULLET_ITEM_3, 80.f, 80.f, true},
                                           PlaneCase{1, kavro::KGameItemTypes::HP_ITEM_0, 100.f, 250.f, false}));

// --- lose popup --------------------------------------------------------------------------

struct LoseCase {
    const char* name;
    int stage;
    int scoredStages;
    // Set by hand on the run, so no boss formation has to be flown in first.
    bool bossFight;
    // The boss can be replayed once the scored stage count is above the stage index: with index 3
    // a count of 3 is not enough, with index 2 it is.
    bool bossReplayOpen;
};
void PrintTo(const LoseCase& c, std::ostream* os) {
    *os << c.name;
}

class LosePopupTest : public StageRunFixture, public ::testing::WithParamInterface<LoseCase> {
protected:
    void prepareModel(kavro::GameModel& m) override {
        m.currentStage = GetParam().stage;
        m.scoredStageCount = GetParam().scoredStages;
    }
};

// Follows the popup from its first frame through the slide into view to a tap on the boss button,
// which must work or do nothing depending on progress.
TEST_P(LosePopupTest, ShowsTheLosePageAndOffersTheBossOnlyWhenItWasReached) {
    const LoseCase& c = GetParam();
    run()->isBossFight = c.bossFight;
    run()->showLosePopup();
    engine::Node* popup = run()->resultPopup;
    EXPECT_TRUE(run()->isStageOver);
    EXPECT_TRUE(shown(popup));
    EXPECT_FALSE(shown(find(popup, "win")));
    EXPECT_TRUE(shown(find(popup, "lose")));
    EXPECT_FLOAT_EQ(popup->getContentSize().height, 400.f);
    EXPECT_FLOAT_EQ(popup->getContentSize().width, 900.f);
    // Half the popup's height of 400 is added to the screen height, so its lower edge starts
    // exactly at the top of the screen.
    EXPECT_FLOAT_EQ(popup->getPositionY(), 1920.f + 200.f);  // starts above the screen
    // A lost boss fight keeps what was reached; an earlier loss stores nothing.
    EXPECT_EQ(engine::KeyValueStore::getInstance().hasKey(kavro::GameModel::KEY_GAME_DATA_EASY), c.bossFight);

    auto* boss = dynamic_cast<engine::ui::Widget*>(find(popup, "bossReplayBtn"));
    ASSERT_NE(boss, nullptr);
    EXPECT_EQ(boss->isTouchEnabled(), c.bossReplayOpen);
    // A closed button stays visible but dimmed, and no longer takes touches.
    EXPECT_EQ(boss->getOpacity(), c.bossReplayOpen ? 255 : 150);

    // The slide ends at the middle of the screen, 1920 / 2 = 960. The button is tapped once the
    // popup has come to rest there.
    realSeconds(1.05f);
    EXPECT_FLOAT_EQ(popup->getPositionY(), 960.f);
    engine::Scene* before = engine::Director::getInstance()->getRunningScene();
    tap(boss);
    EXPECT_EQ(model().isBossReplay, c.bossReplayOpen);
    // The scene is compared one frame after the tap, as the director changes scenes between
    // frames.
    step(1);
    EXPECT_EQ(engine::Director::getInstance()->getRunningScene() != before, c.bossReplayOpen);
}

INSTANTIATE_TEST_SUITE_P(Stages, LosePopupTest,
                         ::testing::Values(LoseCase{"NeverReached", 0, 0, false, false},
                                           LoseCase{"ThisBossNotYetReached", 3, 3, false, false},
                                           LoseCase{"ReachedBefore", 2, 3, false, true},
                                           LoseCase{"LostInTheBossFight", 2, 3, true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StageRunFixture, ReplayRestartsTheWholeStageThroughALoadingScene) {
    // Set beforehand so the tap has something to clear; the plain replay button must lead back to
    // the whole stage, not to its boss.
    model().isBossReplay = true;
    model().score = 1234;
    run()->showLosePopup();
    realSeconds(1.05f);
    tap(find(run()->resultPopup, "replayBtn"));
    EXPECT_FALSE(model().isBossReplay);
    step(1);
    EXPECT_NE(dynamic_cast<kavro::LoadingScene*>(engine::Director::getInstance()->getRunningScene()), nullptr);
    kavro::GameScene* next = nullptr;
    // The loading scene hands over after a number of frames that the test does not fix, so it
    // polls and keeps the new scene in next.
    ASSERT_TRUE(stepUntil([&next] {
        next = dynamic_cast<kavro::GameScene*>(engine::Director::getInstance()->getRunningScene());
        return next != nullptr;
    })) << "the loading scene never handed over";
    ASSERT_NE(next->getStageRun(), nullptr);
    EXPECT_FALSE(next->getStageRun()->isStageOver);
    EXPECT_EQ(model().score.getVal(), 0);  // a new play
}

// A reached boss whose own list does not read: the stage itself plays, its boss replay cannot start.
class BrokenBossListTest : public StageRunFixture {
protected:
    void prepareModel(kavro::GameModel& m) override {
        m.currentStage = 2;
        m.scoredStageCount = 3;
        // Text where the time of the first boss task should be a number. The stage's ordinary list
        // is left alone, so the run under test still starts.
        m.config["map_data"][2]["bossTasks"][0]["time"] = "later";
    }
};

// Watches the running scene frame by frame until the stage list appears, then reads the popup that
// explains why the replay did not start.
TEST_F(BrokenBossListTest, BossReplayGoesBackToTheStageListWhichSaysWhy) {
    run()->showLosePopup();
    realSeconds(1.05f);
    tap(find(run()->resultPopup, "bossReplayBtn"));
    bool playedAgain = false;
    kavro::StageScene* list = nullptr;
    ASSERT_TRUE(stepUntil([&] {
        engine::Scene* s = engine::Director::getInstance()->getRunningScene();
        // Remembers a loading scene or a second game scene even if it is shown for one frame only.
        // The fixture's own scene is exempt, because it is still running when the polling starts.
        playedAgain |= dynamic_cast<kavro::LoadingScene*>(s) || (dynamic_cast<kavro::GameScene*>(s) && s != scene());
        list = dynamic_cast<kavro::StageScene*>(s);
        return list != nullptr;
    })) << "never came to the stage list";
    EXPECT_FALSE(playedAgain);
    ASSERT_NE(list->getPopupManager(), nullptr);
    engine::Node* ok = list->getPopupManager()->getPopup("okPopup");
    ASSERT_NE(ok, nullptr);
    EXPECT_TRUE(ok->isVisible());
    const std::string said = text(ok->getChildByName("tf"));
    EXPECT_EQ(said.rfind(kavro::GameText::STAGE_DATA_MISSING, 0), 0u) << said;
    // The message counts the stage from 1 for the reader but gives the position in the
    // configuration from 0, so stage 3 and map_data[2] are the same stage.
    EXPECT_NE(said.find("stage 3 (map_data[2]) \"bossTasks\"[0]: \"time\": "), std::string::npos) << said;
}

// --- leaving for the stage list ----------------------------------------------------------

struct LeaveCase {
    int stage;
    int starredStages;
    // One further than the stage just played if starredStages is above its index, but never past
    // index 11.
    int stageAfter;
    bool advert;
};
void PrintTo(const LeaveCase& c, std::ostream* os) {
    *os << "stage " << c.stage << " of " << c.starredStages;
}

class NextButtonTest : public StageRunFixture, public ::testing::WithParamInterface<LeaveCase> {
protected:
    void prepareModel(kavro::GameModel& m) override {
        m.currentStage = GetParam().stage;
        m.starredStageCount = GetParam().starredStages;
    }
};

TEST_P(NextButtonTest, MovesOnOnlyToAStageWithStarsAndShowsAnAdvertFromStageThree) {
    const LeaveCase& c = GetParam();
    run()->showLosePopup();
    realSeconds(1.05f);
    // Forgets the calls recorded so far, so the count below belongs to the tap alone.
    host.clear();
    tap(find(run()->resultPopup, "nextBtn"));
    EXPECT_EQ(model().currentStage, c.stageAfter);
    EXPECT_EQ(hostCalls("showAdsInterst"), c.advert ? 1 : 0);
    EXPECT_TRUE(scene()->clearTilesOnExit);
}

// From index 1 with two starred stages the player moves to index 2, the third stage, and sees an
// advert; with one starred stage he stays at 1 and sees none. The stage after the move decides,
// not the one just played. Index 11 is the last, so the final case stays there and still shows the
// advert.
INSTANTIATE_TEST_SUITE_P(Stages, NextButtonTest,
                         ::testing::Values(LeaveCase{0, 0, 0, false}, LeaveCase{0, 1, 1, false},
                                           LeaveCase{1, 2, 2, true}, LeaveCase{1, 1, 1, false},
                                           LeaveCase{10, 11, 11, true}, LeaveCase{11, 12, 11, true}));

// Leaving uses up the stage, so each button gets a game scene of its own in place of the
// fixture's.
TEST_F(StageRunFixture, ResultButtonsOpenTheStageListAndTheLeaderboard) {
    const struct {
        const char* button;
        std::function<bool(engine::Scene*)> arrived;
    } cases[] = {
        {"nextBtn", [](engine::Scene* s) { return dynamic_cast<kavro::StageScene*>(s) != nullptr; }},
        {"rankBtn", [](engine::Scene* s) { return dynamic_cast<kavro::RankScene*>(s) != nullptr; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        auto* stage = kavro::GameScene::create();
        engine::Director::getInstance()->replaceScene(stage);
        // The new scene becomes the running one with the next frame, and its popup is opened after
        // that.
        step(1);
        stage->getStageRun()->showLosePopup();
        realSeconds(1.05f);
        tap(find(stage->getStageRun()->resultPopup, c.button));
        EXPECT_TRUE(stepUntil([&c] { return c.arrived(engine::Director::getInstance()->getRunningScene()); }));
    }
}

// --- pause popup -------------------------------------------------------------------------

class PausePopupTest : public StageRunFixture {
protected:
    void prepareModel(kavro::GameModel& m) override {
        // Sound and music start in opposite states, so a button wired to the wrong setting would
        // show the wrong picture.
        m.currentStage = 3;
        m.soundEnabled = false;
        m.musicEnabled = true;
    }
    engine::Node* button(const char* name) const { return find(run()->pausePopup, name); }
    // Both toggle buttons carry an On and an Off picture, and just one of the two may be visible
    // at a time.
    bool picture(const char* btn, const char* name) const { return shown(find(button(btn), name)); }
    void openPause() {
        tap(find(ui("contextBtns"), "pauseBtn"));
        // Lets the popup finish fading in before a test taps the buttons on it.
        realSeconds(0.6f);
    }
};

// Taps sound twice and music once, checking model and picture together after each tap, so the two
// cannot drift apart unnoticed.
TEST_F(PausePopupTest, TogglePicturesStartFromTheModelAndFollowEachTap) {
    EXPECT_FALSE(picture("soundBtn", "soundOn"));
    EXPECT_TRUE(picture("soundBtn", "soundOff"));
    EXPECT_TRUE(picture("musicBtn", "musicOn"));
    EXPECT_FALSE(picture("musicBtn", "musicOff"));
    openPause();
    tap(button("soundBtn"));
    EXPECT_TRUE(model().soundEnabled);
    EXPECT_TRUE(picture("soundBtn", "soundOn"));
    EXPECT_FALSE(picture("soundBtn", "soundOff"));
    tap(button("musicBtn"));
    EXPECT_FALSE(model().musicEnabled);
    EXPECT_FALSE(picture("musicBtn", "musicOn"));
    EXPECT_TRUE(picture("musicBtn", "musicOff"));
    tap(button("soundBtn"));
    EXPECT_FALSE(model().soundEnabled);
    EXPECT_TRUE(picture("soundBtn", "soundOff"));
}

// The popup has to fade in although the stage stands still, so its animation must not depend on
// the paused stage.
TEST_F(PausePopupTest, PauseButtonStopsTheStageUntilResume) {
    engine::Node* popup = run()->pausePopup;
    tap(find(ui("contextBtns"), "pauseBtn"));
    EXPECT_TRUE(scene()->isPaused);
    EXPECT_TRUE(shown(popup));
    EXPECT_TRUE(shown(ui("popups")));
    EXPECT_EQ(popup->getOpacity(), 0);
    realSeconds(0.6f);
    EXPECT_EQ(popup->getOpacity(), 255);
    // Taken while paused: a full second later the stage clock must read the same, and it must move
    // on again after resuming.
    const float stageTime = scene()->stageTime;
    realSeconds(1.f);
    EXPECT_FLOAT_EQ(scene()->stageTime, stageTime);

    tap(button("resumeBtn"));
    EXPECT_FALSE(scene()->isPaused);
    EXPECT_FALSE(shown(popup));
    // The container is hidden along with the popup, not just the popup itself.
    EXPECT_FALSE(shown(ui("popups")));
    realSeconds(0.5f);
    EXPECT_GT(scene()->stageTime, stageTime);
}

TEST_F(PausePopupTest, BackLeavesAtNormalSpeedOnTheSameStage) {
    openPause();
    // Leaves in the middle of slow motion. The director outlives the stage, so a scale left at 0.2
    // would slow down the next scene as well.
    engine::Director::getInstance()->setTimeScale(0.2f);
    host.clear();
    tap(button("backBtn"));
    EXPECT_FLOAT_EQ(timeScale(), 1.f);
    // Unlike the button on the result popup, leaving from the pause keeps the stage; the advert is
    // shown here as well.
    EXPECT_EQ(model().currentStage, 3);
    EXPECT_EQ(hostCalls("showAdsInterst"), 1);
    EXPECT_TRUE(scene()->clearTilesOnExit);
}

TEST_F(PausePopupTest, ReplayClearsTheBossReplay) {
    // The pause popup has a replay button of its own, which must clear the flag just like the one
    // on the result popup.
    model().isBossReplay = true;
    openPause();
    engine::Scene* before = engine::Director::getInstance()->getRunningScene();
    tap(button("replayBtn"));
    EXPECT_FALSE(model().isBossReplay);
    step(1);
    EXPECT_NE(engine::Director::getInstance()->getRunningScene(), before);
}

// --- scene bounce ------------------------------------------------------------------------

class SceneBounceTest : public StageRunFixture, public ::testing::WithParamInterface<float> {};

// Runs the same swing at full and at slow speed and expects identical figures, so the bounce has
// to take the time scale back out of the step it is given.
TEST_P(SceneBounceTest, SwingsInRealTimeWithDampedTurnsAndComesToRest) {
    engine::Director::getInstance()->setTimeScale(GetParam());
    // The step as the game would pass it on: at a scale of 0.2 a sixtieth of a second arrives as a
    // three-hundredth.
    const float dt = 1.f / 60.f * GetParam();
    run()->shakeAmplitude = 10.f;
    std::vector<float> turns;
    float previous = run()->shakeAmplitude;
    float highest = 0.f;
    // The comparison with 0 is exact because the bounce sets the amplitude to exactly 0 when it
    // ends. The frame limit keeps a swing that never settles from hanging the test.
    for (int frame = 0; frame < 1000 && run()->shakeAmplitude != 0.f; ++frame) {
        run()->updateSceneBounce(dt);
        highest = std::max(highest, scene()->getPositionY());
        // The amplitude changes only when the scene turns round, so each change marks one turn.
        if (run()->shakeAmplitude != previous) turns.push_back(run()->shakeAmplitude);
        previous = run()->shakeAmplitude;
    }
    // Each turn flips the sign and keeps four fifths: 10, -8, 6.4 and so on. The tenth turn is
    // still about 1.07 in size; the eleventh would be 0.86 and is set to 0 instead.
    ASSERT_EQ(turns.size(), 11u);
    EXPECT_FLOAT_EQ(turns[0], -8.f);
    EXPECT_FLOAT_EQ(turns[1], 6.4f);
    EXPECT_FLOAT_EQ(turns.back(), 0.f);
    EXPECT_FLOAT_EQ(scene()->getPositionY(), 0.f);
    // Seven units per real frame: 7, then 14 passes the first bound of 10.
    EXPECT_NEAR(highest, 14.f, 1e-3f);
    EXPECT_FLOAT_EQ(scene()->getPositionX(), 0.f);
}

INSTANTIATE_TEST_SUITE_P(TimeScales, SceneBounceTest, ::testing::Values(1.f, 0.2f));

// --- warm-up -----------------------------------------------------------------------------

class WarmUpTest : public StageRunFixture {
protected:
    void prepareModel(kavro::GameModel& m) override {
        std::vector<std::string> sheets = {"effect_1.plist", "effect_2.plist", "effect_3.plist",
                                           "effect_4.plist", "effect_5.plist", "bullet_impact.plist"};
        for (int i = 1; i <= 9; ++i) sheets.push_back("aircrafts_" + std::to_string(i) + ".plist");
        for (const std::string& plist : sheets) {
            // The frame cache is shared by the whole test program, so sheets loaded by an earlier
            // test are not read again.
            if (!engine::SpriteFrameCache::getInstance().isPlistLoaded(plist))
                engine::SpriteFrameCache::getInstance().addSpriteFramesWithFile(plist);
        }
        m.currentStage = 0;
        // Asks the run for its warm-up, which it skips when the model says this has already been
        // done.
        m.prerendered = false;
    }
};

TEST_F(WarmUpTest, DrawsEverythingOnceInAFaintHolderAndFillsThePoolsOnlyOnce) {
    ASSERT_NE(run()->prerenderNode, nullptr);
    EXPECT_EQ(run()->prerenderNode->getParent(), run());
    // One step of 255, passed on to the children, leaves them practically invisible while they are
    // still drawn.
    EXPECT_EQ(run()->prerenderNode->getOpacity(), 1);
    EXPECT_TRUE(run()->prerenderNode->isCascadeOpacityEnabled());
    EXPECT_TRUE(model().prerendered);
    // The tiles to warm up are those named by the first task of the stage's list.
    const nlohmann::json& first = run()->taskList.front();
    EXPECT_EQ(run()->tileName, first["tileName"].get<std::string>());
    EXPECT_EQ(run()->tileTotalFrame, first["tileTotalFrame"].get<int>());
    // 410 aircraft frames, the stage's tiles, 3 clouds, 5 rotors and 5 effect frames.
    EXPECT_EQ(run()->prerenderNode->getChildren().size(), 410u + static_cast<size_t>(run()->tileTotalFrame) + 13u);

    kavro::GameObjectPool* pool = kavro::GameObjectPool::getInstance();
    step(1);  // the scene hands the parked enemies to the pool
    if (kavro::GameObjectPool::reuseEnabled()) {
        // Bullets and effects have a lower limit, so spare ones already lying in the shared pool
        // do no harm. The parked enemies are counted exactly for each kind.
        EXPECT_GE(pool->freeBullets.size(), 200u);
        EXPECT_GE(pool->freeEffects.size(), 100u);
        EXPECT_EQ(pool->inGamePool[kavro::InGameObjectTypes::MOB_1].size(), 50u);
        EXPECT_EQ(pool->inGamePool[kavro::InGameObjectTypes::HELI_MOB_2].size(), 20u);
    } else {
        // Built without reuse the pools keep nothing, and nothing the warm-up made outlives its frame.
        EXPECT_TRUE(pool->freeBullets.empty());
        EXPECT_TRUE(pool->freeEffects.empty());
        EXPECT_TRUE(pool->inGamePool[kavro::InGameObjectTypes::MOB_1].empty());
    }

    // A second run in the same program finds prerendered already set in the model, so its
    // initView() must not make a holder again.
    engine::RefPtr<InGame> second(InGame::create());
    scene()->addChild(second.get());
    second->initView();
    EXPECT_EQ(second->prerenderNode, nullptr);
    // Takes the extra run out again, so the fixture ends with the scene it started with.
    second->removeFromParent();
}
