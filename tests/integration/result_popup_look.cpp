// The end of a stage as the player sees it, drawn by the desktop backend on the offscreen GL driver: the win
// popup once its three stars have landed and its score has counted up, and the lose popup of a stage whose boss
// was never reached. The frames are kept as PNGs in the build tree (screenshots/result_*.png) for a look by eye.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/backends/desktop/DesktopBackend.h"
#include "engine/core/Director.h"
#include "engine/input/EventDispatcher.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/KeyValueStore.h"
#include "engine/render/Image.h"
#include "engine/render/Label.h"
#include "engine/render/Renderer.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/render/TextureCache.h"
#include "engine/ui/Button.h"
#include "engine/ui/Helper.h"
#include "engine/ui/Text.h"
#include "game/app/GameConfig.h"
#include "game/app/GameUtils.h"
#include "game/app/GlobalVals.h"
#include "game/app/KTimerManager.h"
#include "game/app/KTween.h"
#include "game/model/GameModel.h"
#include "game/stage/InGame.h"
#include "game/world/GameObjectPool.h"
#include "game/world/GameScene.h"

using engine::Vec2;

namespace {

constexpr int kW = 540, kH = 960;  // half the design size: one design unit is half a pixel
constexpr float kDt = 1.f / 60.f;
const engine::Color4F kBackground(0.1f, 0.3f, 0.45f, 1.f);
const char* const kAtlases[] = {"common.plist", "ui.plist", "game_items.plist"};

struct Shot {
    std::vector<uint8_t> pixels;
    int width = 0, height = 0;

    // Colour channels at a design point (y up).
    const uint8_t* at(Vec2 p) const {
        const int x = std::clamp(static_cast<int>(p.x * width / 1080.f), 0, width - 1);
        const int row = std::clamp(height - 1 - static_cast<int>(p.y * height / 1920.f), 0, height - 1);
        return &pixels[(static_cast<size_t>(row) * width + x) * 4];
    }
    // Pixels of a design square around p that are gold (a landed star).
    int goldAround(Vec2 p, float half) const {
        int n = 0;
        for (float y = p.y - half; y < p.y + half; y += 2.f)
            for (float x = p.x - half; x < p.x + half; x += 2.f) {
                const uint8_t* c = at({x, y});
                if (c[0] > 200 && c[1] > 140 && c[2] < 120) ++n;
            }
        return n;
    }
    bool isBackground(Vec2 p) const {
        const uint8_t* c = at(p);
        return std::abs(c[0] - kBackground.r * 255.f) + std::abs(c[1] - kBackground.g * 255.f) +
                   std::abs(c[2] - kBackground.b * 255.f) <
               30.f;
    }
};

std::string packagedConfigText() {
    std::string text;
    engine::FileUtils::getInstance().readFile(std::string(BRONTEL_TEST_SOURCE_DIR) + "/assets/data/config.json", text,
                                              nullptr);
    return text;
}

class ResultPopupLook : public ::testing::Test {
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
        d->setClearColor(kBackground);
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
        kavro::KTween::getInstance()->removeAllTweens();
        tweenHook_ = d->addFrameHook([](float dt) {
            const float scale = engine::Director::getInstance()->getTimeScale();
            kavro::KTween::getInstance()->update(scale > 0.f ? dt / scale : dt);
        });
        srand48(5);

        kavro::GameModel* m = kavro::GameModel::getInstance();
        m->reset();
        m->playMode = 1;
        m->loadGameData();
        m->config = nlohmann::json::parse(packagedConfigText(), nullptr, false);
        m->prerendered = true;
        m->scoreServerAddress = "";
        m->screenSize = engine::Size(1080.f, 1920.f);
    }

    void TearDown() override {
        engine::Director* d = engine::Director::getInstance();
        engine::TextureCache::getInstance().waitForWorker();
        if (tweenHook_ >= 0) d->removeFrameHook(tweenHook_);
        kavro::KTween::getInstance()->removeAllTweens();
        scene_ = nullptr;
        d->reset();
        d->setRenderer(nullptr);
        d->setClearColor(engine::Color4F(0.f, 0.f, 0.f, 1.f));
        engine::EventDispatcher::getInstance().removeAllEventListeners();
        for (const char* atlas : kAtlases) engine::SpriteFrameCache::getInstance().removeSpriteFramesFromFile(atlas);
        kavro::GameObjectPool::getInstance()->clear();
        kcom::KTimerManager::getInstance()->clearAll();
        engine::KeyValueStore::getInstance().close();
        kavro::GameModel::getInstance()->reset();
        kavro::GameUtils::clear();
        if (backend_) backend_->close();
    }

    // The in-game scene on stage `stage`, with its script left out so only the popup is on screen.
    kavro::InGame* startStage(int stage) {
        kavro::GameModel::getInstance()->currentStage = stage;
        scene_ = kavro::GameScene::create();
        engine::Director::getInstance()->runWithScene(scene_);
        kavro::InGame* run = scene_->getStageRun();
        run->tasks.clear();
        return run;
    }

    Shot shoot(float seconds, const std::string& name) {
        const int frames = static_cast<int>(seconds * 60.f + 0.5f);
        for (int i = 0; i < frames; ++i) engine::Director::getInstance()->mainLoop(kDt);
        Shot s;
        EXPECT_TRUE(backend_->renderer()->readPixels(s.pixels, s.width, s.height));
        const char* dir = std::getenv("BRONTEL_BINARY_DIR");
        const std::filesystem::path out = std::filesystem::path(dir ? dir : ".") / "screenshots";
        std::filesystem::create_directories(out);
        engine::Image image;
        image.assign(s.width, s.height, s.pixels);
        std::string error;
        EXPECT_TRUE(image.savePng((out / name).string(), error)) << error;
        return s;
    }

    // The popup lies on the screen, and every visible text and button of `page` fits inside its frame.
    static void expectOnScreenAndInside(engine::Node* popup, engine::Node* page) {
        const engine::Rect box = popup->getBoundingBox();
        EXPECT_GE(box.getMinY(), 0.f);
        EXPECT_LE(box.getMaxY(), 1920.f);
        EXPECT_GE(box.getMinX(), 0.f);
        EXPECT_LE(box.getMaxX(), 1080.f);
        std::function<void(engine::Node*)> walk = [&](engine::Node* n) {
            if (!n->isVisible()) return;
            const bool text = dynamic_cast<engine::ui::Text*>(n) != nullptr;
            if (text || dynamic_cast<engine::ui::Button*>(n)) {
                const engine::Size size = n->getContentSize();
                const Vec2 low = n->convertToWorldSpace({0.f, 0.f});
                const Vec2 high = n->convertToWorldSpace({size.width, size.height});
                EXPECT_GE(low.x, box.getMinX()) << n->getName();
                EXPECT_LE(high.x, box.getMaxX()) << n->getName();
                EXPECT_GE(low.y, box.getMinY()) << n->getName();
                EXPECT_LE(high.y, box.getMaxY()) << n->getName();
                if (!text) return;  // a button's title is its own business
            }
            for (engine::Node* child : n->getChildren()) walk(child);
        };
        walk(page);
    }

    std::unique_ptr<engine::DesktopBackend> backend_;
    kavro::GameScene* scene_ = nullptr;
    int tweenHook_ = -1;
};

TEST_F(ResultPopupLook, WinWithThreeStars) {
    kavro::InGame* run = startStage(0);
    kavro::GameModel::getInstance()->score = 5000;
    run->hudClock = [] { return 45.678f; };
    run->showWinPopup();
    // Drop-in 0.5 s, stars 0.3 s apart with their bursts, the count-up from 1.5 s to 2.5 s, the bounce.
    const Shot shot = shoot(4.f, "result_win.png");

    engine::Node* popup = run->resultPopup;
    engine::Node* win = engine::ui::Helper::seekWidgetByName(popup, "win");
    engine::Node* starCon = engine::ui::Helper::seekWidgetByName(win, "starCon");
    for (int i = 0; i < 3; ++i) {
        engine::Node* place = starCon->getChildByName("star" + std::to_string(i));
        ASSERT_NE(place, nullptr);
        const Vec2 centre = starCon->convertToWorldSpace(place->getPosition());
        EXPECT_GT(shot.goldAround(centre, 30.f), 40) << "star " << i;
    }
    auto* finalTf = engine::ui::Helper::seekWidgetByName<engine::ui::Text>(win, "finalScoreTf");
    ASSERT_NE(finalTf, nullptr);
    EXPECT_EQ(finalTf->getString(), "5 543");
    EXPECT_FLOAT_EQ(scene_->getPositionY(), 0.f);  // the bounce has settled
    expectOnScreenAndInside(popup, win);
    // Centre of the popup is covered by its panel.
    EXPECT_FALSE(shot.isBackground({540.f, 960.f}));
}

TEST_F(ResultPopupLook, LoseBeforeTheBossWasEverReached) {
    kavro::InGame* run = startStage(2);
    run->showLosePopup();
    const Shot shot = shoot(1.2f, "result_lose.png");

    engine::Node* popup = run->resultPopup;
    EXPECT_FLOAT_EQ(popup->getPositionY(), 960.f);
    // The buttons sit in the short popup; the loss page's texts come from the layout file.
    for (const char* name : {"bossReplayBtn", "replayBtn", "rankBtn", "nextBtn"})
        expectOnScreenAndInside(popup, engine::ui::Helper::seekWidgetByName(popup, name));
    EXPECT_FALSE(shot.isBackground({540.f, 960.f}));
    // Below the short popup the stage shows through.
    EXPECT_TRUE(shot.isBackground({540.f, 960.f - 300.f}));
}

}  // namespace
