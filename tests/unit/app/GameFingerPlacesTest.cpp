// The desktop's keyboard and gamepad finger in this game: where it goes down to steer, against a scene with the
// plane and its item slots bound to the in-game layout.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/GameFingerPlaces.h"
#include "engine/backends/desktop/VirtualFinger.h"
#include "engine/core/Director.h"
#include "engine/ui/Helper.h"
#include "game/app/GlobalVals.h"
#include "game/app/KTween.h"
#include "game/combat/Character.h"
#include "game/items/GameItem.h"
#include "game/items/Inventory.h"
#include "game/world/GameScene.h"
#include "support/CountingItem.h"
#include "support/WorldFixture.h"

namespace {

using engine::Vec2;
using engine::VirtualFinger;
using kavro::Character;

constexpr float W = 1080.f;
constexpr float H = 1920.f;

using testing_support::CountingItem;

class GameFingerPlacesTest : public testing_support::GameSceneFixture {
protected:
    kavro::GameScene* makeScene() override {
        addSheets({"common.plist", "ui.plist", "game_items.plist", "aircrafts_4.plist", "base_effect.plist"});
        return GameSceneFixture::makeScene();
    }

    void SetUp() override {
        GameSceneFixture::SetUp();
        kavro::KTween::getInstance()->removeAllTweens();
        inv_ = scene()->inventory;
        if (!inv_) {
            inv_ = kavro::Inventory::create();
            scene()->addChild(inv_);
            engine::Node* group =
                scene()->view ? engine::ui::Helper::seekWidgetByName(scene()->view, "itemSlotCon") : nullptr;
            if (group) inv_->initInventoryCon(group);
        }
        plane_ = static_cast<Character*>(
            scene()->createGameObj("character", kavro::OBJ_CHARACTER, airLayer(), kavro::AIR_LAYERS));
        plane_->setInventory(inv_);
        plane_->setTotalHp(100.f);
        kcom::KRect hit(0.15f, 0.1f, 0.7f, 0.5f);
        plane_->initTexture("aircrafts/F35/frame_", 29, 210.f * GlobalVals::sr, hit, ".png");
        scene()->character = plane_;
        finger_.setPlaces(&places_);
    }
    void TearDown() override {
        finger_.cancel();
        kavro::KTween::getInstance()->removeAllTweens();
        GameSceneFixture::TearDown();
    }

    // A frame as the desktop runs it: the finger first, then the game.
    void frame() {
        finger_.step(1.f / 60.f, engine::Rect(0.f, 0.f, W, H));
        step(1);
    }
    static float timeScale() { return engine::Director::getInstance()->getTimeScale(); }

    kavro::Inventory* inv_ = nullptr;
    Character* plane_ = nullptr;
    kavro::GameFingerPlaces places_;
    VirtualFinger finger_;
};

TEST_F(GameFingerPlacesTest, SteeringAfterALiftSteersWhicheverSlotsHoldItems) {
    ASSERT_EQ(inv_->getSlots().size(), 3u) << "the scene layout has no item slots";
    struct Case {
        const char* name;
        std::vector<size_t> holding;
        float x;  // where the plane flies when the finger lifts
        uint8_t key;
    };
    const float left = plane_->minX, middle = 0.5f * W, right = plane_->maxX;
    // clang-format off
    const Case cases[] = {
        {"empty slots",                  {},        middle, VirtualFinger::LEFT},
        // The lower slot (slot 1) lies where the finger rests, a plane's height below the plane.
        {"the lower slot holds one",     {1},       middle, VirtualFinger::LEFT},
        {"the lower slot, at the left",  {1},       left,   VirtualFinger::RIGHT},
        {"the lower slot, at the right", {1},       right,  VirtualFinger::LEFT},
        {"every slot holds one",         {0, 1, 2}, middle, VirtualFinger::RIGHT},
        {"every slot, at the left",      {0, 1, 2}, left,   VirtualFinger::RIGHT},
        {"every slot, at the right",     {0, 1, 2}, right,  VirtualFinger::LEFT},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<CountingItem*> items;
        for (size_t i : c.holding) {
            items.push_back(CountingItem::create());
            inv_->getSlots()[i]->assignItem(items.back());
        }
        plane_->setPosition(Vec2(c.x, plane_->minY));
        plane_->targetPos = plane_->getPosition();
        plane_->slowMotionCount = 0;
        frame();
        finger_.toggleLift();  // down at the rest point
        frame();
        finger_.toggleLift();  // and off: slow motion, the slots fade in
        for (int i = 0; i < 10; ++i) frame();
        ASSERT_TRUE(inv_->getContainer()->isVisible());
        ASSERT_FLOAT_EQ(timeScale(), 0.2f);

        Vec2 rest;
        ASSERT_TRUE(places_.restPoint(rest));
        EXPECT_FLOAT_EQ(rest.x, plane_->getPositionX()) << "the plane would jump to the finger";
        finger_.setKeys(c.key);
        frame();  // the finger goes down
        EXPECT_TRUE(plane_->fingerDown) << "a slot took the finger at " << rest.x << "," << rest.y;
        EXPECT_FLOAT_EQ(timeScale(), 1.f);
        for (int i = 0; i < 20; ++i) frame();
        finger_.setKeys(0);
        const float moved = plane_->getPositionX() - c.x;
        EXPECT_GT(c.key == VirtualFinger::LEFT ? -moved : moved, 50.f) << "the plane did not steer";
        finger_.toggleLift();
        frame();
        EXPECT_EQ(inv_->getActiveSlot(), nullptr) << "a slot was chosen";
        for (const CountingItem* item : items) EXPECT_EQ(item->uses, 0);
        inv_->useActiveSlot();  // so that a slot chosen here is not carried into the next case
        for (kavro::InventorySlot* slot : inv_->getSlots())
            if (slot->getItem()) slot->useItem();
    }
}

}  // namespace
