// What the player sees of items: pickups (frame, icon, the auto badge) and the
// inventory group faded in, drawn by the desktop backend on the offscreen GL
// driver over a plain background. The frame is kept as a PNG in the build tree
// (screenshots/items.png) for a look by eye.
#include <gtest/gtest.h>

#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "engine/ui/Helper.h"
#include "engine/ui/LayoutLoader.h"
#include "game/items/Inventory.h"
#include "game/items/ItemObject.h"
#include "game/stage/ItemCatalogue.h"
#include "game/stage/KGameItemType.h"
#include "support/OffscreenLook.h"

using namespace kavro;
using testing_support::kLookWindowH;
using testing_support::kLookWindowW;

namespace {

const engine::Color4F kBackground(0.12f, 0.2f, 0.32f, 1.f);

class ItemsScreenshot : public testing_support::OffscreenLook {
protected:
    void SetUp() override {
        if (!openLook({kBackground, {"game_items.plist", "common.plist", "ui.plist"}})) return;
        scene_ = engine::Scene::create();
        engine::Director::getInstance()->runWithScene(scene_);
    }

    ItemObject* pickup(int32_t kind, bool autoUse, engine::Vec2 at) {
        ItemObject* o = ItemObject::create();
        o->initItem(kind, autoUse);
        o->setPosition(at);
        scene_->addChild(o);
        return o;
    }

    engine::Color4B at(engine::Vec2 design) const { return shot_.colorAt(design); }
    bool isBackground(engine::Vec2 design) const {
        return testing_support::Shot::near(shot_.at(design), kBackground, 3);
    }

    engine::Scene* scene_ = nullptr;
    testing_support::Shot shot_;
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

    step(12);
    shot_ = shoot("items.png");
    ASSERT_EQ(shot_.width, kLookWindowW);
    ASSERT_EQ(shot_.height, kLookWindowH);

    // The pickups: icon in the middle, the badge under the auto one only (frame 120 tall, badge 27 below it).
    for (float x : {270.f, 540.f, 810.f}) EXPECT_FALSE(isBackground({x, 1500.f})) << "pickup at " << x;
    EXPECT_FALSE(isBackground({270.f, 1500.f - 60.f - 13.f})) << "auto badge";
    EXPECT_TRUE(isBackground({540.f, 1500.f - 60.f - 13.f})) << "no badge on a stored pickup";
    EXPECT_TRUE(isBackground({405.f, 1500.f})) << "between pickups";

    // The open group: three slot buttons, the bubble above with the chosen item, nearly opaque.
    EXPECT_EQ(group->getOpacity(), 237);
    const engine::Vec2 slots[] = {{540.f - 230.f, 620.f}, {540.f, 410.f}, {540.f + 230.f, 620.f}};
    for (const engine::Vec2& s : slots) EXPECT_FALSE(isBackground(s)) << "slot at " << s.x << "," << s.y;
    EXPECT_FALSE(isBackground({540.f, 830.f})) << "bubble";
    // The chosen slot (the lower one) wears its yellow ring over the icon.
    const engine::Color4B ring = at({540.f + 74.f, 410.f});
    EXPECT_GT(ring.r, 180) << "ring";
    EXPECT_GT(ring.g, 140) << "ring";
    EXPECT_LT(ring.b, 110) << "ring";
    const engine::Color4B plainRing = at({540.f + 230.f + 74.f, 620.f});
    EXPECT_LT(plainRing.r, 180) << "no ring on an unchosen slot";
    EXPECT_TRUE(isBackground({100.f, 200.f})) << "far from the group";
}

}  // namespace
