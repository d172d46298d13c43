/*
 * Runs game scenes in a desktop window and turns the drawn frames into pixel buffers that tests
 * can sample or save as PNG. openLook comes first: it opens the backend, brings the shared
 * singletons to a known state and keeps the options, which stepping and teardown read again. A
 * test then builds its scene, steps the director's loop and reads the frame back. Samples are
 * addressed in design units, so checks do not depend on the window size. Teardown undoes the setup
 * and closes the backend last.
 */
#include "support/OffscreenLook.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "engine/core/Director.h"
#include "engine/core/Node.h"
#include "engine/input/EventDispatcher.h"
#include "engine/platform/KeyValueStore.h"
#include "engine/render/Image.h"
#include "engine/render/Renderer.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/render/TextureCache.h"
#include "game/app/BaseGameScene.h"
#include "game/app/GameConfig.h"
#include "game/app/GameUtils.h"
#include "game/app/GlobalVals.h"
#include "game/app/KTimerManager.h"
#include "game/app/KTween.h"
#include "game/model/GameModel.h"
#include "game/world/GameObjectPool.h"

namespace testing_support {

const uint8_t* Shot::at(engine::Vec2 design) const {
    // Static, so the returned pointer outlives the call. Otherwise the pointer leads into pixels
    // and is valid only as long as the shot keeps that buffer.
    static const uint8_t black[4] = {0, 0, 0, 255};
    if (width <= 0 || height <= 0 || pixels.size() < static_cast<size_t>(width) * static_cast<size_t>(height) * 4)
        return black;
    // In a 540 x 960 frame, design x 1080 gives 540 and is clamped to 539, the last column.
    const int x = std::clamp(static_cast<int>(design.x * width / kLookDesignW), 0, width - 1);
    // Design y points up while rows run from the top, hence the flip: y 0 gives row 959, y 960
    // gives 479, and y 1920 gives -1, clamped to 0.
    const int row = std::clamp(height - 1 - static_cast<int>(design.y * height / kLookDesignH), 0, height - 1);
    return &pixels[(static_cast<size_t>(row) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4];
}

engine::Color4B Shot::colorAt(engine::Vec2 design) const {
    const uint8_t* p = at(design);
    return engine::Color4B(p[0], p[1], p[2], p[3]);
}

// Alpha is left out, so the result runs from 0 to 765.
int Shot::diff(const uint8_t* a, const uint8_t* b) {
    return std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]);
}

float Shot::distance(const uint8_t* p, const engine::Color4F& c) {
    return std::abs(p[0] - c.r * 255.f) + std::abs(p[1] - c.g * 255.f) + std::abs(p[2] - c.b * 255.f);
}

// The tolerance applies to each channel by itself: with 10, a pixel off by 10 in all three still
// passes, though its summed difference is 30.
bool Shot::near(const uint8_t* p, const engine::Color4F& c, int tolerance) {
    auto close = [tolerance](uint8_t v, float f) {
        // Rounded to the nearest 8-bit value: 0.5 becomes 127.5 and then 128.
        return std::abs(static_cast<int>(v) - static_cast<int>(std::lround(f * 255.f))) <= tolerance;
    };
    return close(p[0], c.r) && close(p[1], c.g) && close(p[2], c.b);
}

bool OffscreenLook::openLook(const LookOptions& options) {
    options_ = options;
    backend_ = std::make_unique<engine::DesktopBackend>();
    engine::BackendConfig config;
    config.windowWidth = kLookWindowW;
    config.windowHeight = kLookWindowH;
    config.resizable = false;
    std::string error;
    if (!backend_->open(config, error)) {
        // TearDown still runs after a skip and takes a null backend to mean there is nothing to
        // close.
        backend_.reset();
        // GTEST_SKIP returns from a void function, which this one is not, so the lambda takes that
        // return and the next line leaves openLook.
        [&] { GTEST_SKIP() << "no GL context: " << error; }();
        return false;
    }
    engine::Director* d = engine::Director::getInstance();
    d->reset();
    engine::EventDispatcher::getInstance().removeAllEventListeners();
    // The view gets the real frame size in pixels, which may differ from the window size asked
    // for.
    const engine::Size frame = backend_->frameSizePixels();
    d->getView()->setFrameSize(frame.width, frame.height);
    d->getView()->setDesignResolutionSize(kLookDesignW, kLookDesignH, engine::ResolutionPolicy::SHOW_ALL);
    d->setRenderer(backend_->renderer());
    d->setClearColor(options_.clearColor);

    engine::KeyValueStore::getInstance().close();
    kavro::GameModel::getInstance()->reset();
    kcom::KTimerManager::getInstance()->clearAll();
    kavro::KTween::getInstance()->removeAllTweens();
    if (options_.gameSpace) {
        kavro::GameUtils::SCREEN_W = kLookDesignW;
        kavro::GameUtils::SCREEN_H = kLookDesignH;
        GlobalVals::sr = 1.f;
        GlobalVals::isDebug = false;
        GlobalVals::drawPath = false;
        kavro::GameUtils::init();
        kavro::GameConfig::init();
    }
    for (const std::string& atlas : options_.atlases) {
        if (!engine::SpriteFrameCache::getInstance().addSpriteFramesWithFile(atlas, &error)) {
            [&] { FAIL() << error; }();  // fatal, so the test body does not run
            return false;
        }
    }
    if (options_.tweens) {
        // The tweens keep real time under slow motion.
        tweenHook_ = d->addFrameHook([](float dt) {
            // At scale 0.5 a frame's dt of 1/120 s becomes 1/60 s again. A scale of 0 cannot be
            // divided by, so dt passes unchanged.
            const float scale = engine::Director::getInstance()->getTimeScale();
            kavro::KTween::getInstance()->update(scale > 0.f ? dt / scale : dt);
        });
    }
    return true;
}

void OffscreenLook::TearDown() {
    engine::Director* d = engine::Director::getInstance();
    // Texture work in the background has to finish before the scene, the renderer and the frame
    // lists are taken away.
    engine::TextureCache::getInstance().waitForWorker();
    // -1 means no hook was added, either because tweens were off or because openLook stopped
    // early.
    if (tweenHook_ >= 0) d->removeFrameHook(tweenHook_);
    tweenHook_ = -1;
    kavro::KTween::getInstance()->removeAllTweens();
    // Cleared before the director lets go of the scene, so the global does not outlast it.
    kavro::GameUtils::gameScene = nullptr;
    d->reset();
    d->setRenderer(nullptr);
    d->setClearColor(engine::Color4F(0.f, 0.f, 0.f, 1.f));
    engine::EventDispatcher::getInstance().removeAllEventListeners();
    // Uses the list kept by openLook, so options_ must stay unchanged during the test.
    for (const std::string& atlas : options_.atlases)
        engine::SpriteFrameCache::getInstance().removeSpriteFramesFromFile(atlas);
    kavro::GameObjectPool::getInstance()->clear();
    kcom::KTimerManager::getInstance()->clearAll();
    engine::KeyValueStore::getInstance().close();
    kavro::GameModel::getInstance()->reset();
    kavro::GameUtils::clear();
    // Closed after everything above, so that cleanup still has the GL context. The pointer is null
    // if the window never opened.
    if (backend_) backend_->close();
    backend_.reset();
}

engine::Node* OffscreenLook::buildBattlefield() {
    kavro::BaseGameScene* scene = kavro::BaseGameScene::create();
    engine::Director::getInstance()->runWithScene(scene);
    // Game code finds the running scene through this global; TearDown clears it.
    kavro::GameUtils::gameScene = scene;
    engine::Node* stage = engine::Node::create();
    engine::Node* layers = engine::Node::create();
    engine::Node* layer = engine::Node::create();
    scene->addChild(stage);
    stage->addChild(layers);
    layers->addChild(layer);
    // The innermost node is returned; the scene owns it through its parents, so callers must not
    // release it.
    return layer;
}

void OffscreenLook::step(int frames, float dt) {
    engine::Director* d = engine::Director::getInstance();
    for (int i = 0; i < frames; ++i) {
        // dt is the caller's fixed step, not measured time, so a run advances the same amount on a
        // slow machine.
        d->mainLoop(dt);
        if (options_.present && backend_) backend_->present();
    }
}

Shot OffscreenLook::read() {
    Shot s;
    // Not fatal: a failed read marks the test as failed and returns an empty shot, which at()
    // reads as black.
    EXPECT_TRUE(backend_ && backend_->renderer()->readPixels(s.pixels, s.width, s.height)) << "frame not read back";
    return s;
}

std::string OffscreenLook::screenshotPath(const std::string& fileName) {
    return (std::filesystem::path(BRONTEL_TEST_BINARY_DIR) / "screenshots" / fileName).string();
}

void OffscreenLook::save(const Shot& shot, const std::string& fileName) {
    const std::string path = screenshotPath(fileName);
    std::error_code ec;
    // The error code is not checked here; if the folder is missing, savePng fails and reports the
    // path.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    engine::Image image;
    image.assign(shot.width, shot.height, shot.pixels);
    std::string error;
    EXPECT_TRUE(image.savePng(path, error)) << path << ": " << error;
    // Puts the path into the test's report under the file name.
    RecordProperty(fileName, path);
}

// The frame is read once, so the returned shot holds the same pixels as the file.
Shot OffscreenLook::shoot(const std::string& fileName) {
    Shot s = read();
    save(s, fileName);
    return s;
}

}  // namespace testing_support
