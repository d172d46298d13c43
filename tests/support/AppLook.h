#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "engine/core/Director.h"
#include "engine/input/EventDispatcher.h"
#include "engine/platform/Device.h"
#include "engine/platform/HostBridge.h"
#include "game/app/GameApplication.h"
#include "support/OffscreenLook.h"

namespace testing_support {

// The whole game in an offscreen window, as a player meets it: the application sets up the game's screen
// itself and swaps buffers as its loop does; the test taps where the player would and keeps each frame.
class AppLook : public OffscreenLook {
protected:
    void SetUp() override {
        LookOptions look;
        look.gameSpace = false;
        look.present = true;
        if (!openLook(look)) return;
        host_.setLogging(false);
        engine::Device::setHostBridge(&host_);
    }

    void TearDown() override {
        app_.reset();
        OffscreenLook::TearDown();
        engine::Device::setHostBridge(nullptr);
    }

    static engine::Scene* running() { return engine::Director::getInstance()->getRunningScene(); }

    void frames(int n) {
        step(n);
        shot_ = read();
    }

    // Frames until the scene of that type runs (fades and loads included); null after 20 s of wall time.
    template <typename T>
    T* waitFor() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline) {
            if (auto* scene = dynamic_cast<T*>(running())) return scene;
            frames(1);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return nullptr;
    }

    // A finger down and up on the middle of a node.
    static void tap(const engine::Node* node) {
        ASSERT_NE(node, nullptr);
        const engine::Size s = node->getContentSize();
        const engine::Vec2 at = node->convertToWorldSpace(engine::Vec2(s.width * 0.5f, s.height * 0.5f));
        engine::EventDispatcher::getInstance().touchBegan(1, at);
        engine::EventDispatcher::getInstance().touchEnded(1, at);
    }

    std::unique_ptr<kavro::GameApplication> app_;
    engine::DesktopHostBridge host_;
    Shot shot_;
};

}  // namespace testing_support
