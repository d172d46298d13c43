// The five attack planes drawn for real (SDL_VIDEODRIVER=offscreen gives a GL context
// through Mesa), nose down as they fly in, each with its own frame set and size.
// The frame is written to <build>/attack_planes_look.png for a look by eye.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/backends/desktop/DesktopBackend.h"
#include "engine/core/Director.h"
#include "engine/render/Image.h"
#include "engine/render/Renderer.h"
#include "engine/render/SpriteFrameCache.h"
#include "game/app/BaseGameScene.h"
#include "game/app/GameConfig.h"
#include "game/app/GameUtils.h"
#include "game/combat/ArrowPlane.h"
#include "game/combat/Boomer.h"
#include "game/combat/JetPlane.h"
#include "game/combat/RangePlane.h"
#include "game/combat/SimpleRangePlane.h"

using engine::Vec2;

namespace {

class AttackPlanesLook : public ::testing::Test {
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
        d->setClearColor(engine::Color4F(0.f, 0.f, 1.f, 1.f));

        kavro::GameUtils::SCREEN_W = 1080.f;
        kavro::GameUtils::SCREEN_H = 1920.f;
        kavro::GameUtils::init();
        kavro::GameConfig::init();
        for (const char* plist : {"aircrafts_2.plist", "aircrafts_5.plist", "aircrafts_9.plist"})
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

    // Placed as the stage catalogue sizes them, heading down the screen, banked by `roll`.
    kavro::AngleObject* place(kavro::AngleObject* p, const char* prefix, float height, Vec2 at, float roll) {
        kcom::KRect hit(0.2f, 0.2f, 0.6f, 0.4f);
        p->initTexture(prefix, 29, height, hit, ".png");
        p->setPosition(at);
        p->setRotation(180.f);
        p->roll = roll;
        p->updateTexture();
        layer_->addChild(p);
        return p;
    }

    void frame() {
        for (int i = 0; i < 3; ++i) engine::Director::getInstance()->mainLoop(1.f / 60.f);
        ASSERT_TRUE(backend_->renderer()->readPixels(pixels_, width_, height_));
    }

    // Whether the pixel at a design point (y up) shows the clear colour.
    bool background(Vec2 p) const {
        int x = static_cast<int>(p.x * width_ / 1080.f);
        int row = height_ - 1 - static_cast<int>(p.y * height_ / 1920.f);
        const uint8_t* q = &pixels_[(static_cast<size_t>(row) * width_ + x) * 4];
        return q[0] < 8 && q[1] < 8 && q[2] > 247;
    }

    std::unique_ptr<engine::DesktopBackend> backend_;
    kavro::BaseGameScene* scene_ = nullptr;
    engine::Node* layer_ = nullptr;
    std::vector<uint8_t> pixels_;
    int width_ = 0, height_ = 0;
};

TEST_F(AttackPlanesLook, FivePlanesAreDrawnWithTheirOwnFrames) {
    auto* jet = kavro::JetPlane::create();
    jet->separateLeftFrames = true;
    auto* boomer = kavro::Boomer::create();
    auto* range = kavro::RangePlane::create();
    auto* big = kavro::SimpleRangePlane::create();
    big->maxRoll = 0.f;
    auto* arrow = kavro::ArrowPlane::create();
    arrow->maxRoll = 0.f;
    struct Row {
        const char* name;
        kavro::AngleObject* plane;
        const char* prefix;
        float height;
        Vec2 at;
        float roll;
    };
    const Row rows[] = {
        {"jet banking left", jet, "aircrafts/Mig29/frame_", 250.f, {270.f, 1550.f}, -15.f},
        {"bomber", boomer, "aircrafts/B2/frame_", 220.f, {740.f, 1550.f}, 10.f},
        {"range plane", range, "aircrafts/F16/frame_", 250.f, {270.f, 950.f}, 0.f},
        {"simple range plane", big, "aircrafts/A130/frame_", 350.f, {810.f, 950.f}, 0.f},
        {"arrow plane", arrow, "aircrafts/su37/frame_", 300.f, {540.f, 400.f}, 0.f},
    };
    for (const Row& r : rows) place(r.plane, r.prefix, r.height, r.at, r.roll);
    frame();

    std::string error;
    engine::Image shot;
    shot.assign(width_, height_, pixels_);
    const char* dir = std::getenv("BRONTEL_BINARY_DIR");
    const std::string path = std::string(dir ? dir : ".") + "/attack_planes_look.png";
    EXPECT_TRUE(shot.savePng(path, error)) << error;
    RecordProperty("screenshot", path);

    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(r.plane->getContentSize().height, r.height);
        EXPECT_FALSE(background(r.at)) << "the fuselage is drawn";
        // Nothing is drawn far beside it.
        EXPECT_TRUE(background(r.at + Vec2(0.f, 0.5f * r.height + 60.f)));
    }
    EXPECT_TRUE(background({540.f, 1250.f})) << "between the rows";
}

}  // namespace
