// The scrolling map drawn for real (SDL_VIDEODRIVER=offscreen gives a GL context through Mesa): an
// in-game scene whose ground scrolls with clouds over it. Two frames a second apart are kept as PNGs in
// the build tree (map_look_0.png, map_look_1.png) for a look by eye.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/backends/desktop/DesktopBackend.h"
#include "engine/core/Director.h"
#include "engine/core/Ref.h"
#include "engine/input/EventDispatcher.h"
#include "engine/platform/KeyValueStore.h"
#include "engine/render/Image.h"
#include "engine/render/Renderer.h"
#include "engine/render/SpriteFrameCache.h"
#include "game/app/GameConfig.h"
#include "game/app/GameUtils.h"
#include "game/app/GlobalVals.h"
#include "game/app/KTimerManager.h"
#include "game/map/CloudSpawner.h"
#include "game/map/MapManager.h"
#include "game/world/GameLayers.h"
#include "game/world/GameObject.h"
#include "game/world/GameObjectPool.h"
#include "game/world/GameScene.h"

using engine::Vec2;

namespace {

constexpr int kW = 540, kH = 960;  // half the design size: one design unit is half a pixel
constexpr float kDt = 1.f / 60.f;
const char* const kAtlases[] = {"effect_5.plist", "common.plist", "ui.plist", "game_items.plist"};

struct Shot {
    std::vector<uint8_t> pixels;
    int width = 0, height = 0;

    // Colour channels at a design point (y up).
    const uint8_t* at(Vec2 p) const {
        int x = std::clamp(static_cast<int>(p.x * width / 1080.f), 0, width - 1);
        int row = std::clamp(height - 1 - static_cast<int>(p.y * height / 1920.f), 0, height - 1);
        return &pixels[(static_cast<size_t>(row) * width + x) * 4];
    }
    // Sum of channel differences between two points of two shots.
    static int diff(const uint8_t* a, const uint8_t* b) {
        return std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]);
    }
};

class MapLook : public ::testing::Test {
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
        // Pure magenta shows wherever nothing is drawn.
        d->setClearColor(engine::Color4F(1.f, 0.f, 1.f, 1.f));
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
        srand48(11);

        scene_ = kavro::GameScene::create();
        d->runWithScene(scene_);
        map_ = kavro::MapManager::create();
    }

    void TearDown() override {
        engine::Director* d = engine::Director::getInstance();
        map_.reset();
        scene_ = nullptr;
        d->reset();
        d->setRenderer(nullptr);
        d->setClearColor(engine::Color4F(0.f, 0.f, 0.f, 1.f));
        engine::EventDispatcher::getInstance().removeAllEventListeners();
        for (const char* atlas : kAtlases) engine::SpriteFrameCache::getInstance().removeSpriteFramesFromFile(atlas);
        kavro::GameObjectPool::getInstance()->clear();
        kcom::KTimerManager::getInstance()->clearAll();
        kavro::GameUtils::clear();
        if (backend_) backend_->close();
    }

    // One frame as the stage runs it: the map and the clouds advance, then the engine draws.
    void frame(float dt = kDt) {
        map_->update(dt);
        clouds_.update(dt, scene_);
        engine::Director::getInstance()->mainLoop(dt);
    }
    Shot shoot(const std::string& name) {
        Shot s;
        EXPECT_TRUE(backend_->renderer()->readPixels(s.pixels, s.width, s.height));
        engine::Image img;
        img.assign(s.width, s.height, s.pixels);
        const char* dir = std::getenv("BRONTEL_BINARY_DIR");
        const std::string path = std::string(dir ? dir : ".") + "/" + name;
        std::string error;
        EXPECT_TRUE(img.savePng(path, error)) << error;
        RecordProperty(name, path);
        return s;
    }
    // The same frame drawn again with the cloud layers hidden.
    Shot withoutClouds() {
        kavro::GameLayers* air = scene_->getLayers(kavro::AIR_LAYERS);
        air->lowCloudLayer->setVisible(false);
        air->highCloudLayer->setVisible(false);
        engine::Director::getInstance()->mainLoop(0.f);
        Shot s;
        EXPECT_TRUE(backend_->renderer()->readPixels(s.pixels, s.width, s.height));
        air->lowCloudLayer->setVisible(true);
        air->highCloudLayer->setVisible(true);
        return s;
    }
    static bool clearColour(const uint8_t* p) { return p[0] > 250 && p[1] < 5 && p[2] > 250; }

    std::unique_ptr<engine::DesktopBackend> backend_;
    kavro::GameScene* scene_ = nullptr;
    engine::RefPtr<kavro::MapManager> map_;
    kavro::CloudSpawner clouds_;
};

TEST_F(MapLook, GroundScrollsSeamlesslyUnderTheClouds) {
    kavro::KMapInfo info;
    info.tileInfo.name = "map/map_1/tiles/frame_";
    info.tileInfo.tileHeight = kavro::MapManager::STAGE_TILE_HEIGHT;
    info.tileCount = 10;
    info.duration = 3.f * 60.f;  // 96 units a second
    kavro::GameLayers* layers = scene_->getLayers(kavro::MAP_LAYERS);
    ASSERT_TRUE(map_->initMapInfo(info, layers));

    // Run until a tile boundary is on screen and a cloud has come down into view.
    auto cloudInView = [this] {
        for (kavro::GameObject* o : scene_->objects)
            if (o->getName().rfind("cloud_", 0) == 0 && o->inScene && o->getPositionY() < 1500.f) return true;
        return false;
    };
    int frames = 0;
    while ((!cloudInView() || layers->getPositionY() > -300.f) && frames < 60 * 60) {
        frame();
        ++frames;
    }
    ASSERT_TRUE(cloudInView()) << "no cloud came into view";

    const float y0 = layers->getPositionY();
    const Shot a = shoot("map_look_0.png");
    const Shot bareA = withoutClouds();
    for (int i = 0; i < 60; ++i) frame();
    const float y1 = layers->getPositionY();
    const Shot b = shoot("map_look_1.png");
    const Shot bareB = withoutClouds();
    EXPECT_NEAR(y0 - y1, 96.f, 0.5f);

    // The ground covers the screen: no clear colour anywhere, tile boundaries included.
    for (const Shot* s : {&a, &b, &bareA, &bareB}) {
        int holes = 0;
        for (size_t i = 0; i < s->pixels.size(); i += 4) holes += clearColour(&s->pixels[i]) ? 1 : 0;
        EXPECT_EQ(holes, 0);
    }
    // Across the boundary of rows 0 and 1 the picture runs on: the step between the two pixel rows on
    // either side is no larger than between neighbouring rows inside a tile.
    const float seam = 2048.f + y1;
    ASSERT_GT(seam, 40.f);
    ASSERT_LT(seam, 1880.f);
    auto rowStep = [&bareB](float y) {
        long sum = 0;
        for (float x = 4.f; x < 1076.f; x += 2.f) sum += Shot::diff(bareB.at({x, y - 1.f}), bareB.at({x, y + 1.f}));
        return sum;
    };
    long inside = 0;
    for (float dy : {-30.f, -20.f, 20.f, 30.f}) inside = std::max(inside, rowStep(seam + dy));
    EXPECT_LE(rowStep(seam), 2 * inside) << "visible seam at design height " << seam;

    // A second later the ground has moved down by the scroll: shot b is shot a shifted.
    long moved = 0, still = 0;
    for (float y = 200.f; y < 1700.f; y += 8.f)
        for (float x = 8.f; x < 1072.f; x += 8.f) {
            moved += Shot::diff(bareA.at({x, y}), bareB.at({x, y - (y0 - y1)}));
            still += Shot::diff(bareA.at({x, y}), bareB.at({x, y}));
        }
    EXPECT_LT(moved * 4, still) << "the ground did not move with the map";

    // Clouds are drawn over the ground: hiding them changes the picture at their centres and nowhere far
    // from them.
    struct Disc {
        Vec2 centre;
        float radius;
    };
    std::vector<Disc> discs;
    for (kavro::GameObject* o : scene_->objects)
        if (o->getName().rfind("cloud_", 0) == 0 && o->inScene) {
            const Vec2 p = o->getParent()->convertToWorldSpace(o->getPosition());
            const engine::Size size = o->getContentSize();
            discs.push_back({p, 0.6f * std::max(size.width, size.height) * o->getScale()});
        }
    int covered = 0;
    for (const Disc& d : discs)
        if (d.centre.y > 0.f && d.centre.y < 1920.f && d.centre.x > 0.f && d.centre.x < 1080.f)
            covered += Shot::diff(b.at(d.centre), bareB.at(d.centre)) > 30 ? 1 : 0;
    EXPECT_GT(covered, 0) << "no cloud drawn over the ground";
    int changedFarAway = 0, farAway = 0;
    for (float y = 10.f; y < 1920.f; y += 20.f)
        for (float x = 10.f; x < 1080.f; x += 20.f) {
            const Vec2 p(x, y);
            bool near = false;
            for (const Disc& d : discs) near = near || (p - d.centre).length() < d.radius;
            if (near) continue;
            ++farAway;
            changedFarAway += Shot::diff(b.at(p), bareB.at(p)) > 6 ? 1 : 0;
        }
    EXPECT_GT(farAway, 0);
    EXPECT_EQ(changedFarAway, 0);
}

}  // namespace
