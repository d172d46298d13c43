#include <gtest/gtest.h>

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
    void SetUp() override {
        FrontFixture::SetUp();
        registerMenuSheets();
        engine::HttpClient::getInstance()->shutdown();
        model().scoreServerAddress = "";
        model().userStartTime = 255;
        model().userRandom = 42;  // "ff_42"
        model().bestScore = 1234567;
    }
    void TearDown() override {
        engine::HttpClient::getInstance()->shutdown();
        engine::TextureCache::getInstance().removeTextureForKey("test/avatar");
        FrontFixture::TearDown();
    }

    RankScene* open() {
        RankScene* scene = RankScene::create();
        runScene(scene);
        frames(1);
        return scene;
    }

    static bool loadingShown(RankScene* scene) {
        kavro::PopupManager* popups = scene->getPopupManager();
        return popups && popups->getPopupLayer()->isVisible() && popups->getPopup("loadingPopup")->isVisible();
    }

    static std::string reply(const std::vector<std::string>& rows) {
        std::string text = R"({"highcores":[)";
        for (size_t i = 0; i < rows.size(); ++i) text += (i ? "," : "") + rows[i];
        return text + "]}";
    }
    static std::string row(int rank, const std::string& name, int score, const std::string& id) {
        return R"({"rank":)" + std::to_string(rank) + R"(,"name":")" + name + R"(","score":)" + std::to_string(score) +
               R"(,"user_id":")" + id + "\"}";
    }

    static std::vector<ScoreItemData> items(int n) {
        std::vector<ScoreItemData> out(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) {
            out[static_cast<size_t>(i)].rank = i + 1;
            out[static_cast<size_t>(i)].name = "p" + std::to_string(i);
            out[static_cast<size_t>(i)].score = 100 * (n - i);
        }
        return out;
    }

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
    EXPECT_EQ(scene->getRankText()->getString(), "");
    EXPECT_EQ(scene->getScoreText()->getString(), "");

    EXPECT_EQ(scene->getTabIndex(), 1);
    EXPECT_FALSE(path(scene->getView(), "panel/btnCon/weeklyBtn")->isVisible());
    EXPECT_FALSE(path(scene->getView(), "panel/btnCon/allTimeBtn")->isVisible());
    EXPECT_TRUE(path(scene->getView(), "panel/uiAllTimeScoreView")->isVisible());
    EXPECT_FALSE(path(scene->getView(), "panel/uiScoreView")->isVisible());
    EXPECT_EQ(path(scene->getView(), "panel/btnCon/allTimeBtn")->getOpacity(), 255);
    EXPECT_EQ(path(scene->getView(), "panel/btnCon/weeklyBtn")->getOpacity(), 150);

    EXPECT_TRUE(loadingShown(scene));
    EXPECT_GE(scene->getTimeoutId(), 0);
    EXPECT_EQ(model().getHighScoreView(), scene);
    // Both lists took their row template out of the area and show nothing yet.
    for (int type : {RankScene::WEEKLY, RankScene::ALL_TIME}) {
        ASSERT_NE(scene->getScoreView(type), nullptr);
        EXPECT_NE(scene->getScoreView(type)->getRowTemplate(), nullptr);
        EXPECT_EQ(scene->getScoreView(type)->getListView(), nullptr);
    }
}

TEST_F(RankSceneTest, LoadingClosesAfterFiveSecondsAndALateReplyStillFills) {
    RankScene* scene = open();
    frames(60 * 5 - 10);
    EXPECT_TRUE(loadingShown(scene)) << "before 5 s";
    frames(12);
    EXPECT_FALSE(loadingShown(scene)) << "after 5 s";
    EXPECT_FALSE(scene->getPopupManager()->getPopupLayer()->isVisible());
    EXPECT_EQ(scene->getTimeoutId(), -1);
    EXPECT_EQ(shownRows(scene->getScoreView(RankScene::ALL_TIME)), 0u) << "the list stays empty";
    EXPECT_EQ(scene->getRankText()->getString(), "");
    EXPECT_EQ(scene->getScoreText()->getString(), "");

    model().onHighScoreReply(reply({row(0, "late", 5, "x_1")}));
    EXPECT_EQ(shownRows(scene->getScoreView(RankScene::ALL_TIME)), 1u);
}

TEST_F(RankSceneTest, ReplyFillsTheListAndThePlayersLine) {
    RankScene* scene = open();
    model().onHighScoreReply(reply({row(0, "Ace", 900000, "a_1"), row(1, "", 800000, "ff_42"),
                                    row(2, "abcdefghijklmnopqrstuvwxy", 700000, "b_2")}));
    EXPECT_FALSE(loadingShown(scene));
    EXPECT_EQ(scene->getTimeoutId(), -1);
    frames(1);
    EXPECT_EQ(kcom::KTimerManager::getInstance()->activeCount(), 0u) << "the loading timer is cancelled";
    EXPECT_EQ(scene->getRankText()->getString(), "2");
    EXPECT_EQ(scene->getScoreText()->getString(), "1 234 567");

    ScoreView* list = scene->getScoreView(RankScene::ALL_TIME);
    ASSERT_EQ(list->getRows().size(), 3u);
    kavro::KVerListView* rows = list->getListView();
    ASSERT_NE(rows, nullptr);
    EXPECT_EQ(rows->getRows().size(), 3u);
    const char* names[] = {"Ace", "no name", "abcdefghijklmnopqr..."};
    const char* scores[] = {"900 000", "800 000", "700 000"};
    for (int k = 0; k < 3; ++k) {
        engine::Node* r = rows->getItem(k);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(textOf(seek(r, "rankTf")), std::to_string(k + 1));
        EXPECT_EQ(textOf(seek(r, "usernameTf")), names[k]);
        EXPECT_EQ(textOf(seek(r, "scoreTf")), scores[k]);
    }
    EXPECT_EQ(shownRows(scene->getScoreView(RankScene::WEEKLY)), 0u);

    // A later reply without the player keeps the shown place; the best score is shown again.
    model().bestScore = 5;
    model().onHighScoreReply(reply({row(0, "Ace", 900000, "a_1")}));
    EXPECT_EQ(scene->getRankText()->getString(), "2");
    EXPECT_EQ(scene->getScoreText()->getString(), "5");
    EXPECT_EQ(scene->getScoreView(RankScene::ALL_TIME)->getListView()->getRows().size(), 1u);
}

TEST_F(RankSceneTest, PlayerNotAmongTheRowsLeavesThePlaceEmpty) {
    RankScene* scene = open();
    model().onHighScoreReply(reply({row(0, "Ace", 900000, "ff_420"), row(1, "Bo", 1, "f_42")}));
    EXPECT_EQ(scene->getRankText()->getString(), "");
    EXPECT_EQ(scene->getScoreText()->getString(), "1 234 567");

    // Empty and malformed replies change nothing on the screen; the loading popup waits for its timer.
    for (const char* bad : {"", "{", R"({"highcores":[{"rank":"0"}]})"}) {
        model().onHighScoreReply(bad);
        EXPECT_EQ(shownRows(scene->getScoreView(RankScene::ALL_TIME)), 2u) << bad;
    }
}

TEST_F(RankSceneTest, RowsGoToTheListOfTheirTimeType) {
    struct Case {
        int timeType;
        size_t weekly, allTime;
    };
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
    picture.assign(50, 25, std::vector<uint8_t>(50 * 25 * 4, 200));
    engine::Texture* own = engine::TextureCache::getInstance().addImage(picture, "test/avatar");
    ASSERT_NE(own, nullptr);
    std::vector<ScoreItemData> data = items(3);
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

TEST_F(RankSceneTest, ThirtyRowsFromTheLayoutRecycleAndStayInOrder) {
    RankScene* scene = open();
    scene->showHighScore(RankScene::ALL_TIME, items(30));
    kavro::KVerListView* rows = scene->getScoreView(RankScene::ALL_TIME)->getListView();
    // The layout's area is 1260 high with 120-high rows: ceil(1380 / 120) + 2 widgets.
    ASSERT_EQ(rows->getRows().size(), 14u);
    engine::ui::ScrollView* sv = rows->getScrollView();
    for (float y = sv->getMinInnerPosition().y; y <= 0.f; y += 90.f) {
        sv->setInnerContainerPosition(engine::Vec2(0.f, y));
        frames(1);
        float lastY = 1e9f;
        int lastTag = -1;
        for (const auto& r : rows->getRows()) {
            if (!r->isVisible()) continue;
            EXPECT_EQ(r->getTag(), lastTag < 0 ? r->getTag() : lastTag + 1) << "consecutive ranks at " << y;
            EXPECT_FLOAT_EQ(r->getPositionY(), lastY < 1e9f ? lastY - 120.f : r->getPositionY())
                << "rows touch, no gap, no overlap";
            EXPECT_EQ(textOf(seek(r.get(), "rankTf")), std::to_string(r->getTag() + 1));
            lastY = r->getPositionY();
            lastTag = r->getTag();
        }
    }
}

TEST_F(RankSceneTest, SignInReloadsWhileShowing) {
    RankScene* scene = open();
    scene->showHighScore(RankScene::ALL_TIME, items(2));
    ASSERT_FALSE(loadingShown(scene));
    model().onPlatformAuthenticateResponse(true, "G:1", "Ace");
    EXPECT_TRUE(loadingShown(scene));
    EXPECT_GE(scene->getTimeoutId(), 0);
    frames(1);
    EXPECT_EQ(kcom::KTimerManager::getInstance()->activeCount(), 1u);
    model().onPlatformAuthenticateResponse(true, "G:1", "Ace");
    frames(1);
    EXPECT_EQ(kcom::KTimerManager::getInstance()->activeCount(), 1u) << "the earlier timer is cancelled";
}

TEST_F(RankSceneTest, BackGoesHomeAndLateRepliesFindNoScreen) {
    RankScene* scene = open();
    scene->showHighScore(RankScene::ALL_TIME, items(2));  // the loading layer takes every touch while up
    tap(scene->getBackButton());
    ASSERT_NE(waitForScene<kavro::HomeScene>(), nullptr);
    EXPECT_EQ(model().getHighScoreView(), nullptr);
    model().onHighScoreReply(reply({row(0, "late", 1, "ff_42")}));  // nothing to show it on, nothing breaks
    model().onPlatformAuthenticateResponse(true, "G:1", "Ace");
    frames(2);
}

TEST_F(RankSceneTest, ScreenReplacedDirectlyDropsItsLoadingTimer) {
    open();
    engine::Director::getInstance()->replaceScene(engine::Scene::create());
    frames(2);
    EXPECT_EQ(model().getHighScoreView(), nullptr);
    // A timer left behind would call into the freed scene once it is due.
    kcom::KTimerManager::getInstance()->update(10.f);
    EXPECT_EQ(kcom::KTimerManager::getInstance()->activeCount(), 0u);
}

TEST_F(RankSceneTest, MissingLayoutLeavesAnEmptyScreen) {
    engine::FileUtils::getInstance().setSearchPaths({std::string(BRONTEL_TEST_BINARY_DIR) + "/no-such-assets"});
    RankScene* scene = open();
    EXPECT_EQ(scene->getView(), nullptr);
    EXPECT_EQ(scene->getPopupManager(), nullptr);
    scene->showHighScore(RankScene::ALL_TIME, items(3));
    scene->showUserRank(1, 10);
    frames(2);
}

TEST_F(RankSceneTest, TabsShowOneContentAndBringTheirButtonForward) {
    engine::Scene* scene = runScene();
    frames(1);
    std::vector<engine::ui::Widget*> buttons;
    std::vector<engine::Node*> contents;
    for (int i = 0; i < 3; ++i) {
        engine::ui::Widget* b = engine::ui::Widget::create();
        b->setContentSize(engine::Size(100.f, 100.f));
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
    tabs->initTab(buttons, contents, [&changes](int i) { changes.push_back(i); });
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
