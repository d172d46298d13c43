#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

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
#include "engine/ui/Widget.h"
#include "game/app/KTimerManager.h"
#include "game/app/KTween.h"
#include "game/model/GameModel.h"
#include "game/stage/InGame.h"
#include "game/world/GameScene.h"
#include "support/WorldFixture.h"

namespace testing_support {

// A stage run inside a real in-game scene with the packaged layout and configuration, the model in a fresh
// easy-mode state (nothing won yet), an empty in-memory store, a recording host bridge and tweens driven in
// real time as the application drives them. The warm-up is marked done; the tests that want it clear the flag.
class StageRunFixture : public GameSceneFixture {
protected:
    // Runs before the scene is built, so the stage run starts from this model state.
    virtual void prepareModel(kavro::GameModel& m) { (void)m; }
    virtual bool runsScript() const { return false; }

    kavro::GameScene* makeScene() override {
        for (const char* plist : {"common.plist", "ui.plist", "game_items.plist", "aircrafts_4.plist"}) {
            std::string error;
            EXPECT_TRUE(engine::SpriteFrameCache::getInstance().addSpriteFramesWithFile(plist, &error)) << error;
        }
        kavro::GameModel& m = model();
        m.reset();
        m.playMode = 1;
        m.loadGameData();
        m.config = packagedConfig();
        m.prerendered = true;
        m.scoreServerAddress = "";  // no report leaves the test
        m.screenSize = engine::Size(1080.f, 1920.f);
        prepareModel(m);
        return kavro::GameScene::create();  // the whole stage: the scene sets up its stage run when it enters
    }

    void SetUp() override {
        engine::KeyValueStore::getInstance().close();
        host.setLogging(false);
        engine::Device::setHostBridge(&host);
        kavro::KTween::getInstance()->removeAllTweens();
        GameSceneFixture::SetUp();
        tweenHook_ = engine::Director::getInstance()->addFrameHook([](float dt) {
            const float scale = engine::Director::getInstance()->getTimeScale();
            kavro::KTween::getInstance()->update(scale > 0.f ? dt / scale : dt);
        });
        run_ = scene()->getStageRun();
        ASSERT_NE(run_, nullptr);
        // The script stays out of the way (it would make its own plane and enemies): tests drive the stage run.
        if (!runsScript()) run_->tasks.clear();
    }

    void TearDown() override {
        // Loads started by a restart would land in the next test's frames.
        engine::TextureCache::getInstance().waitForWorker();
        engine::Director::getInstance()->removeFrameHook(tweenHook_);
        kavro::KTween::getInstance()->removeAllTweens();
        run_ = nullptr;
        GameSceneFixture::TearDown();
        kavro::KTween::getInstance()->removeAllTweens();
        engine::Device::setHostBridge(nullptr);
        engine::KeyValueStore::getInstance().close();
        model().reset();
    }

    static kavro::GameModel& model() { return *kavro::GameModel::getInstance(); }
    kavro::InGame* run() const { return run_; }

    // A node of the scene's UI by name (the first one found, depth first).
    engine::Node* ui(const std::string& name) const { return find(scene()->view, name); }
    static engine::Node* find(engine::Node* root, const std::string& name) {
        return root ? engine::ui::Helper::seekWidgetByName(root, name) : nullptr;
    }
    static std::string text(engine::Node* node) {
        auto* t = dynamic_cast<engine::ui::Text*>(node);
        return t ? t->getString() : "<not a text>";
    }
    static bool shown(const engine::Node* node) { return node && node->isVisible(); }

    // A finger taps the middle of the node, as a player would.
    static void tap(engine::Node* node, int id = 7) {
        ASSERT_NE(node, nullptr);
        const engine::Size s = node->getContentSize();
        const engine::Vec2 p = node->convertToWorldSpace({s.width * 0.5f, s.height * 0.5f});
        engine::EventDispatcher::getInstance().touchBegan(id, p);
        engine::EventDispatcher::getInstance().touchEnded(id, p);
    }

    // Frames at 60 per second for this many real seconds (slow motion makes them shorter in game time).
    void realSeconds(float seconds) { step(static_cast<int>(seconds * 60.f + 0.5f)); }

    // Frames until done() holds, letting worker threads and async loads run in between; false after ten
    // seconds of wall time.
    static bool stepUntil(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            frames(1);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return true;
    }

    int hostCalls(const std::string& method) const {
        int n = 0;
        for (const auto& c : host.calls()) n += c.method == method;
        return n;
    }

    static const nlohmann::json& packagedConfig() {
        static const nlohmann::json config = [] {
            std::string text;
            engine::FileUtils::getInstance().readFile(std::string(BRONTEL_TEST_CONFIG_JSON),
                                                      text, nullptr);
            return nlohmann::json::parse(text, nullptr, false);
        }();
        return config;
    }

    engine::DesktopHostBridge host;

private:
    kavro::InGame* run_ = nullptr;
    int tweenHook_ = -1;
};

}  // namespace testing_support
