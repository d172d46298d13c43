// The player's plane in a real in-game scene on the offscreen GL driver: where it shows, and how it banks
// while a scripted finger drags it. The last frame is written to <build>/character_view.png for a look.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/backends/desktop/DesktopBackend.h"
#include "engine/core/Director.h"
#include "engine/input/EventDispatcher.h"
#include "engine/render/Image.h"
#include "engine/render/Renderer.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteFrameCache.h"
#include "game/app/GameUtils.h"
#include "game/app/GlobalVals.h"
#include "game/app/KTimerManager.h"
#include "game/app/KTween.h"
#include "game/combat/Character.h"
#include "game/model/GameModel.h"
#include "game/world/GameObjectPool.h"
#include "game/world/GameScene.h"

namespace {

using engine::Vec2;

constexpr int kW = 540, kH = 960;  // half a pixel per design unit
constexpr float W = 1080.f, H = 1920.f;
const engine::Color4F BACKGROUND(0.1f, 0.2f, 0.4f, 1.f);

class CharacterView : public ::testing::Test {
protected:
    void SetUp() override {
        backend_ = std::make_unique<engine::DesktopBackend>();
        engine::BackendConfig config;
        config.windowWidth = kW;
        config.windowHeight = kH;
        config.resizable = false;
        std::string error;
        if (!backend_->open(config, error)) {
            backend_.reset();
            GTEST_SKIP() << "no GL context: " << error;
        }
        engine::Director* d = engine::Director::getInstance();
        d->reset();
        engine::EventDispatcher::getInstance().removeAllEventListeners();
        engine::Size frame = backend_->frameSizePixels();
        d->getView()->setFrameSize(frame.width, frame.height);
        d->getView()->setDesignResolutionSize(W, H, engine::ResolutionPolicy::SHOW_ALL);
        d->setRenderer(backend_->renderer());
        d->setClearColor(BACKGROUND);

        kavro::GameUtils::SCREEN_W = W;
        kavro::GameUtils::SCREEN_H = H;
        GlobalVals::isDebug = false;
        GlobalVals::drawPath = false;
        kavro::GameUtils::init();
        kavro::GameModel::getInstance()->screenSize = engine::Size(W, H);
        kcom::KTimerManager::getInstance()->clearAll();
        for (const char* plist :
             {"common.plist", "ui.plist", "game_items.plist", "aircrafts_4.plist", "base_effect.plist"}) {
            ASSERT_TRUE(engine::SpriteFrameCache::getInstance().addSpriteFramesWithFile(plist, &error)) << error;
        }
        scene_ = kavro::GameScene::create();
        d->runWithScene(scene_);
        d->mainLoop(1.f / 60.f);
        // Only the battlefield: the head-up display and popups are looked at elsewhere.
        if (scene_->view) scene_->view->setVisible(false);

        plane_ = static_cast<kavro::Character*>(
            scene_->createGameObj("character", kavro::OBJ_CHARACTER, scene_->airLayers->airLayer, kavro::AIR_LAYERS));
        plane_->setTotalHp(100.f);
        plane_->setPosition(0.5f * W, 0.23f * H);
        kcom::KRect hit(0.15f, 0.1f, 0.7f, 0.5f);
        plane_->initTexture("aircrafts/F35/frame_", 29, 210.f * GlobalVals::sr, hit, ".png");
    }

    void TearDown() override {
        if (!backend_) return;
        kavro::KTween::getInstance()->removeAllTweens();
        engine::Director* d = engine::Director::getInstance();
        d->reset();
        d->setRenderer(nullptr);
        d->setClearColor(engine::Color4F(0.f, 0.f, 0.f, 1.f));
        engine::EventDispatcher::getInstance().removeAllEventListeners();
        kavro::GameObjectPool::getInstance()->clear();
        kcom::KTimerManager::getInstance()->clearAll();
        kavro::GameUtils::clear();
        backend_->close();
    }

    void frames(int n) {
        for (int i = 0; i < n; ++i) engine::Director::getInstance()->mainLoop(1.f / 60.f);
        ASSERT_TRUE(backend_->renderer()->readPixels(pixels_, width_, height_));
    }

    // Colour at a design point.
    engine::Color4B at(float x, float y) const {
        const int px = static_cast<int>(x * kW / W);
        const int row = height_ - 1 - static_cast<int>(y * kH / H);
        const uint8_t* p = &pixels_[(static_cast<size_t>(row) * width_ + px) * 4];
        return engine::Color4B(p[0], p[1], p[2], p[3]);
    }
    bool isBackground(float x, float y) const {
        const engine::Color4B c = at(x, y);
        return std::abs(c.r - 26) <= 3 && std::abs(c.g - 51) <= 3 && std::abs(c.b - 102) <= 3;
    }
    // Plane pixels in a row of the given half width around x.
    int paintedAcross(float x, float y, float halfWidth) const {
        int n = 0;
        for (float u = x - halfWidth; u <= x + halfWidth; u += 2.f) n += isBackground(u, y) ? 0 : 1;
        return n;
    }

    void save(const std::string& name) const {
        engine::Image img;
        img.assign(width_, height_, pixels_);  // read back top row first, as images keep it
        std::string error;
        EXPECT_TRUE(img.savePng(std::string(BRONTEL_TEST_BINARY_DIR) + "/" + name, error)) << error;
    }

    std::unique_ptr<engine::DesktopBackend> backend_;
    kavro::GameScene* scene_ = nullptr;
    kavro::Character* plane_ = nullptr;
    std::vector<uint8_t> pixels_;
    int width_ = 0, height_ = 0;
};

TEST_F(CharacterView, PlaneShowsAtItsFixedHeightAndBanksTowardADragToTheLeft) {
    frames(5);
    save("character_view_rest.png");
    // At rest: on the centre line at the fixed height, nothing beside or above it.
    const float y = 0.23f * H;
    EXPECT_GT(paintedAcross(540.f, y, 40.f), 10);
    EXPECT_TRUE(isBackground(540.f, y + 300.f));
    EXPECT_TRUE(isBackground(150.f, y));
    EXPECT_TRUE(isBackground(930.f, y));

    engine::EventDispatcher& input = engine::EventDispatcher::getInstance();
    input.touchBegan(1, Vec2(540.f, 200.f));
    input.touchMoved(1, Vec2(0.f, 200.f));  // the plane stops at 7 % of the width
    frames(7);                              // seven steps of 64 units: still on its way
    save("character_view.png");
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
    for (int i = 0; i < 400 && plane_->endingPhase != kavro::Character::ENDING_FLY_OFF; ++i) frames(1);
    ASSERT_EQ(plane_->endingPhase, kavro::Character::ENDING_FLY_OFF);
    frames(20);  // the flame has grown; the climb has only begun
    save("character_view_flyout.png");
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
