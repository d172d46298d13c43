#pragma once

#include <gtest/gtest.h>

#include "engine/core/AutoreleasePool.h"
#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "engine/input/EventDispatcher.h"

namespace testing_support {

// Owns the engine singletons for one test: a clean director (1080x1920 design
// space on a 1080x1920 frame, no renderer), no touch listeners, time scale 1.
class EngineFixture : public ::testing::Test {
protected:
    void SetUp() override { resetEngine(); }
    void TearDown() override { resetEngine(); }

    static void resetEngine() {
        engine::Director* d = engine::Director::getInstance();
        d->reset();
        d->setRenderer(nullptr);
        engine::EventDispatcher::getInstance().removeAllEventListeners();
        engine::EventDispatcher::getInstance().setEnabled(true);
        d->getView()->setFrameSize(1080.f, 1920.f);
        d->getView()->setDesignResolutionSize(1080.f, 1920.f, engine::ResolutionPolicy::SHOW_ALL);
        d->setAnimationInterval(1.0 / 60.0);
    }

    // Runs a scene and lets the switch happen.
    engine::Scene* runScene(engine::Scene* scene = nullptr) {
        if (!scene) scene = engine::Scene::create();
        engine::Director::getInstance()->runWithScene(scene);
        return scene;
    }

    static void frames(int n, float dt = 1.f / 60.f) {
        for (int i = 0; i < n; ++i) engine::Director::getInstance()->mainLoop(dt);
    }
};

}  // namespace testing_support
