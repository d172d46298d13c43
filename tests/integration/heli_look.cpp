// Helicopters drawn for real (SDL_VIDEODRIVER=offscreen gives a GL context through
// Mesa): the rotor sits on the fuselage, turns with the bank and is drawn on top.
// The frame is written to <build>/heli_look.png for a look by eye.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/backends/desktop/DesktopBackend.h"
#include "engine/core/Director.h"
#include "engine/render/Image.h"
#include "engine/render/Renderer.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteFrameCache.h"
#include "game/app/BaseGameScene.h"
#include "game/app/GameUtils.h"
#include "game/combat/HeliBoss.h"
#include "game/combat/Helicopter.h"
#include "game/map/K3DSprite.h"

using engine::Vec2;

namespace {

struct Rgb {
    int r, g, b;
};

class HeliLook : public ::testing::Test {
protected:
    // A quarter of the design screen, so a design unit is half a pixel.
    static constexpr int kW = 540, kH = 960;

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
        engine::Size frame = backend_->frameSizePixels();
        d->getView()->setFrameSize(frame.width, frame.height);
        d->getView()->setDesignResolutionSize(1080.f, 1920.f, engine::ResolutionPolicy::SHOW_ALL);
        d->setRenderer(backend_->renderer());
        d->setClearColor(engine::Color4F(0.f, 1.f, 0.f, 1.f));

        kavro::GameUtils::SCREEN_W = 1080.f;
        kavro::GameUtils::SCREEN_H = 1920.f;
        kavro::GameUtils::init();
        for (const char* plist : {"aircrafts_7.plist", "aircrafts_8.plist"})
            ASSERT_TRUE(engine::SpriteFrameCache::getInstance().addSpriteFramesWithFile(plist, &error)) << error;

        // The battlefield sits three levels below the scene, as in a stage.
        scene_ = kavro::BaseGameScene::create();
        d->runWithScene(scene_);
        kavro::GameUtils::gameScene = scene_;
        engine::Node* stage = engine::Node::create();
        engine::Node* layers = engine::Node::create();
        layer_ = engine::Node::create();
        scene_->addChild(stage);
        stage->addChild(layers);
        layers->addChild(layer_);
    }

    void TearDown() override {
        engine::Director* d = engine::Director::getInstance();
        kavro::GameUtils::gameScene = nullptr;
        d->reset();
        d->setRenderer(nullptr);
        d->setClearColor(engine::Color4F(0.f, 0.f, 0.f, 1.f));
        kavro::GameUtils::clear();
        if (backend_) backend_->close();
    }

    template <typename T>
    T* place(T* h, const char* prefix, float height, Vec2 at, float roll) {
        kcom::KRect hit(0.3f, 0.1f, 0.4f, 0.8f);
        h->separateLeftFrames = true;
        h->initTexture(prefix, 29, height, hit, ".png");
        h->setPosition(at);
        h->setRotation(180.f);
        h->roll = roll;
        layer_->addChild(h);
        return h;
    }

    void frame() {
        for (int i = 0; i < 3; ++i) engine::Director::getInstance()->mainLoop(1.f / 60.f);
        ASSERT_TRUE(backend_->renderer()->readPixels(pixels_, width_, height_));
    }

    // Colour at a design point (y up).
    Rgb at(Vec2 p) const {
        int x = static_cast<int>(p.x * width_ / 1080.f);
        int row = height_ - 1 - static_cast<int>(p.y * height_ / 1920.f);
        const uint8_t* q = &pixels_[(static_cast<size_t>(row) * width_ + x) * 4];
        return {q[0], q[1], q[2]};
    }
    static bool background(const Rgb& c) { return c.r < 8 && c.g > 247 && c.b < 8; }

    // Where a point of a node's own space lands in design space.
    static Vec2 onScreen(const engine::Node* n, Vec2 local) { return n->convertToWorldSpace(local); }

    std::unique_ptr<engine::DesktopBackend> backend_;
    kavro::BaseGameScene* scene_ = nullptr;
    engine::Node* layer_ = nullptr;
    std::vector<uint8_t> pixels_;
    int width_ = 0, height_ = 0;
};

TEST_F(HeliLook, RotorsSitOnTheirBodiesAndAreDrawn) {
    auto* heli = place(kavro::Helicopter::create(), "aircrafts/heli_1/frame_", 480.f, {300.f, 1350.f}, 0.f);
    auto* boss = place(kavro::HeliBoss::create(), "aircrafts/heli_2/frame_", 630.f, {700.f, 650.f}, 20.f);
    frame();

    std::string error;
    engine::Image shot;
    shot.assign(width_, height_, pixels_);
    const char* dir = std::getenv("BRONTEL_BINARY_DIR");
    const std::string path = std::string(dir ? dir : ".") + "/heli_look.png";
    EXPECT_TRUE(shot.savePng(path, error)) << error;
    RecordProperty("screenshot", path);

    for (kavro::Helicopter* h : {static_cast<kavro::Helicopter*>(heli), static_cast<kavro::Helicopter*>(boss)}) {
        SCOPED_TRACE(h == heli ? "helicopter" : "boss");
        kavro::K3DSprite* wing = h->getWing();
        ASSERT_TRUE(wing->hasMesh());
        const engine::Size body = h->getContentSize();
        const Vec2 hub = onScreen(wing, {wing->getContentSize().width * 0.5f, wing->getContentSize().height * 0.5f});
        const Vec2 centre = h->getPosition();
        // The hub is on the fuselage, well inside the body's outline.
        EXPECT_LT(std::abs(hub.x - centre.x), 0.25f * body.width);
        EXPECT_LT(std::abs(hub.y - centre.y), 0.25f * body.height);
        // Something is drawn at the hub, and the rotor disc reaches past the fuselage on both sides.
        EXPECT_FALSE(background(at(hub)));
        const float reach = 0.3f * wing->getContentSize().width * 1.4f * h->getBodyNode()->getScaleX();
        int coveredSides = 0;
        for (float side : {-1.f, 1.f}) coveredSides += background(at(hub + Vec2(side * reach, 0.f))) ? 0 : 1;
        EXPECT_EQ(coveredSides, 2);
    }
}

}  // namespace
