// The scrolling map drawn for real (SDL_VIDEODRIVER=offscreen gives a GL context through Mesa): an
// in-game scene whose ground scrolls with clouds over it. Two frames a second apart are kept as PNGs in
// the build tree (screenshots/map_look_0.png, screenshots/map_look_1.png) for a look by eye.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/core/Director.h"
#include "engine/core/Ref.h"
#include "game/map/CloudSpawner.h"
#include "game/map/MapManager.h"
#include "game/world/GameLayers.h"
#include "game/world/GameObject.h"
#include "game/world/GameScene.h"
#include "support/OffscreenLook.h"

using engine::Vec2;
using testing_support::Shot;

namespace {

constexpr float kDt = 1.f / 60.f;
// Pure magenta shows wherever nothing is drawn.
const engine::Color4F kClear(1.f, 0.f, 1.f, 1.f);

class MapLook : public testing_support::OffscreenLook {
protected:
    void SetUp() override {
        if (!openLook({kClear, {"effect_5.plist", "common.plist", "ui.plist", "game_items.plist"}})) return;
        srand48(11);

        scene_ = kavro::GameScene::create();
        engine::Director::getInstance()->runWithScene(scene_);
        map_ = kavro::MapManager::create();
    }

    void TearDown() override {
        map_.reset();
        OffscreenLook::TearDown();
    }

    // One frame as the stage runs it: the map and the clouds advance, then the engine draws.
    void frame(float dt = kDt) {
        map_->update(dt);
        clouds_.update(dt, scene_);
        step(1, dt);
    }
    // The same frame drawn again with the cloud layers hidden.
    Shot withoutClouds() {
        kavro::GameLayers* air = scene_->getLayers(kavro::AIR_LAYERS);
        air->lowCloudLayer->setVisible(false);
        air->highCloudLayer->setVisible(false);
        step(1, 0.f);
        Shot s = read();
        air->lowCloudLayer->setVisible(true);
        air->highCloudLayer->setVisible(true);
        return s;
    }
    static bool clearColour(const uint8_t* p) { return Shot::near(p, kClear, 4); }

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
