// The player's plane in a real in-game scene on the offscreen GL driver: where it shows, and how it banks
// while a scripted finger drags it. The last frame is written to <build>/screenshots/character_view.png for a look.
#include <gtest/gtest.h>

#include "engine/core/Director.h"
#include "engine/input/EventDispatcher.h"
#include "engine/render/Sprite.h"
#include "game/app/GlobalVals.h"
#include "game/combat/Character.h"
#include "game/model/GameModel.h"
#include "game/world/GameScene.h"
#include "support/OffscreenLook.h"

namespace {

using engine::Vec2;

constexpr float W = testing_support::kLookDesignW, H = testing_support::kLookDesignH;
const engine::Color4F BACKGROUND(0.1f, 0.2f, 0.4f, 1.f);

class CharacterView : public testing_support::OffscreenLook {
protected:
    void SetUp() override {
        if (!openLook({BACKGROUND,
                       {"common.plist", "ui.plist", "game_items.plist", "aircrafts_4.plist", "base_effect.plist"}}))
            return;
        kavro::GameModel::getInstance()->screenSize = engine::Size(W, H);
        scene_ = kavro::GameScene::create();
        engine::Director::getInstance()->runWithScene(scene_);
        step(1);
        // Only the battlefield: the head-up display and popups are looked at elsewhere.
        if (scene_->view) scene_->view->setVisible(false);

        plane_ = static_cast<kavro::Character*>(
            scene_->createGameObj("character", kavro::OBJ_CHARACTER, scene_->airLayers->airLayer, kavro::AIR_LAYERS));
        plane_->setTotalHp(100.f);
        plane_->setPosition(0.5f * W, 0.23f * H);
        kcom::KRect hit(0.15f, 0.1f, 0.7f, 0.5f);
        plane_->initTexture("aircrafts/F35/frame_", 29, 210.f * GlobalVals::sr, hit, ".png");
    }

    // Colour at a design point.
    engine::Color4B at(float x, float y) const { return shot_.colorAt({x, y}); }
    bool isBackground(float x, float y) const { return testing_support::Shot::near(shot_.at({x, y}), BACKGROUND, 3); }
    // Plane pixels in a row of the given half width around x.
    int paintedAcross(float x, float y, float halfWidth) const {
        int n = 0;
        for (float u = x - halfWidth; u <= x + halfWidth; u += 2.f) n += isBackground(u, y) ? 0 : 1;
        return n;
    }

    kavro::GameScene* scene_ = nullptr;
    kavro::Character* plane_ = nullptr;
    testing_support::Shot shot_;
};

TEST_F(CharacterView, PlaneShowsAtItsFixedHeightAndBanksTowardADragToTheLeft) {
    step(5);
    shot_ = shoot("character_view_rest.png");
    // At rest: on the centre line at the fixed height, nothing beside or above it.
    const float y = 0.23f * H;
    EXPECT_GT(paintedAcross(540.f, y, 40.f), 10);
    EXPECT_TRUE(isBackground(540.f, y + 300.f));
    EXPECT_TRUE(isBackground(150.f, y));
    EXPECT_TRUE(isBackground(930.f, y));

    engine::EventDispatcher& input = engine::EventDispatcher::getInstance();
    input.touchBegan(1, Vec2(540.f, 200.f));
    input.touchMoved(1, Vec2(0.f, 200.f));  // the plane stops at 7 % of the width
    step(7);                                // seven steps of 64 units: still on its way
    shot_ = shoot("character_view.png");
    EXPECT_LT(plane_->getPositionX(), 540.f);
    EXPECT_GT(plane_->getPositionX(), 0.07f * W);
    EXPECT_NEAR(plane_->roll, -7.f, 1e-3f);            // one degree a frame
    EXPECT_LT(plane_->getSprite()->getScaleX(), 0.f);  // the left bank is the right bank mirrored
    EXPECT_GT(paintedAcross(plane_->getPositionX(), y, 40.f), 10);
    EXPECT_TRUE(isBackground(540.f + 200.f, y));
    input.touchEnded(1, Vec2(0.f, 200.f));
}

TEST_F(CharacterView, FlyOutGrowsThePlaneAndLightsAFlameUnderItAsItClimbs) {
    plane_->stageCleared = true;
    plane_->playEndingStageAnim();
    for (int i = 0; i < 400 && plane_->endingPhase != kavro::Character::ENDING_FLY_OFF; ++i) step(1);
    ASSERT_EQ(plane_->endingPhase, kavro::Character::ENDING_FLY_OFF);
    step(20);  // the flame has grown; the climb has only begun
    shot_ = shoot("character_view_flyout.png");
    ASSERT_NE(plane_->jetEngine, nullptr);
    // The plane, at twice its size under the grown view, and the flame trailing below its tail.
    Vec2 centre = plane_->getParent()->convertToWorldSpace(plane_->getPosition());
    Vec2 tail = plane_->convertToWorldSpace(Vec2(0.f, -0.5f * plane_->getContentSize().height));
    EXPECT_GT(paintedAcross(centre.x, centre.y, 60.f), 20);
    int flame = 0;
    for (float d = 10.f; d < 120.f; d += 10.f) {
        const engine::Color4B c = at(tail.x, tail.y - d);
        if (c.r > 150 && c.r > c.b) ++flame;  // warm, unlike the sky and the grey body
    }
    EXPECT_GE(flame, 3);
}

}  // namespace
