// The menus a new player meets, drawn by the desktop backend on the offscreen GL driver: the home screen of a
// fresh profile, the stage list of the hard mode and the leaderboard with no score server, then with a reply
// full of long names. Each screen is kept as a PNG in the build tree (screenshots/menu_*.png) for a look by eye.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "engine/core/Director.h"
#include "engine/input/EventDispatcher.h"
#include "engine/platform/Device.h"
#include "engine/platform/HostBridge.h"
#include "engine/platform/KeyValueStore.h"
#include "engine/ui/Helper.h"
#include "engine/ui/Text.h"
#include "game/app/GameApplication.h"
#include "game/model/GameModel.h"
#include "game/ui/HomeScene.h"
#include "game/ui/RankScene.h"
#include "game/ui/ScoreView.h"
#include "game/ui/StageScene.h"
#include "support/AppLook.h"

using namespace kavro;

namespace {

class MenuLook : public testing_support::AppLook {};

TEST_F(MenuLook, FreshProfileHomeHardStageListAndLeaderboardWithoutAServer) {
    engine::KeyValueStore::getInstance().setStringForKey(GameModel::KEY_DISPLAY_NAME, "pilot");
    app_ = std::make_unique<GameApplication>();
    ASSERT_TRUE(app_->applicationDidFinishLaunching());
    // Nothing listens there: the leaderboard request is refused at once.
    GameModel::getInstance()->scoreServerAddress = "http://127.0.0.1:9";

    HomeScene* home = waitFor<HomeScene>();
    ASSERT_NE(home, nullptr);
    frames(150);  // the entry animation, and the hard button's first flash has faded in
    save(shot_, "menu_home.png");

    // The marks on the mode buttons are pale, not the gold of an earned star.
    engine::Node* buttons = engine::ui::Helper::seekWidgetByName(home->getView(), "btnCon");
    for (const char* mode : {"easyBtn", "hardBtn"})
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(std::string(mode) + " icon " + std::to_string(i));
            engine::Node* icon = engine::ui::Helper::seekByPath(engine::ui::Helper::seekWidgetByName(buttons, mode),
                                                                "tf/icon" + std::to_string(i));
            ASSERT_NE(icon, nullptr);
            // A point on the mark's left arm (picture coordinates, y up).
            const engine::Size s = icon->getContentSize();
            const engine::Color4B c =
                shot_.colorAt(icon->convertToWorldSpace(engine::Vec2(s.width * 0.21f, s.height * 0.42f)));
            EXPECT_GT(c.b, 170) << int(c.r) << "," << int(c.g) << "," << int(c.b);
            EXPECT_LT(std::abs(int(c.r) - int(c.b)), 60) << int(c.r) << "," << int(c.g) << "," << int(c.b);
        }

    tap(engine::ui::Helper::seekWidgetByName(buttons, "hardBtn"));
    StageScene* stages = waitFor<StageScene>();
    ASSERT_NE(stages, nullptr);
    frames(20);
    save(shot_, "menu_stages_hard.png");

    tap(engine::ui::Helper::seekByPath(stages->getStageView(), "panel/backBtn"));
    home = waitFor<HomeScene>();
    ASSERT_NE(home, nullptr);
    frames(150);
    tap(engine::ui::Helper::seekWidgetByName(engine::ui::Helper::seekWidgetByName(home->getView(), "btnCon"),
                                             "rankBtn"));
    RankScene* rank = waitFor<RankScene>();
    ASSERT_NE(rank, nullptr);
    frames(60 * 6);  // past the loading wait
    save(shot_, "menu_rank_no_server.png");
    EXPECT_EQ(rank->getScoreView(RankScene::ALL_TIME)->getMessage(), RankScene::SCORES_NOT_LOADED);
    EXPECT_EQ(rank->getScoreText()->getString(), "0") << "the player's own best, none yet";
    EXPECT_EQ(rank->getRankText()->getString(), "");

    GameModel::getInstance()->onHighScoreReply(
        R"({"highcores":[{"rank":0,"name":"WWWWWWWWWWWWWWWWWWWWWWWW","score":98765432,"user_id":"a_1"},)"
        R"({"rank":1,"name":"Maximilian Wolkenbruch","score":1234567,"user_id":"b_2"},)"
        R"({"rank":2,"name":"Ace","score":9000,"user_id":"c_3"}]})");
    frames(5);
    save(shot_, "menu_rank_long_names.png");
}

}  // namespace
