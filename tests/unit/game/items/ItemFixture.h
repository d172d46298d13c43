#pragma once

#include <gtest/gtest.h>

#include <string>

#include "engine/platform/KeyValueStore.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/ui/Helper.h"
#include "game/app/GameConfig.h"
#include "game/app/GlobalVals.h"
#include "game/combat/Character.h"
#include "game/items/GameItem.h"
#include "game/items/Inventory.h"
#include "game/model/GameModel.h"
#include "game/world/GameObject.h"
#include "game/world/GameScene.h"
#include "support/WorldFixture.h"

namespace items_test {

// Records its uses; kind picks the slot as a real item's would.
class CountingItem : public kavro::GameItem {
public:
    static CountingItem* make(int32_t kind, const char* icon = "items/item_missile_1.png") {
        auto* it = new CountingItem();
        it->init();
        it->autorelease();
        kavro::KItemData* d = kavro::KItemData::create();
        d->type = kind;
        d->icon = icon;
        it->initData(d);
        return it;
    }
    void perform() override { ++uses; }
    int uses = 0;

protected:
    CountingItem() = default;
};

// A running in-game scene with the item and UI atlases, the layout's item group bound to the scene's
// inventory, an empty in-memory store, hard mode, and the player's plane from the factory with a
// 100 x 100 hit rectangle, holding still at (540, 400).
class ItemFixture : public testing_support::GameSceneFixture {
protected:
    static constexpr const char* ATLASES[] = {"game_items.plist", "common.plist", "ui.plist"};

    void SetUp() override {
        savedSr_ = GlobalVals::sr;
        GlobalVals::sr = 1.f;
        engine::KeyValueStore::getInstance().close();
        // Before the scene: its layout takes its button and bubble sizes from these frames.
        for (const char* atlas : ATLASES) {
            std::string error;
            ASSERT_TRUE(engine::SpriteFrameCache::getInstance().addSpriteFramesWithFile(atlas, &error)) << error;
        }
        GameSceneFixture::SetUp();
        kavro::GameConfig::init();
        kavro::GameModel::getInstance()->playMode = 2;

        kavro::GameScene* s = scene();
        if (!s->inventory) {
            inventoryHolder_ = kavro::Inventory::create();
            s->addChild(inventoryHolder_);
            s->inventory = inventoryHolder_;
        }
        inventory = s->inventory;
        if (!inventory->getContainer()) {
            ASSERT_NE(s->view, nullptr) << "GameScene.csb did not load";
            inventory->initInventoryCon(engine::ui::Helper::seekWidgetByName(s->view, "itemSlotCon"));
        }
        ASSERT_NE(inventory->getContainer(), nullptr);

        plane = static_cast<kavro::Character*>(
            spawn(kavro::OBJ_CHARACTER, {540.f, 400.f}, kavro::GameObject::TEAM_PLAYER, 1000.f));
        ASSERT_EQ(s->character, plane);
        plane->setRect(-50.f, -50.f, 100.f, 100.f);
        plane->pointCollider = 0;
        plane->targetPos = plane->getPosition();
        plane->setInventory(inventory);
    }

    void TearDown() override {
        if (scene()) scene()->character = nullptr;
        GameSceneFixture::TearDown();
        for (const char* atlas : ATLASES) engine::SpriteFrameCache::getInstance().removeSpriteFramesFromFile(atlas);
        engine::KeyValueStore::getInstance().close();
        kavro::GameModel::getInstance()->playMode = 0;
        GlobalVals::sr = savedSr_;
    }

    static int hintCount() {
        return engine::KeyValueStore::getInstance().getIntegerForKey(kavro::Inventory::HINT_COUNT_KEY, 0);
    }
    static void setHintCount(int n) {
        engine::KeyValueStore::getInstance().setIntegerForKey(kavro::Inventory::HINT_COUNT_KEY, n);
    }

    kavro::Inventory* inventory = nullptr;
    kavro::Character* plane = nullptr;

private:
    kavro::Inventory* inventoryHolder_ = nullptr;
    float savedSr_ = 1.f;
};

}  // namespace items_test
