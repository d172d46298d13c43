// What the player sees from start-up to a stage and back: the loading screen, the home screen, the stage
// list, the loading screen before a stage and the stage itself, drawn by the desktop backend on the offscreen
// GL driver and driven by taps where the player would tap. Each screen is kept as a PNG in the build tree
// (screenshots/front_*.png) for a look by eye.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Director.h"
#include "engine/input/EventDispatcher.h"
#include "engine/platform/Device.h"
#include "engine/platform/HostBridge.h"
#include "engine/platform/KeyValueStore.h"
#include "engine/ui/Button.h"
#include "engine/ui/Helper.h"
#include "game/app/GameApplication.h"
#include "game/model/ByteScramble.h"
#include "game/model/GameModel.h"
#include "game/ui/HomeScene.h"
#include "game/ui/LoadingScene.h"
#include "game/ui/StageScene.h"
#include "game/world/GameScene.h"
#include "support/AppLook.h"

using namespace kavro;
using testing_support::kLookWindowW;

namespace {

class FrontLook : public testing_support::AppLook {
protected:
    engine::Color4B at(engine::Vec2 design) const { return shot_.colorAt(design); }
    engine::Color4B atNode(const engine::Node* node) const {
        const engine::Size s = node->getContentSize();
        return at(node->convertToWorldSpace(engine::Vec2(s.width * 0.5f, s.height * 0.5f)));
    }

    // The background covers the whole screen: no corner is left black.
    void expectCovered(const char* screen) const {
        const engine::Vec2 corners[] = {{4.f, 4.f}, {1075.f, 4.f}, {4.f, 1915.f}, {1075.f, 1915.f}, {540.f, 960.f}};
        const engine::Color4F black(0.f, 0.f, 0.f, 1.f);
        for (const engine::Vec2& c : corners)
            EXPECT_FALSE(testing_support::Shot::near(shot_.at(c), black, 7)) << screen << " at " << c.x << "," << c.y;
    }

    static void storeEasyProgress(const std::vector<int>& stars, const std::vector<int>& scores) {
        nlohmann::json j;
        j["bestScore"] = 0;
        j["bossTimes"] = std::vector<int>(12, 0);
        j["finalScores"] = scores;
        j["normalScores"] = scores;
        j["stars"] = stars;
        const std::string text = j.dump();
        std::vector<uint8_t> bytes(text.begin(), text.end());
        k_encodeBuff(bytes.data(), bytes.size());
        engine::KeyValueStore::getInstance().setDataForKey(GameModel::KEY_GAME_DATA_EASY, bytes);
    }
};

TEST_F(FrontLook, StartUpHomeStageListAStageAndBack) {
    // A returning player: two starred stages, a name already given (no popups over the list).
    storeEasyProgress({3, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {900, 500, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    engine::KeyValueStore::getInstance().setStringForKey(GameModel::KEY_DISPLAY_NAME, "pilot");

    app_ = std::make_unique<GameApplication>();
    ASSERT_TRUE(app_->applicationDidFinishLaunching());
    frames(3);
    ASSERT_NE(dynamic_cast<LoadingScene*>(running()), nullptr);
    save(shot_, "front_loading.png");
    ASSERT_EQ(shot_.width, kLookWindowW);
    expectCovered("loading");

    HomeScene* home = waitFor<HomeScene>();
    ASSERT_NE(home, nullptr);
    frames(150);  // the entry animation
    save(shot_, "front_home.png");
    expectCovered("home");
    engine::Node* buttons = engine::ui::Helper::seekWidgetByName(home->getView(), "btnCon");
    const engine::Color4B easy = atNode(engine::ui::Helper::seekWidgetByName(buttons, "easyBtn"));
    EXPECT_GT(easy.g, easy.r) << "the easy button is green";
    const engine::Color4B hard = atNode(home->getHardButton());
    EXPECT_GT(hard.r, hard.g) << "the hard button is red";

    tap(engine::ui::Helper::seekWidgetByName(buttons, "easyBtn"));
    StageScene* stages = waitFor<StageScene>();
    ASSERT_NE(stages, nullptr);
    frames(20);
    save(shot_, "front_stages.png");
    expectCovered("stage list");
    // Stage 0 has three stars, stage 1 one: its third slot shows the empty star.
    const engine::Color4B full = atNode(engine::ui::Helper::seekByPath(stages->getEntry(0), "starCon/star2/star"));
    const engine::Color4B empty = atNode(engine::ui::Helper::seekByPath(stages->getEntry(1), "starCon/star2"));
    EXPECT_GT(full.r + full.g - 2 * full.b, empty.r + empty.g - 2 * empty.b) << "a filled star is yellower";

    tap(stages->getEntry(1)->getChildByName("playBtn"));
    engine::RefPtr<LoadingScene> loading(waitFor<LoadingScene>());
    ASSERT_NE(loading.get(), nullptr);
    frames(2);
    save(shot_, "front_stage_loading.png");
    expectCovered("stage loading");
    GameScene* game = waitFor<GameScene>();
    ASSERT_NE(game, nullptr) << "stuck at " << loading->getShownPercent() << "%";
    frames(120);
    save(shot_, "front_stage.png");
    EXPECT_EQ(GameModel::getInstance()->currentStage, 1);

    // Out of the stage through its pause popup, then back home.
    tap(engine::ui::Helper::seekWidgetByName(engine::ui::Helper::seekWidgetByName(game, "contextBtns"), "pauseBtn"));
    frames(10);
    save(shot_, "front_pause.png");
    tap(engine::ui::Helper::seekWidgetByName(engine::ui::Helper::seekWidgetByName(game, "pausePopup"), "backBtn"));
    stages = waitFor<StageScene>();
    ASSERT_NE(stages, nullptr);
    tap(engine::ui::Helper::seekByPath(stages->getStageView(), "panel/backBtn"));
    EXPECT_NE(waitFor<HomeScene>(), nullptr);
}

}  // namespace
