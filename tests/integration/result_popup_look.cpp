// The end of a stage as the player sees it, drawn by the desktop backend on the offscreen GL driver: the win
// popup once its three stars have landed and its score has counted up, and the lose popup of a stage whose boss
// was never reached. The frames are kept as PNGs in the build tree (screenshots/result_*.png) for a look by eye.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "engine/core/Director.h"
#include "engine/platform/FileUtils.h"
#include "engine/ui/Button.h"
#include "engine/ui/Helper.h"
#include "engine/ui/Text.h"
#include "game/model/GameModel.h"
#include "game/stage/InGame.h"
#include "game/world/GameScene.h"
#include "support/OffscreenLook.h"

using engine::Vec2;
using testing_support::Shot;

namespace {

const engine::Color4F kBackground(0.1f, 0.3f, 0.45f, 1.f);

// Pixels of a design square around p that are gold (a landed star).
int goldAround(const Shot& s, Vec2 p, float half) {
    return s.count(p - Vec2(half, half), p + Vec2(half, half), 2.f,
                   [](const uint8_t* c) { return c[0] > 200 && c[1] > 140 && c[2] < 120; });
}
bool isBackground(const Shot& s, Vec2 p) {
    return Shot::distance(s.at(p), kBackground) < 30.f;
}

std::string packagedConfigText() {
    std::string text;
    engine::FileUtils::getInstance().readFile(std::string(BRONTEL_TEST_CONFIG_JSON), text,
                                              nullptr);
    return text;
}

class ResultPopupLook : public testing_support::OffscreenLook {
protected:
    void SetUp() override {
        testing_support::LookOptions look{kBackground, {"common.plist", "ui.plist", "game_items.plist"}};
        look.tweens = true;
        if (!openLook(look)) return;
        srand48(5);

        kavro::GameModel* m = kavro::GameModel::getInstance();
        m->playMode = 1;
        m->loadGameData();
        m->config = nlohmann::json::parse(packagedConfigText(), nullptr, false);
        m->prerendered = true;
        m->scoreServerAddress = "";
        m->screenSize = engine::Size(1080.f, 1920.f);
    }

    // The in-game scene on stage `stage`, with its script left out so only the popup is on screen.
    kavro::InGame* startStage(int stage) {
        kavro::GameModel::getInstance()->currentStage = stage;
        scene_ = kavro::GameScene::create();
        engine::Director::getInstance()->runWithScene(scene_);
        kavro::InGame* run = scene_->getStageRun();
        run->tasks.clear();
        return run;
    }

    Shot shoot(float seconds, const std::string& name) {
        step(static_cast<int>(seconds * 60.f + 0.5f));
        return OffscreenLook::shoot(name);
    }

    // The popup lies on the screen, and every visible text and button of `page` fits inside its frame.
    static void expectOnScreenAndInside(engine::Node* popup, engine::Node* page) {
        const engine::Rect box = popup->getBoundingBox();
        EXPECT_GE(box.getMinY(), 0.f);
        EXPECT_LE(box.getMaxY(), 1920.f);
        EXPECT_GE(box.getMinX(), 0.f);
        EXPECT_LE(box.getMaxX(), 1080.f);
        std::function<void(engine::Node*)> walk = [&](engine::Node* n) {
            if (!n->isVisible()) return;
            const bool text = dynamic_cast<engine::ui::Text*>(n) != nullptr;
            if (text || dynamic_cast<engine::ui::Button*>(n)) {
                const engine::Size size = n->getContentSize();
                const Vec2 low = n->convertToWorldSpace({0.f, 0.f});
                const Vec2 high = n->convertToWorldSpace({size.width, size.height});
                EXPECT_GE(low.x, box.getMinX()) << n->getName();
                EXPECT_LE(high.x, box.getMaxX()) << n->getName();
                EXPECT_GE(low.y, box.getMinY()) << n->getName();
                EXPECT_LE(high.y, box.getMaxY()) << n->getName();
                if (!text) return;  // a button's title is its own business
            }
            for (engine::Node* child : n->getChildren()) walk(child);
        };
        walk(page);
    }

    kavro::GameScene* scene_ = nullptr;
};

TEST_F(ResultPopupLook, WinWithThreeStars) {
    kavro::InGame* run = startStage(0);
    kavro::GameModel::getInstance()->score = 5000;
    run->hudClock = [] { return 45.678f; };
    run->showWinPopup();
    // Drop-in 0.5 s, stars 0.3 s apart with their bursts, the count-up from 1.5 s to 2.5 s, the bounce.
    const Shot shot = shoot(4.f, "result_win.png");

    engine::Node* popup = run->resultPopup;
    engine::Node* win = engine::ui::Helper::seekWidgetByName(popup, "win");
    engine::Node* starCon = engine::ui::Helper::seekWidgetByName(win, "starCon");
    for (int i = 0; i < 3; ++i) {
        engine::Node* place = starCon->getChildByName("star" + std::to_string(i));
        ASSERT_NE(place, nullptr);
        const Vec2 centre = starCon->convertToWorldSpace(place->getPosition());
        EXPECT_GT(goldAround(shot, centre, 30.f), 40) << "star " << i;
    }
    auto* finalTf = engine::ui::Helper::seekWidgetByName<engine::ui::Text>(win, "finalScoreTf");
    ASSERT_NE(finalTf, nullptr);
    EXPECT_EQ(finalTf->getString(), "5 543");
    EXPECT_FLOAT_EQ(scene_->getPositionY(), 0.f);  // the bounce has settled
    expectOnScreenAndInside(popup, win);
    // Centre of the popup is covered by its panel.
    EXPECT_FALSE(isBackground(shot, {540.f, 960.f}));
}

TEST_F(ResultPopupLook, LoseBeforeTheBossWasEverReached) {
    kavro::InGame* run = startStage(2);
    run->showLosePopup();
    const Shot shot = shoot(1.2f, "result_lose.png");

    engine::Node* popup = run->resultPopup;
    EXPECT_FLOAT_EQ(popup->getPositionY(), 960.f);
    // The buttons sit in the short popup; the loss page's texts come from the layout file.
    for (const char* name : {"bossReplayBtn", "replayBtn", "rankBtn", "nextBtn"})
        expectOnScreenAndInside(popup, engine::ui::Helper::seekWidgetByName(popup, name));
    EXPECT_FALSE(isBackground(shot, {540.f, 960.f}));
    // Below the short popup the stage shows through.
    EXPECT_TRUE(isBackground(shot, {540.f, 960.f - 300.f}));
}

}  // namespace
