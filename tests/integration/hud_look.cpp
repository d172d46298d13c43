// What the player sees of the popups and the head-up display, drawn by the desktop backend on the
// offscreen GL driver: each popup over the stage list, and the HUD with a score, a running clock and a
// half-full hit-point bar. The frames are kept as PNGs in the build tree (screenshots/hud_*.png) for a
// look by eye.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "engine/core/Director.h"
#include "engine/core/Ref.h"
#include "engine/core/Scene.h"
#include "engine/render/Label.h"
#include "engine/ui/Button.h"
#include "engine/ui/Helper.h"
#include "engine/ui/Layout.h"
#include "engine/ui/LayoutLoader.h"
#include "engine/ui/Text.h"
#include "game/ui/GameInfoCon.h"
#include "game/ui/PopupManager.h"
#include "support/OffscreenLook.h"

using engine::Vec2;
using kavro::GameInfoCon;
using kavro::PopupManager;
using testing_support::Shot;

namespace {

const engine::Color4F kBackground(0.1f, 0.3f, 0.45f, 1.f);

// Pixels of a design rectangle that are near white (text).
int whiteIn(const Shot& s, Vec2 from, Vec2 to) {
    return s.count(from, to, 2.f, [](const uint8_t* p) { return p[0] > 200 && p[1] > 200 && p[2] > 200; });
}
// Pixels of a design rectangle that differ clearly from the background.
int inkIn(const Shot& s, Vec2 from, Vec2 to) {
    return s.count(from, to, 2.f, [](const uint8_t* p) { return Shot::distance(p, kBackground) > 90.f; });
}

class HudLook : public testing_support::OffscreenLook {
protected:
    void SetUp() override {
        testing_support::LookOptions look{kBackground, {"common.plist", "ui.plist", "game_items.plist"}};
        look.tweens = true;
        if (!openLook(look)) return;
        scene_ = engine::Scene::create();
        engine::Director::getInstance()->runWithScene(scene_);
    }

    // A scene layout's "view" in the scene, laid out on the design screen.
    engine::Node* loadView(const char* layout) {
        engine::Node* tree = engine::ui::LayoutLoader::load(layout);
        if (!tree) return nullptr;
        engine::Node* view = engine::ui::Helper::seekWidgetByName(tree, "view");
        engine::RefPtr<engine::Node> keep(view);
        view->removeFromParent();
        scene_->addChild(view);
        view->setContentSize(engine::Size(1080.f, 1920.f));
        engine::ui::Helper::doLayout(view);
        return view;
    }

    Shot shoot(int frames, const std::string& name) {
        step(frames);
        return OffscreenLook::shoot(name);
    }

    engine::Scene* scene_ = nullptr;
};

// Every text of a popup fits its box: wrapped messages their area, captions and single lines their width.
void expectTextsFit(engine::Node* popup) {
    std::function<void(engine::Node*)> walk = [&](engine::Node* n) {
        if (auto* t = dynamic_cast<engine::ui::Text*>(n); t && n->isVisible()) {
            const engine::Label* label = t->getRenderer();
            const int used = label->getLineHeight() * static_cast<int>(label->getLines().size());
            if (t->getTextAreaSize().height > 0.f) {
                EXPECT_LE(used, t->getTextAreaSize().height) << t->getString();
            }
            if (auto* b = dynamic_cast<engine::ui::Button*>(n->getParent())) {
                EXPECT_LE(t->getContentSize().width, b->getContentSize().width) << t->getString();
            } else {
                // Inside the popup's frame.
                const float halfW = 0.5f * t->getContentSize().width;
                EXPECT_GE(t->getPositionX() - halfW, 0.f) << t->getString();
                EXPECT_LE(t->getPositionX() + halfW, popup->getContentSize().width) << t->getString();
            }
        }
        for (engine::Node* c : n->getChildren()) walk(c);
    };
    walk(popup);
}

TEST_F(HudLook, EachPopupOverTheStageList) {
    engine::Node* view = loadView("StageScene.csb");
    ASSERT_NE(view, nullptr);
    PopupManager* pm = PopupManager::create();
    scene_->addChild(pm);
    pm->initPopups(engine::ui::Helper::seekWidgetByName<engine::ui::Layout>(view, "popups"));
    const Shot plain = shoot(3, "hud_stage_list.png");

    struct Case {
        const char* popup;
        std::function<void()> show;
    };
    const Case cases[] = {
        {"okPopup", [&] { pm->showOkPopup("You need to complete stage 3 first."); }},
        {"yesNoPopup", [&] { pm->showYesNoPopup("Leave the stage? Your progress in it is lost.", {}, {}, "LEAVE"); }},
        {"namePopup", [&] { pm->showNamePopup({}, {}, "Ok"); }},
        {"ratingPopup", [&] { pm->showRatingPopup({}); }},
        {"loadingPopup", [&] { pm->showLoadingPopup(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.popup);
        c.show();
        const Shot s = shoot(20, std::string("hud_") + c.popup + ".png");
        engine::Node* popup = pm->getPopup(c.popup);
        ASSERT_TRUE(popup->isVisible());
        expectTextsFit(popup);
        // The layer dims the stage list around the popup.
        for (Vec2 p : {Vec2(540.f, 150.f), Vec2(100.f, 1700.f)})
            EXPECT_LT(Shot::brightness(s.at(p)) * 10, Shot::brightness(plain.at(p)) * 6) << p.x << "," << p.y;
        // Text shows in the popup's upper part (messages, titles, the loading line).
        const engine::Vec2 centre(540.f, 960.f);
        const float halfW = 0.5f * popup->getContentSize().width, halfH = 0.5f * popup->getContentSize().height;
        EXPECT_GT(whiteIn(s, {centre.x - halfW, centre.y - halfH}, {centre.x + halfW, centre.y + halfH}), 50);
        pm->hideLoadingPopup();
        if (popup->isVisible()) {
            popup->setVisible(false);
            pm->getPopupLayer()->setVisible(false);
        }
    }
    // The loading icon turns: two shots a quarter second apart differ around it.
    pm->showLoadingPopup();
    const Shot a = shoot(1, "hud_loading_a.png");
    const Shot b = shoot(15, "hud_loading_b.png");
    int changed = 0;
    for (float y = 1000.f; y < 1180.f; y += 4.f)
        for (float x = 450.f; x < 630.f; x += 4.f)
            if (std::abs(Shot::brightness(a.at({x, y})) - Shot::brightness(b.at({x, y}))) > 30) ++changed;
    EXPECT_GT(changed, 10);
}

TEST_F(HudLook, HeadUpDisplayWithScoreClockAndHalfABar) {
    engine::Node* view = loadView("GameScene.csb");
    ASSERT_NE(view, nullptr);
    // As the stage starts: everything but the display hidden.
    for (engine::Node* child : view->getChildren()) child->setVisible(child->getName() == "gameInfoCon");
    GameInfoCon* hud = GameInfoCon::create();
    scene_->addChild(hud);
    hud->initView(engine::ui::Helper::seekWidgetByName<engine::ui::Layout>(view, "gameInfoCon"));
    hud->scheduleUpdate();
    hud->setTotalHp(100.f);
    hud->setScore(1234567);
    hud->startTimeCount();
    shoot(120, "hud_filling.png");
    hud->setHp(50.f);
    const Shot s = shoot(240, "hud.png");  // six seconds in

    EXPECT_EQ(hud->getTimeTf()->getString(), "6");
    EXPECT_EQ(hud->getScoreTf()->getString(), "1 234 567");
    EXPECT_EQ(hud->getHpTf()->getString(), "50/100");

    // The bar: filled light blue on its left half, the frame's right half empty.
    const uint8_t* filled = s.at({45.f, 75.f});
    EXPECT_GT(filled[2], filled[0] + 60) << "fill";
    EXPECT_GT(filled[1], 150) << "fill";
    const uint8_t* empty = s.at({130.f, 75.f});
    EXPECT_NEAR(empty[0], kBackground.r * 255.f, 6.f) << "no fill beyond half";
    EXPECT_NEAR(empty[2], kBackground.b * 255.f, 6.f) << "no fill beyond half";

    // The texts fit the screen and show.
    for (engine::ui::Text* t : {hud->getScoreTf(), hud->getTimeTf(), hud->getHpTf()}) {
        const engine::Vec2 left = t->convertToWorldSpace(engine::Vec2(0.f, 0.f));
        const engine::Vec2 right =
            t->convertToWorldSpace(engine::Vec2(t->getContentSize().width, t->getContentSize().height));
        EXPECT_GE(left.x, 0.f) << t->getString();
        EXPECT_LE(right.x, 1080.f) << t->getString();
        EXPECT_LE(right.y, 1920.f) << t->getString();
        EXPECT_GT(inkIn(s, left, right), 20) << t->getString();
    }
    // The clock sits on its panel.
    const engine::Node* bg = hud->getTimeBg();
    const engine::Vec2 bgCentre =
        bg->convertToWorldSpace(engine::Vec2(0.5f * bg->getContentSize().width, 0.5f * bg->getContentSize().height));
    EXPECT_NEAR(bgCentre.x, 540.f, 1.f);
}

}  // namespace
