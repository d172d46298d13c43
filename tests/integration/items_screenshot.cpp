// What the player sees of items: pickups (frame, icon, the auto badge) and the
// inventory group faded in, drawn by the desktop backend on the offscreen GL
// driver over a plain background. The frame is kept as a PNG in the build tree
// (screenshots/items.png) for a look by eye.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/backends/desktop/DesktopBackend.h"
#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "engine/input/EventDispatcher.h"
#include "engine/platform/KeyValueStore.h"
#include "engine/render/Image.h"
#include "engine/render/Renderer.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/ui/Helper.h"
#include "engine/ui/LayoutLoader.h"
#include "game/app/GameConfig.h"
#include "game/app/GameUtils.h"
#include "game/app/GlobalVals.h"
#include "game/items/Inventory.h"
#include "game/items/ItemObject.h"
#include "game/stage/ItemCatalogue.h"
#include "game/stage/KGameItemType.h"

using namespace kavro;

namespace {

constexpr int kW = 540, kH = 960;  // half the design size: one design unit is half a pixel
const engine::Color4F kBackground(0.12f, 0.2f, 0.32f, 1.f);
const char* const kAtlases[] = {"game_items.plist", "common.plist", "ui.plist"};

class ItemsScreenshot : public ::testing::Test {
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
        GameUtils::SCREEN_W = 1080.f;
        GameUtils::SCREEN_H = 1920.f;
        GlobalVals::sr = 1.f;
        GameUtils::init();
        GameConfig::init();
        engine::KeyValueStore::getInstance().close();
        for (const char* atlas : kAtlases) {
            ASSERT_TRUE(engine::SpriteFrameCache::getInstance().addSpriteFramesWithFile(atlas, &error)) << error;
        }
        scene_ = engine::Scene::create();
        d->runWithScene(scene_);
    }

    void TearDown() override {
        engine::Director* d = engine::Director::getInstance();
        d->reset();
        d->setRenderer(nullptr);
        d->setClearColor(engine::Color4F(0.f, 0.f, 0.f, 1.f));
        engine::EventDispatcher::getInstance().removeAllEventListeners();
        for (const char* atlas : kAtlases) engine::SpriteFrameCache::getInstance().removeSpriteFramesFromFile(atlas);
        engine::KeyValueStore::getInstance().close();
        GameUtils::clear();
        if (backend_) backend_->close();
    }

    ItemObject* pickup(int32_t kind, bool autoUse, engine::Vec2 at) {
        ItemObject* o = ItemObject::create();
        o->initItem(kind, autoUse);
        o->setPosition(at);
        scene_->addChild(o);
        return o;
    }

    void frames(int n) {
        for (int i = 0; i < n; ++i) engine::Director::getInstance()->mainLoop(1.f / 60.f);
        ASSERT_TRUE(backend_->renderer()->readPixels(pixels_, width_, height_));
    }

    engine::Color4B at(engine::Vec2 design) const {
        const int x = static_cast<int>(design.x * 0.5f);
        const int y = static_cast<int>((1920.f - design.y) * 0.5f);
        const uint8_t* p = &pixels_[(static_cast<size_t>(y) * width_ + x) * 4];
        return engine::Color4B(p[0], p[1], p[2], 255);
    }

    static bool isBackground(const engine::Color4B& c) {
        auto near = [](uint8_t v, float f) { return std::abs(static_cast<int>(v) - static_cast<int>(f * 255.f)) <= 3; };
        return near(c.r, kBackground.r) && near(c.g, kBackground.g) && near(c.b, kBackground.b);
    }

    void save(const std::string& name) {
        const char* dir = std::getenv("BRONTEL_BINARY_DIR");
        std::filesystem::path out = std::filesystem::path(dir ? dir : ".") / "screenshots";
        std::filesystem::create_directories(out);
        engine::Image image;
        image.assign(width_, height_, pixels_);
        std::string error;
        EXPECT_TRUE(image.savePng((out / name).string(), error)) << error;
    }

    std::unique_ptr<engine::DesktopBackend> backend_;
    engine::Scene* scene_ = nullptr;
    std::vector<uint8_t> pixels_;
    int width_ = 0, height_ = 0;
};

TEST_F(ItemsScreenshot, PickupsAndTheOpenInventory) {
    // Three pickups along the top: an auto one with its badge, two to be stored.
    pickup(KGameItemTypes::HP_ITEM_3, true, {270.f, 1500.f});
    pickup(KGameItemTypes::MISSILE_ITEM_1, false, {540.f, 1500.f});
    pickup(KGameItemTypes::MILITARY_CALL_1, false, {810.f, 1500.f});

    // The inventory group from the in-game layout, where the plane would be.
    engine::Node* tree = engine::ui::LayoutLoader::load("GameScene.csb");
    ASSERT_NE(tree, nullptr);
    engine::Node* group = engine::ui::Helper::seekWidgetByName(tree, "itemSlotCon");
    ASSERT_NE(group, nullptr);
    group->retain();
    group->removeFromParent();
    scene_->addChild(group);
    group->release();
    group->setPosition(540.f, 600.f);
    Inventory* inventory = Inventory::create();
    scene_->addChild(inventory);
    inventory->initInventoryCon(group);
    inventory->addToSlot(ItemCatalogue::createGameItem(KGameItemTypes::BULLET_ITEM_2));
    inventory->addToSlot(ItemCatalogue::createGameItem(KGameItemTypes::MISSILE_ITEM_1));
    inventory->addToSlot(ItemCatalogue::createGameItem(KGameItemTypes::MILITARY_CALL_2));
    inventory->setActiveSlot(inventory->getSlots()[1]);
    inventory->fadeIn();

    frames(12);
    save("items.png");
    ASSERT_EQ(width_, kW);
    ASSERT_EQ(height_, kH);

    // The pickups: icon in the middle, the badge under the auto one only (frame 120 tall, badge 27 below it).
    for (float x : {270.f, 540.f, 810.f}) EXPECT_FALSE(isBackground(at({x, 1500.f}))) << "pickup at " << x;
    EXPECT_FALSE(isBackground(at({270.f, 1500.f - 60.f - 13.f}))) << "auto badge";
    EXPECT_TRUE(isBackground(at({540.f, 1500.f - 60.f - 13.f}))) << "no badge on a stored pickup";
    EXPECT_TRUE(isBackground(at({405.f, 1500.f}))) << "between pickups";

    // The open group: three slot buttons, the bubble above with the chosen item, nearly opaque.
    EXPECT_EQ(group->getOpacity(), 237);
    const engine::Vec2 slots[] = {{540.f - 230.f, 620.f}, {540.f, 410.f}, {540.f + 230.f, 620.f}};
    for (const engine::Vec2& s : slots) EXPECT_FALSE(isBackground(at(s))) << "slot at " << s.x << "," << s.y;
    EXPECT_FALSE(isBackground(at({540.f, 830.f}))) << "bubble";
    // The chosen slot (the lower one) wears its yellow ring over the icon.
    const engine::Color4B ring = at({540.f + 74.f, 410.f});
    EXPECT_GT(ring.r, 180) << "ring";
    EXPECT_GT(ring.g, 140) << "ring";
    EXPECT_LT(ring.b, 110) << "ring";
    const engine::Color4B plainRing = at({540.f + 230.f + 74.f, 620.f});
    EXPECT_LT(plainRing.r, 180) << "no ring on an unchosen slot";
    EXPECT_TRUE(isBackground(at({100.f, 200.f}))) << "far from the group";
}

}  // namespace
