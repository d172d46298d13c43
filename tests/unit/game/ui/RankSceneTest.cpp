/*
 * Drives the leaderboard scene frame by frame and checks what it shows while waiting, when rows
 * arrive and when none do. A test opens the scene, hands an answer to the model or rows straight
 * to the scene, then reads texts, visibility flags and the timer id back. Sixty frames stand for
 * one second, so the five-second wait is 300 frames. The model and the store are shared with the
 * scene, so whatever it reads on opening has to be set before open(). Two tests need no
 * leaderboard and exercise the text fitting and the tab switching alone.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/core/Director.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/HttpClient.h"
#include "engine/render/Image.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/render/TextureCache.h"
#include "engine/ui/Button.h"
#include "engine/ui/Layout.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Text.h"
#include "game/app/KTimerManager.h"
#include "game/ui/HomeScene.h"
#include "game/ui/KVerListView.h"
#include "game/ui/PopupManager.h"
#include "game/ui/RankScene.h"
#include "game/ui/ScoreView.h"
#include "unit/game/ui/FrontFixture.h"

namespace {

using kavro::GameModel;
using kavro::RankScene;
using kavro::ScoreItemData;
using kavro::ScoreView;

// The leaderboard on a 1080 x 1920 screen with the menu sheets. No request leaves the process: the server
// address is left empty, so every reply here is handed in as the HTTP completion would hand it.
class RankSceneTest : public front_test::FrontFixture {
protected:
    // The model fields are written after the base set-up, so nothing the base does to the model
    // can undo them.
    void SetUp() override {
        FrontFixture::SetUp();
        registerMenuSheets();
        engine::HttpClient::getInstance()->shutdown();
        model().scoreServerAddress = "";
        // 255 is ff in hexadecimal, while the 42 stays decimal; a row whose user_id is "ff_42" is
        // therefore the player's own.
        model().userStartTime = 255;
        model().userRandom = 42;  // "ff_42"
        // Easy was played earlier in this run: its record is loaded.
        model().playMode = 1;
        // Long enough to show the grouping by threes: the screen has to read "1 234 567".
        model().bestScore = 1234567;
    }
    // The texture cache is a singleton and outlives the test, so the picture the avatar test puts
    // in is taken out here. This runs after the other tests too, when the key was not added.
    void TearDown() override {
        engine::HttpClient::getInstance()->shutdown();
        engine::TextureCache::getInstance().removeTextureForKey("test/avatar");
        FrontFixture::TearDown();
    }

    // Lets one frame pass after the switch, so a test sees the scene as it stands once it is
    // running. Tests that loop call this again in each round and go on with the newest pointer
    // only.
    RankScene* open() {
        RankScene* scene = RankScene::create();
        runScene(scene);
        frames(1);
        return scene;
    }

    // A child keeps its own visible flag when its parent is hidden, so both the layer and the
    // popup have to be visible. Without a popup manager, as when the layout is missing, the answer
    // is false.
    static bool loadingShown(RankScene* scene) {
        kavro::PopupManager* popups = scene->getPopupManager();
        return popups && popups->getPopupLayer()->isVisible() && popups->getPopup("loadingPopup")->isVisible();
    }

    // Joins ready-made row objects into a server answer. The key has to stay spelled "highcores",
    // since the tests that expect filled lists rely on the model finding the rows under it. No
    // rows give {"highcores":[]}, which is a valid empty board and not a failure.
    static std::string reply(const std::vector<std::string>& rows) {
        std::string text = R"({"highcores":[)";
        for (size_t i = 0; i < rows.size(); ++i) text += (i ? "," : "") + rows[i];
        return text + "]}";
    }
    // The rank counts from 0 as the server sends it, so row(1, ...) appears on screen as place 2.
    // The name goes in without JSON escaping and must hold no quote or backslash.
    static std::string row(int rank, const std::string& name, int score, const std::string& id) {
        return R"({"rank":)" + std::to_string(rank) + R"(,"name":")" + name + R"(","score":)" + std::to_string(score) +
               R"(,"user_id":")" + id + "\"}";
    }

    // Rows as the scene takes them, past the reading of the answer: here ranks already count from
    // 1, unlike in row(). Scores fall by 100 a row, so items(3) gives 300, 200 and 100. The avatar
    // keys are left as constructed, for a test to fill in.
    static std::vector<ScoreItemData> items(int n) {
        std::vector<ScoreItemData> out(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) {
            out[static_cast<size_t>(i)].rank = i + 1;
            out[static_cast<size_t>(i)].name = "p" + std::to_string(i);
            out[static_cast<size_t>(i)].score = 100 * (n - i);
        }
        return out;
    }

    // Writes a saved record the way the game reads it back: JSON text, encoded, stored as bytes.
    // The encoding works in place, which is why the text is first copied into a buffer of its own.
    // Apart from the best score the record holds zeros only.
    static void storeBest(const std::string& key, int best) {
        nlohmann::json j;
        j["bestScore"] = best;
        for (const char* list : {"bossTimes", "finalScores", "normalScores", "stars"})
            j[list] = std::vector<int>(12, 0);
        const std::string text = j.dump();
        std::vector<uint8_t> bytes(text.begin(), text.end());
        kavro::k_encodeBuff(bytes.data(), bytes.size());
        store().setDataForKey(key, bytes);
    }

    // Right edge of a row's name and left edge of its score, in the row.
    static float rightOf(engine::Node* n) {
        // The position is that of the anchor, so the share of the width to its right is 1 minus
        // the anchor: x 100, width 80 and anchor 0.5 give 140. Scale is not counted.
        return n->getPositionX() + n->getContentSize().width * (1.f - n->getAnchorPoint().x);
    }
    // The counterpart: with the same x 100, width 80 and anchor 0.5 the left edge is at 60.
    static float leftOf(engine::Node* n) {
        return n->getPositionX() - n->getContentSize().width * n->getAnchorPoint().x;
    }

    // A list has no list view until rows have been given to it; that counts as 0 here, so both
    // lists can be compared without a null check.
    static size_t shownRows(ScoreView* view) {
        return view->getListView() ? static_cast<size_t>(view->getListView()->getItemCount()) : 0u;
    }
};

TEST_F(RankSceneTest, OpensOnTheAllTimeListWaitingForTheServer) {
    RankScene* scene = open();
    ASSERT_NE(scene->getView(), nullptr);
    EXPECT_EQ(scene->getView()->getParent(), scene);
    EXPECT_FALSE(scene->getView()->isTouchEnabled());
    EXPECT_EQ(scene->getView()->getContentSize(), engine::Size(1080.f, 1920.f));
    // Both of the player's texts stay empty until an answer comes or the wait runs out; the best
    // score is not shown early even though the model has it.
    EXPECT_EQ(scene->getRankText()->getString(), "");
    EXPECT_EQ(scene->getScoreText()->getString(), "");

    EXPECT_EQ(scene->getTabIndex(), 1);
    EXPECT_FALSE(path(scene->getView(), "panel/btnCon/weeklyBtn")->isVisible());
    EXPECT_FALSE(path(scene->getView(), "panel/btnCon/allTimeBtn")->isVisible());
    EXPECT_TRUE(path(scene->getView(), "panel/uiAllTimeScoreView")->isVisible());
    EXPECT_FALSE(path(scene->getView(), "panel/uiScoreView")->isVisible());
    // The tab buttons are hidden, yet the tab switching still marks them: 255 for the active one
    // and 150 for the other.
    EXPECT_EQ(path(scene->getView(), "panel/btnCon/allTimeBtn")->getOpacity(), 255);
    EXPECT_EQ(path(scene->getView(), "panel/btnCon/weeklyBtn")->getOpacity(), 150);

    EXPECT_TRUE(loadingShown(scene));
    // An id of 0 or more means the five-second timer is running; -1 means there is none. Later
    // tests use this to tell the two apart.
    EXPECT_GE(scene->getTimeoutId(), 0);
    // The model keeps the scene as the place to deliver answers to. The tests on leaving the
    // screen check that this is cleared again.
    EXPECT_EQ(model().getHighScoreView(), scene);
    // Both lists took their row template out of the area and show nothing yet.
    for (int type : {RankScene::WEEKLY, RankScene::ALL_TIME}) {
        ASSERT_NE(scene->getScoreView(type), nullptr);
        EXPECT_NE(scene->getScoreView(type)->getRowTemplate(), nullptr);
        EXPECT_EQ(scene->getScoreView(type)->getListView(), nullptr);
    }
}

TEST_F(RankSceneTest, NoReplyInFiveSecondsSaysSoAndShowsTheOwnBestThenALateReplyStillFills) {
    RankScene* scene = open();
    ScoreView* list = scene->getScoreView(RankScene::ALL_TIME);
    // With the one frame run by open() this stops near frame 291, shortly before the 300 of the
    // limit; the 12 frames further down go just past it. A changed time limit fails one side or
    // the other.
    frames(60 * 5 - 10);
    EXPECT_TRUE(loadingShown(scene)) << "before 5 s";
    EXPECT_EQ(list->getMessage(), "") << "nothing said while waiting";
    EXPECT_EQ(scene->getScoreText()->getString(), "");
    frames(12);
    EXPECT_FALSE(loadingShown(scene)) << "after 5 s";
    // The layer has to go as well as the popup, because while it is up it takes the touches meant
    // for the screen below.
    EXPECT_FALSE(scene->getPopupManager()->getPopupLayer()->isVisible());
    EXPECT_EQ(scene->getTimeoutId(), -1);
    EXPECT_EQ(shownRows(list), 0u) << "the list stays empty";
    EXPECT_EQ(list->getMessage(), RankScene::SCORES_NOT_LOADED) << "and says why in its place";
    // Looks the text node up in the layout too: getMessage() alone would not show that the words
    // are really on the screen.
    auto* message = dynamic_cast<engine::ui::Text*>(path(scene->getView(), "panel/uiAllTimeScoreView/messageTf"));
    ASSERT_NE(message, nullptr);
    EXPECT_TRUE(message->isVisible());
    EXPECT_EQ(message->getString(), RankScene::SCORES_NOT_LOADED);
    EXPECT_EQ(scene->getScoreView(RankScene::WEEKLY)->getMessage(), "") << "only the shown list speaks";
    EXPECT_EQ(scene->getRankText()->getString(), "") << "no place without the server";
    EXPECT_EQ(scene->getScoreText()->getString(), "1 234 567") << "the player's own best";

    // Giving up the wait does not detach the scene from the model, so an answer after the limit
    // still fills the list and takes the message away.
    model().onHighScoreReply(reply({row(0, "late", 5, "x_1")}));
    EXPECT_EQ(shownRows(list), 1u);
    EXPECT_EQ(list->getMessage(), "");
    EXPECT_FALSE(message->isVisible());
}

TEST_F(RankSceneTest, AFailedRequestSaysSoAtOnceInsteadOfWaitingOutTheFiveSeconds) {
    // No server answers a refused connection with nothing; a broken one with text that does not read.
    for (const char* answer : {"", "<html>502 Bad Gateway</html>"}) {
        // Each answer gets a scene of its own, because the first one has already ended the wait of
        // the scene it was given to.
        SCOPED_TRACE(answer);
        RankScene* scene = open();
        ScoreView* list = scene->getScoreView(RankScene::ALL_TIME);
        // Three frames are far from the 300 of the limit, so a popup closed after this was closed
        // by the answer and not by the timer.
        frames(3);
        ASSERT_TRUE(loadingShown(scene));
        // Anything written to stderr while the answer is read is caught and dropped. Each capture
        // has to be ended before the next round, since GoogleTest allows one stderr capture at a
        // time.
        testing::internal::CaptureStderr();
        model().onHighScoreReply(answer);
        testing::internal::GetCapturedStderr();
        EXPECT_FALSE(loadingShown(scene));
        EXPECT_EQ(scene->getTimeoutId(), -1);
        EXPECT_EQ(list->getMessage(), RankScene::SCORES_NOT_LOADED);
        EXPECT_EQ(scene->getRankText()->getString(), "");
        EXPECT_EQ(scene->getScoreText()->getString(), "1 234 567");
    }
}

// One scene goes through all the steps, and each step starts from what the one before left in the
// list, so their order matters.
TEST_F(RankSceneTest, WhatTheListAreaSaysThroughReloads) {
    RankScene* scene = open();
    ScoreView* list = scene->getScoreView(RankScene::ALL_TIME);
    model().onHighScoreReply(reply({}));
    EXPECT_EQ(shownRows(list), 0u);
    EXPECT_EQ(list->getMessage(), ScoreView::NO_SCORES) << "an empty board is not a failure";

    // A sign-in reloads: the old word goes while loading, and a reload that gets no reply says so.
    model().onPlatformAuthenticateResponse(true, "G:1", "");
    EXPECT_TRUE(loadingShown(scene));
    EXPECT_EQ(list->getMessage(), "");
    // 302 frames, just past the five seconds counted from the sign-in, which started a new wait.
    frames(60 * 5 + 2);
    EXPECT_EQ(list->getMessage(), RankScene::SCORES_NOT_LOADED);

    // Rows already shown stay when a reload gets no reply: they are the last known board.
    model().onHighScoreReply(reply({row(0, "Ace", 900000, "a_1"), row(1, "me", 800000, "ff_42")}));
    // The second row carries the player's id and the zero-based rank 1, hence place 2.
    EXPECT_EQ(scene->getRankText()->getString(), "2");
    model().onPlatformAuthenticateResponse(true, "G:1", "");
    frames(60 * 5 + 2);
    EXPECT_FALSE(loadingShown(scene));
    EXPECT_EQ(shownRows(list), 2u);
    EXPECT_EQ(list->getMessage(), "");
    // The place is kept along with the rows: a reload without an answer must not blank what the
    // last good one said.
    EXPECT_EQ(scene->getRankText()->getString(), "2");
}

TEST_F(RankSceneTest, WithNoModePickedTheOwnBestIsTheSavedOneOfTheModeAskedFor) {
    // Straight from start-up to the leaderboard: nothing is loaded, the request names the hard list.
    model().playMode = 0;
    // With a zero in memory, a best score on the screen can only have come from the store.
    model().bestScore = 0;
    // The two records differ, so the text tells which one was read: 111 would mean the easy one,
    // 4200 the hard one. Both are stored before the scene opens.
    storeBest(GameModel::KEY_GAME_DATA_EASY, 111);
    storeBest(GameModel::KEY_GAME_DATA_HARD, 4200);
    RankScene* scene = open();
    frames(60 * 5 + 2);
    EXPECT_EQ(scene->getScoreText()->getString(), "4 200");
    model().onHighScoreReply(reply({row(0, "Ace", 900000, "a_1")}));
    EXPECT_EQ(scene->getScoreText()->getString(), "4 200") << "a reply shows the same best";
    // Showing the saved best must not switch the model to that mode, or merely looking at the
    // board would count as having picked one.
    EXPECT_EQ(model().playMode, 0) << "the leaderboard loads no mode";
}

TEST_F(RankSceneTest, ReplyFillsTheListAndThePlayersLine) {
    RankScene* scene = open();
    // The middle row is the player's, and its empty name must come out as "no name".
    model().onHighScoreReply(reply({row(0, "Ace", 900000, "a_1"), row(1, "", 800000, "ff_42"),
                                    row(2, "iiiiiiiiiiiiiiiiiiiiiiiii", 700000, "b_2")}));
    EXPECT_FALSE(loadingShown(scene));
    EXPECT_EQ(scene->getTimeoutId(), -1);
    // The timers are counted after a further frame, so the test does not demand that a cancelled
    // timer leaves the count at once.
    frames(1);
    EXPECT_EQ(kcom::KTimerManager::getInstance()->activeCount(), 0u) << "the loading timer is cancelled";
    EXPECT_EQ(scene->getRankText()->getString(), "2");
    EXPECT_EQ(scene->getScoreText()->getString(), "1 234 567");

    ScoreView* list = scene->getScoreView(RankScene::ALL_TIME);
    ASSERT_EQ(list->getRows().size(), 3u);
    kavro::KVerListView* rows = list->getListView();
    ASSERT_NE(rows, nullptr);
    // With three rows there are as many row widgets as items. In a long list there are fewer, as
    // the test with thirty rows shows.
    EXPECT_EQ(rows->getRows().size(), 3u);
    // Twenty-five narrow letters fit the column: the cap of eighteen characters cuts them.
    const char* names[] = {"Ace", "no name", "iiiiiiiiiiiiiiiiii..."};
    const char* scores[] = {"900 000", "800 000", "700 000"};
    for (int k = 0; k < 3; ++k) {
        engine::Node* r = rows->getItem(k);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(textOf(seek(r, "rankTf")), std::to_string(k + 1));
        EXPECT_EQ(textOf(seek(r, "usernameTf")), names[k]);
        EXPECT_EQ(textOf(seek(r, "scoreTf")), scores[k]);
    }
    EXPECT_EQ(list->getMessage(), "");
    EXPECT_EQ(shownRows(scene->getScoreView(RankScene::WEEKLY)), 0u);

    // A later reply without the player keeps the shown place; the best score is shown again.
    model().bestScore = 5;
    // This answer has one row and no player in it, and the best score in the model was changed
    // just before.
    model().onHighScoreReply(reply({row(0, "Ace", 900000, "a_1")}));
    EXPECT_EQ(scene->getRankText()->getString(), "2");
    EXPECT_EQ(scene->getScoreText()->getString(), "5");
    // The rows are replaced, not added to: three become one. The list view is asked for again
    // instead of using the pointer from above, so the check holds even if the answer built a new
    // one.
    EXPECT_EQ(scene->getScoreView(RankScene::ALL_TIME)->getListView()->getRows().size(), 1u);
}

TEST_F(RankSceneTest, PlayerNotAmongTheRowsLeavesThePlaceEmpty) {
    RankScene* scene = open();
    // Both ids are near misses of "ff_42": one begins with it and the other is its tail. Only a
    // match of the whole id may count as the player.
    model().onHighScoreReply(reply({row(0, "Ace", 900000, "ff_420"), row(1, "Bo", 1, "f_42")}));
    EXPECT_EQ(scene->getRankText()->getString(), "");
    EXPECT_EQ(scene->getScoreText()->getString(), "1 234 567");

    // Empty and malformed replies change nothing on the screen; the loading popup waits for its timer.
    for (const char* bad : {"", "{", R"({"highcores":[{"rank":"0"}]})"}) {
        model().onHighScoreReply(bad);
        // The two rows of the good answer stay. The last bad answer is valid JSON whose rank is a
        // string instead of a number, and it must not replace the list with a half-read row.
        EXPECT_EQ(shownRows(scene->getScoreView(RankScene::ALL_TIME)), 2u) << bad;
    }
}

TEST_F(RankSceneTest, LongNamesAreCutToTheRoomLeftOfTheirScore) {
    struct Case {
        std::string name;
        int score;
        bool cut;
    };
    // The cut flag says whether the width forces a cut. A name of more than eighteen characters
    // gets its dots from the character cap before any width is measured.
    const std::vector<Case> cases = {
        {"Ace", 900000, false},
        {"abcdefghijklmnopqr", 1, false},                           // eighteen narrow letters fit
        {"WWWWWWWWWWWWWWWWWWWWWWWW", 98765432, true},               // wide letters next to a wide score
        {"Maximilian Wolkenbruch", 2147483647, true},               // the widest score there is
        {"\u00c9lodie \u00c9tienne-\u00c9quateur", 1234567, true},  // cut between characters, never inside one
        {"MMMMMMMMMMMMMMMMMMMMMMMMM", 5, true},                     // over eighteen characters and too wide
    };
    std::vector<std::string> replyRows;
    // None of the ids is the player's, so the rows test nothing but names and scores.
    for (size_t i = 0; i < cases.size(); ++i)
        replyRows.push_back(row(static_cast<int>(i), cases[i].name, cases[i].score, "x_" + std::to_string(i)));
    RankScene* scene = open();
    model().onHighScoreReply(reply(replyRows));
    kavro::KVerListView* rows = scene->getScoreView(RankScene::ALL_TIME)->getListView();
    ASSERT_NE(rows, nullptr);
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        engine::Node* r = rows->getItem(static_cast<int>(i));
        ASSERT_NE(r, nullptr);
        engine::Node* name = seek(r, "usernameTf");
        engine::Node* score = seek(r, "scoreTf");
        const std::string shown = textOf(name);
        // The name has to end at least NAME_GAP before the score begins; the half unit allows for
        // rounding in the measured widths.
        EXPECT_LE(rightOf(name) + ScoreView::NAME_GAP, leftOf(score) + 0.5f) << shown << " runs into the score";
        // The comparison starts from the name after the character cap, because the width cut is
        // applied to that and not to the raw name.
        const std::string full = ScoreView::shownName(cases[i].name);
        if (!cases[i].cut) {
            EXPECT_EQ(shown, full);
            continue;
        }
        // More than the three dots: at least something of the name must be left.
        ASSERT_GT(shown.size(), 3u);
        EXPECT_EQ(shown.substr(shown.size() - 3), "...");
        // A name cut by the cap already ends in dots. When it is also too wide, those have to go
        // before new ones are added, or six dots would stand in a row.
        EXPECT_EQ(shown.find("......"), std::string::npos);
        const std::string kept = shown.substr(0, shown.size() - 3);
        EXPECT_EQ(full.compare(0, kept.size(), kept), 0) << "a prefix of the name: " << shown;
        // The JSON library throws on text that is not valid UTF-8. An accented letter such as É
        // takes two bytes, so a cut between them would show up here.
        EXPECT_NO_THROW(nlohmann::json(shown).dump()) << "whole characters only";
    }
}

// Calls the fitting directly on a loose text node, with no leaderboard open, so the room can be
// set to the exact edge of each case.
TEST_F(RankSceneTest, FittingATextKeepsWhatFitsAndCutsTheRest) {
    engine::ui::Text* tf = engine::ui::Text::create("", "", 40.f);
    tf->setString("Ace");
    // The widths are measured with the font in use instead of being written down, so the cases
    // below hold for any font metrics near the real ones.
    const float ace = tf->getContentSize().width;
    tf->setString("...");
    const float dots = tf->getContentSize().width;
    struct Case {
        const char* text;
        float width;
        const char* shown;
    };
    // The room is given relative to the measured widths. In the third case it holds "Ace..." and
    // one unit more, and the space after "Ace" is dropped before the dots. The accented letters
    // are written as UTF-8 bytes, two to a letter.
    const Case cases[] = {
        {"Ace", ace, "Ace"},                      // exactly as wide as the room
        {"Ace", ace - 1.f, "A..."},               // or else cut, never wider than the room
        {"Ace Ace", ace + dots + 1.f, "Ace..."},  // no space left before the dots
        {"abcdefghijklmnopqr...", 1e4f, "abcdefghijklmnopqr..."},
        {"\xc3\x89\xc3\x89\xc3\x89\xc3\x89", 1.f, "..."},  // nothing fits: the dots alone
        {"", 0.f, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ScoreView::fitText(tf, c.text, c.width);
        EXPECT_EQ(tf->getString(), c.shown);
        // The dots alone are the least that is shown and may be wider than the room, as with a
        // room of 1, so the width is not checked for them.
        if (std::string(c.shown) != "...") {
            EXPECT_LE(tf->getContentSize().width, c.width);
        }
    }
}

TEST_F(RankSceneTest, RowsGoToTheListOfTheirTimeType) {
    struct Case {
        int timeType;
        size_t weekly, allTime;
    };
    // 2 and -1 belong to no list: their rows are dropped, but the wait still ends, or the popup
    // would stay up over an answer that has come.
    for (const Case& c :
         {Case{RankScene::WEEKLY, 4, 0}, Case{RankScene::ALL_TIME, 0, 4}, Case{2, 0, 0}, Case{-1, 0, 0}}) {
        SCOPED_TRACE(c.timeType);
        RankScene* scene = open();
        ASSERT_TRUE(loadingShown(scene));
        scene->showHighScore(c.timeType, items(4));
        EXPECT_FALSE(loadingShown(scene)) << "any reply closes the loading popup";
        EXPECT_EQ(scene->getTimeoutId(), -1);
        EXPECT_EQ(shownRows(scene->getScoreView(RankScene::WEEKLY)), c.weekly);
        EXPECT_EQ(shownRows(scene->getScoreView(RankScene::ALL_TIME)), c.allTime);
    }
}

TEST_F(RankSceneTest, AvatarIsTheDefaultPictureOrTheCachedOneFittedToItsBox) {
    RankScene* scene = open();
    engine::Image picture;
    // Four bytes a pixel, 50 by 25, so twice as wide as high. That shape makes the width the
    // limiting side in the check below.
    picture.assign(50, 25, std::vector<uint8_t>(50 * 25 * 4, 200));
    engine::Texture* own = engine::TextureCache::getInstance().addImage(picture, "test/avatar");
    ASSERT_NE(own, nullptr);
    std::vector<ScoreItemData> data = items(3);
    // Three ways to find a picture: row 0 names none, row 1 names one in the cache, and row 2
    // names one that is not there and must fall back like row 0.
    data[1].avatarKey = "test/avatar";
    data[2].avatarKey = "not/in/the/cache";
    scene->showHighScore(RankScene::ALL_TIME, data);
    kavro::KVerListView* rows = scene->getScoreView(RankScene::ALL_TIME)->getListView();

    engine::SpriteFrame* fallback =
        engine::SpriteFrameCache::getInstance().getSpriteFrameByName(ScoreView::DEFAULT_AVATAR);
    ASSERT_NE(fallback, nullptr);
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        engine::Node* avatar = seek(rows->getItem(k), "avatar");
        ASSERT_NE(avatar, nullptr);
        ASSERT_EQ(avatar->getChildrenCount(), 1u) << "one picture per row";
        auto* sp = dynamic_cast<engine::Sprite*>(avatar->getChildByName("sp"));
        ASSERT_NE(sp, nullptr);
        const engine::Size box = avatar->getContentSize();
        EXPECT_FLOAT_EQ(sp->getPositionX(), box.width / 2.f);
        EXPECT_FLOAT_EQ(sp->getPositionY(), box.height / 2.f);
        const engine::Size pic = sp->getContentSize();
        // The picture fills nine tenths of the side that limits it and keeps its shape. For a box
        // of 100 by 100 and a picture of 50 by 25, 1 is not greater than 2, so the scale is 0.9 x
        // 100 / 50 = 1.8 and the picture becomes 90 by 45.
        const float want = box.width / box.height > pic.width / pic.height ? 0.9f * box.height / pic.height
                                                                           : 0.9f * box.width / pic.width;
        EXPECT_FLOAT_EQ(sp->getScaleX(), want);
        EXPECT_FLOAT_EQ(sp->getScaleY(), want);
        if (k == 1) {
            EXPECT_EQ(sp->getTexture(), own);
            EXPECT_FLOAT_EQ(want, 0.9f * box.width / 50.f) << "a wide picture is fitted to the box's width";
        } else {
            EXPECT_EQ(sp->getTexture(), fallback->getTexture());
        }
    }
    // Filling a row again reuses its picture node.
    scene->getScoreView(RankScene::ALL_TIME)->updateItem(rows->getItem(1));
    EXPECT_EQ(seek(rows->getItem(1), "avatar")->getChildrenCount(), 1u);
}

// Fourteen widgets serve thirty items, so scrolling has to move and refill them. The test checks
// at each stop that no rank is skipped, doubled or left with old text.
TEST_F(RankSceneTest, ThirtyRowsFromTheLayoutRecycleAndStayInOrder) {
    RankScene* scene = open();
    scene->showHighScore(RankScene::ALL_TIME, items(30));
    kavro::KVerListView* rows = scene->getScoreView(RankScene::ALL_TIME)->getListView();
    // The layout's area is 1260 high with 120-high rows: ceil(1380 / 120) + 2 widgets.
    ASSERT_EQ(rows->getRows().size(), 14u);
    engine::ui::ScrollView* sv = rows->getScrollView();
    // Goes from the top of the list to its bottom. A step of 90 is shorter than a row of 120, so
    // the stops fall at different offsets within a row: 0, 90, 60, 30 and again 0.
    for (float y = sv->getMinInnerPosition().y; y <= 0.f; y += 90.f) {
        sv->setInnerContainerPosition(engine::Vec2(0.f, y));
        frames(1);
        // 1e9 and -1 mean that no visible row has been seen yet at this stop; the first one is
        // then compared with itself.
        float lastY = 1e9f;
        int lastTag = -1;
        // The check relies on the widgets being kept from top to bottom, also after one of them
        // was moved to the other end.
        for (const auto& r : rows->getRows()) {
            if (!r->isVisible()) continue;
            EXPECT_EQ(r->getTag(), lastTag < 0 ? r->getTag() : lastTag + 1) << "consecutive ranks at " << y;
            EXPECT_FLOAT_EQ(r->getPositionY(), lastY < 1e9f ? lastY - 120.f : r->getPositionY())
                << "rows touch, no gap, no overlap";
            // The tag is the item's index and the text its rank from 1; a widget that was moved
            // but not refilled would differ here.
            EXPECT_EQ(textOf(seek(r.get(), "rankTf")), std::to_string(r->getTag() + 1));
            lastY = r->getPositionY();
            lastTag = r->getTag();
        }
    }
}

TEST_F(RankSceneTest, SignInReloadsWhileShowing) {
    RankScene* scene = open();
    // Ends the first wait, so a popup and a timer seen after the sign-in belong to the reload.
    scene->showHighScore(RankScene::ALL_TIME, items(2));
    ASSERT_FALSE(loadingShown(scene));
    model().onPlatformAuthenticateResponse(true, "G:1", "Ace");
    EXPECT_TRUE(loadingShown(scene));
    EXPECT_GE(scene->getTimeoutId(), 0);
    frames(1);
    EXPECT_EQ(kcom::KTimerManager::getInstance()->activeCount(), 1u);
    // A second sign-in during the reload starts the wait anew. If the first timer were kept, it
    // would end the new wait too early.
    model().onPlatformAuthenticateResponse(true, "G:1", "Ace");
    frames(1);
    EXPECT_EQ(kcom::KTimerManager::getInstance()->activeCount(), 1u) << "the earlier timer is cancelled";
}

TEST_F(RankSceneTest, BackGoesHomeAndLateRepliesFindNoScreen) {
    RankScene* scene = open();
    scene->showHighScore(RankScene::ALL_TIME, items(2));  // the loading layer takes every touch while up
    tap(scene->getBackButton());
    ASSERT_NE(waitForScene<kavro::HomeScene>(), nullptr);
    // Leaving has to clear the model's pointer to the scene, or the two late calls below would
    // reach a scene that is gone.
    EXPECT_EQ(model().getHighScoreView(), nullptr);
    model().onHighScoreReply(reply({row(0, "late", 1, "ff_42")}));  // nothing to show it on, nothing breaks
    model().onPlatformAuthenticateResponse(true, "G:1", "Ace");
    frames(2);
}

TEST_F(RankSceneTest, ScreenReplacedDirectlyDropsItsLoadingTimer) {
    // The pointer is not kept, since the scene is replaced in the next step and must not be used
    // after that.
    open();
    // Leaves without the back button, so the clean-up has to hang on the scene being taken down
    // and not on the button.
    engine::Director::getInstance()->replaceScene(engine::Scene::create());
    frames(2);
    EXPECT_EQ(model().getHighScoreView(), nullptr);
    // A timer left behind would call into the freed scene once it is due.
    kcom::KTimerManager::getInstance()->update(10.f);
    EXPECT_EQ(kcom::KTimerManager::getInstance()->activeCount(), 0u);
}

TEST_F(RankSceneTest, MissingLayoutLeavesAnEmptyScreen) {
    // Set before open(), because the scene looks for its layout while it is being made.
    engine::FileUtils::getInstance().setSearchPaths({std::string(BRONTEL_TEST_BINARY_DIR) + "/no-such-assets"});
    RankScene* scene = open();
    EXPECT_EQ(scene->getView(), nullptr);
    EXPECT_EQ(scene->getPopupManager(), nullptr);
    // Without a view there are no lists and no texts to fill, so both calls have to return without
    // touching any.
    scene->showHighScore(RankScene::ALL_TIME, items(3));
    scene->showUserRank(1, 10);
    frames(2);
}

// Tests the tab switching on plain widgets, apart from the leaderboard, whose own tab buttons are
// hidden and cannot be tapped.
TEST_F(RankSceneTest, TabsShowOneContentAndBringTheirButtonForward) {
    engine::Scene* scene = runScene();
    frames(1);
    std::vector<engine::ui::Widget*> buttons;
    std::vector<engine::Node*> contents;
    for (int i = 0; i < 3; ++i) {
        engine::ui::Widget* b = engine::ui::Widget::create();
        b->setContentSize(engine::Size(100.f, 100.f));
        // Buttons 100 wide and 200 apart do not overlap, so a tap reaches one of them even after
        // the active button is raised above the others.
        b->setPosition(engine::Vec2(200.f * static_cast<float>(i), 0.f));
        b->setTouchEnabled(true);
        scene->addChild(b);
        buttons.push_back(b);
        engine::Node* c = engine::Node::create();
        scene->addChild(c);
        contents.push_back(c);
    }
    std::vector<int> changes;
    kavro::TabManager* tabs = kavro::TabManager::create();
    scene->addChild(tabs);
    // Picks the first tab by itself and reports it at once, which is why the list of changes
    // begins with 0 before any tap.
    tabs->initTab(buttons, contents, [&changes](int i) { changes.push_back(i); });
    // Checks the whole state after each change, the inactive tabs included, so a tab that is not
    // put back shows up.
    auto expectActive = [&](int active) {
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(buttons[static_cast<size_t>(i)]->getTag(), i);
            EXPECT_EQ(contents[static_cast<size_t>(i)]->isVisible(), i == active);
            EXPECT_EQ(buttons[static_cast<size_t>(i)]->getOpacity(), i == active ? 255 : 150);
            EXPECT_EQ(buttons[static_cast<size_t>(i)]->getLocalZOrder(), i == active ? 1 : 0);
        }
    };
    expectActive(0);
    tap(buttons[2]);
    expectActive(2);
    tap(buttons[1]);
    expectActive(1);
    EXPECT_EQ(changes, (std::vector<int>{0, 2, 1}));
}

}  // namespace
