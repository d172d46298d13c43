// Boss formations drawn for real (SDL_VIDEODRIVER=offscreen gives a GL context through Mesa): a packaged
// stage played from its script until its boss formation has come in over the map, with the player's plane
// kept alive. The frames are written to <build>/boss_look_<stage>.png for a look by eye.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/backends/desktop/DesktopBackend.h"
#include "engine/core/Director.h"
#include "engine/input/EventDispatcher.h"
#include "engine/platform/KeyValueStore.h"
#include "engine/render/Image.h"
#include "engine/render/Renderer.h"
#include "engine/render/SpriteFrameCache.h"
#include "game/app/GameConfig.h"
#include "game/app/GameUtils.h"
#include "game/app/GlobalVals.h"
#include "game/app/KTimerManager.h"
#include "game/combat/Character.h"
#include "game/model/GameModel.h"
#include "game/model/IntVal.h"
#include "game/stage/InGame.h"
#include "game/stage/InGameObjectType.h"
#include "game/world/GameObject.h"
#include "game/world/GameObjectPool.h"
#include "game/world/GameScene.h"

namespace {

constexpr int kW = 540, kH = 960;  // half the design size
constexpr float kDt = 1.f / 60.f;
const char* const kAtlases[] = {"aircrafts_1.plist", "aircrafts_2.plist", "aircrafts_3.plist", "aircrafts_4.plist",
                                "aircrafts_5.plist", "aircrafts_6.plist", "aircrafts_7.plist", "aircrafts_8.plist",
                                "aircrafts_9.plist", "base_effect.plist", "bullet.plist",      "bullet_impact.plist",
                                "common.plist",      "effect_1.plist",    "effect_2.plist",    "effect_3.plist",
                                "effect_4.plist",    "effect_5.plist",    "game_items.plist",  "military_1.plist",
                                "ui.plist"};

class BossLook : public ::testing::TestWithParam<int> {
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
        engine::Size frame = backend_->frameSizePixels();
        d->getView()->setFrameSize(frame.width, frame.height);
        d->getView()->setDesignResolutionSize(1080.f, 1920.f, engine::ResolutionPolicy::SHOW_ALL);
        d->setRenderer(backend_->renderer());
        kavro::GameUtils::SCREEN_W = 1080.f;
        kavro::GameUtils::SCREEN_H = 1920.f;
        GlobalVals::sr = 1.f;
        GlobalVals::isDebug = false;
        GlobalVals::drawPath = false;
        kavro::GameUtils::init();
        kavro::GameConfig::init();
        engine::KeyValueStore::getInstance().close();
        for (const char* atlas : kAtlases)
            ASSERT_TRUE(engine::SpriteFrameCache::getInstance().addSpriteFramesWithFile(atlas, &error)) << error;
        srand48(5);

        kavro::GameModel* m = kavro::GameModel::getInstance();
        m->loadMapData();
        ASSERT_EQ(m->getConfigState(), kavro::GameModel::ConfigState::OK) << m->getConfigMessage();
        m->currentStage = GetParam();
        m->playMode = 2;
        m->isBossReplay = false;
        m->normalScores.assign(kavro::GameModel::STAGE_COUNT, kavro::IntVal());
        scene_ = kavro::GameScene::create();
        d->runWithScene(scene_);
    }

    void TearDown() override {
        engine::Director* d = engine::Director::getInstance();
        scene_ = nullptr;
        d->reset();
        d->setRenderer(nullptr);
        engine::EventDispatcher::getInstance().removeAllEventListeners();
        for (const char* atlas : kAtlases) engine::SpriteFrameCache::getInstance().removeSpriteFramesFromFile(atlas);
        kavro::GameObjectPool::getInstance()->clear();
        kcom::KTimerManager::getInstance()->clearAll();
        kavro::GameUtils::clear();
        if (backend_) backend_->close();
    }

    void frame() {
        engine::Director::getInstance()->mainLoop(kDt);
        if (kavro::Character* plane = scene_->character)
            if (plane->maxHp < 1e6f) plane->setTotalHp(1e7f);
    }

    std::string shoot(const std::string& name) {
        std::vector<uint8_t> pixels;
        int w = 0, h = 0;
        EXPECT_TRUE(backend_->renderer()->readPixels(pixels, w, h));
        engine::Image img;
        img.assign(w, h, pixels);
        const char* dir = std::getenv("BRONTEL_BINARY_DIR");
        const std::string path = std::string(dir ? dir : ".") + "/" + name;
        std::string error;
        EXPECT_TRUE(img.savePng(path, error)) << error;
        RecordProperty(name, path);
        return path;
    }

    std::unique_ptr<engine::DesktopBackend> backend_;
    kavro::GameScene* scene_ = nullptr;
};

TEST_P(BossLook, FormationComesInOverTheStage) {
    kavro::InGame* run = nullptr;
    int frames = 0;
    for (; frames < 60 * 30; ++frames) {
        frame();
        run = scene_->getStageRun();
        if (run && run->isBossFight) break;
    }
    ASSERT_TRUE(run && run->isBossFight) << "no boss fight";
    // Long enough for the helicopters' glide and the planes' way down into the screen.
    for (int i = 0; i < 150; ++i) frame();

    namespace T = kavro::InGameObjectTypes;
    int onScreen = 0;
    for (kavro::GameObject* o : scene_->objects) {
        const int32_t k = o->inGameType;
        if (o->active && o->isOnScreen() && (k == T::JET || k == T::HELI_1 || k == T::HELI_2 || k == T::BOOMER))
            ++onScreen;
    }
    EXPECT_GT(onScreen, 0) << "no boss on screen";
    shoot("boss_look_" + std::to_string(GetParam()) + ".png");
}

INSTANTIATE_TEST_SUITE_P(Stages, BossLook, testing::Values(3, 6, 9),
                         [](const testing::TestParamInfo<int>& info) { return "Stage" + std::to_string(info.param); });

}  // namespace
