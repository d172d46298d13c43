#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Director.h"
#include "engine/input/EventDispatcher.h"
#include "engine/platform/Device.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/HostBridge.h"
#include "engine/platform/KeyValueStore.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/render/TextureCache.h"
#include "engine/ui/Helper.h"
#include "engine/ui/Text.h"
#include "game/app/GameConfig.h"
#include "game/model/ByteScramble.h"
#include "game/model/IntVal.h"
#include "game/world/GameObjectPool.h"
#include "unit/game/app/AppFixture.h"

namespace front_test {

// The menus on a headless 1080 x 1920 screen: the application-frame state of AppFixture plus a clean model,
// an empty in-memory store, a recording host bridge, the shader programs and speeds a stage needs, and the
// object pool's per-frame step. The menu sheets are registered as the start-up leaves them.
class FrontFixture : public app_test::AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        resetFront();
        host.setLogging(false);
        engine::Device::setHostBridge(&host);
        kavro::GameModel::getInstance()->screenSize = engine::Size(1080.f, 1920.f);
        kavro::GameUtils::SCREEN_W = 1080.f;
        kavro::GameUtils::SCREEN_H = 1920.f;
        kavro::GameUtils::init();
        kavro::GameConfig::init();
        poolHook_ = engine::Director::getInstance()->addFrameHook(
            [](float dt) { kavro::GameObjectPool::getInstance()->update(dt); });
    }

    void TearDown() override {
        engine::Director::getInstance()->removeFrameHook(poolHook_);
        // Async loads still on their way would land in the next test's frames.
        engine::TextureCache::getInstance().waitForWorker();
        AppFixture::TearDown();
        kavro::GameObjectPool::getInstance()->clear();
        kavro::GameObjectPool::getInstance()->resetStats();
        resetFront();
        engine::Device::setHostBridge(nullptr);
    }

    static void resetFront() {
        kavro::GameModel::getInstance()->reset();
        engine::KeyValueStore::getInstance().close();
        engine::FileUtils::getInstance().reset();
        engine::EventDispatcher::getInstance().removeAllEventListeners();
        kavro::IntVal::resetTamperCount();
    }

    static void registerMenuSheets() {
        engine::SpriteFrameCache& cache = engine::SpriteFrameCache::getInstance();
        for (const char* sheet : {"common.plist", "ui.plist", "game_items.plist"})
            if (!cache.isPlistLoaded(sheet)) {
                ASSERT_TRUE(cache.addSpriteFramesWithFile(sheet)) << sheet;
            }
    }

    static kavro::GameModel& model() { return *kavro::GameModel::getInstance(); }
    static engine::KeyValueStore& store() { return engine::KeyValueStore::getInstance(); }
    static engine::Scene* running() { return engine::Director::getInstance()->getRunningScene(); }

    // Stores a game record as the game writes it (compact JSON, scrambled).
    static void storeGameRecord(const std::string& key, const std::vector<int>& stars,
                                const std::vector<int>& normalScores) {
        nlohmann::json j;
        j["bestScore"] = 0;
        j["bossTimes"] = std::vector<int>(12, 0);
        j["finalScores"] = normalScores;
        j["normalScores"] = normalScores;
        j["stars"] = stars;
        const std::string text = j.dump();
        std::vector<uint8_t> bytes(text.begin(), text.end());
        kavro::k_encodeBuff(bytes.data(), bytes.size());
        store().setDataForKey(key, bytes);
    }

    // Runs frames (1/60 s) until done() holds, letting worker threads and async loads run in between.
    // False when ten seconds of wall time pass first.
    static bool stepUntil(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            frames(1);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return true;
    }

    // Ends the fade, if any, so the scene under test is the running one.
    template <typename T>
    static T* waitForScene() {
        T* scene = nullptr;
        stepUntil([&scene] {
            scene = dynamic_cast<T*>(running());
            return scene != nullptr;
        });
        return scene;
    }

    // A finger down and up on the middle of a node.
    static void tap(const engine::Node* node, int id = 1) {
        ASSERT_NE(node, nullptr);
        const engine::Size s = node->getContentSize();
        const engine::Vec2 at = node->convertToWorldSpace(engine::Vec2(s.width * 0.5f, s.height * 0.5f));
        engine::EventDispatcher::getInstance().touchBegan(id, at);
        engine::EventDispatcher::getInstance().touchEnded(id, at);
    }

    static engine::Node* seek(engine::Node* root, const std::string& name) {
        return root ? engine::ui::Helper::seekWidgetByName(root, name) : nullptr;
    }
    static engine::Node* path(engine::Node* root, const std::string& p) {
        return root ? engine::ui::Helper::seekByPath(root, p) : nullptr;
    }
    static std::string textOf(engine::Node* node) {
        auto* text = dynamic_cast<engine::ui::Text*>(node);
        return text ? text->getString() : "<no text>";
    }

    engine::DesktopHostBridge host;

private:
    int poolHook_ = -1;
};

}  // namespace front_test
