#pragma once

#include <vector>

#include "engine/core/Node.h"

namespace engine {
class Label;
class Sprite;
namespace ui {
class Button;
}
}  // namespace engine

namespace kavro {

class GameItem;
class Inventory;

// One of the three item slots: a button with the item's icon.
class InventorySlot : public engine::Node {
public:
    static InventorySlot* create();

    // Binds the slot to its button; a second call throws "double init!".
    void initButton(engine::ui::Button* btn);
    void setActive(bool flag);
    // An occupied slot uses the newcomer at once and keeps its own item.
    void assignItem(GameItem* it);
    void useItem();
    // The button's click: chooses this slot's item for the bubble.
    void onClick();

    GameItem* getItem() const { return item; }
    engine::ui::Button* getButton() const { return button; }
    engine::Sprite* getIconSprite() const { return iconSprite; }
    // "EMPTY" across a slot with nothing in it, so the player knows what the slots are for.
    engine::Label* getEmptyLabel() const { return emptyLabel; }

    Inventory* owner = nullptr;  // set by Inventory::initInventoryCon

protected:
    InventorySlot() = default;
    ~InventorySlot() override;

    GameItem* item = nullptr;
    engine::Sprite* iconSprite = nullptr;
    engine::Label* emptyLabel = nullptr;
    engine::ui::Button* button = nullptr;
};

// Up to three stored items in the group that travels with the player's plane;
// fades in when the finger lifts, the chosen item is used from the bubble.
class Inventory : public engine::Node {
public:
    static constexpr const char* HINT_COUNT_KEY = "USER_DATA_KEY_USE_ITEM_COUNT";
    static constexpr float BUBBLE_SPIN = 180.f;  // degrees per second

    static Inventory* create();
    bool init() override;
    void onEnter() override;
    void update(float dt) override;

    // group: the layout's "itemSlotCon".
    void initInventoryCon(engine::Node* group);
    virtual void addToSlot(GameItem* item);
    void setActiveSlot(InventorySlot* slot);
    void useActiveSlot();
    void fadeIn();
    void fadeOut();
    void onArrowTweenComplete(engine::Node* node);
    // Puts the group on the plane, moved in only as far as keeps every slot on the screen.
    void followPlane(const engine::Vec2& planePos);
    // Where the bubble is, in the group's parent's space: where a finger must come down to use the item.
    engine::Vec2 bubblePosition() const;

    // The slot an item kind goes to.
    static int slotIndexFor(int32_t itemType);

    engine::Node* getContainer() const { return container; }
    engine::Node* getItemCon() const { return itemCon; }
    engine::Node* getBubbleIcon() const { return bubbleIcon; }
    engine::Sprite* getBubbleFrame() const { return bubbleFrame; }
    engine::Node* getIndicator1() const { return indicator1; }
    engine::Node* getIndicator2() const { return indicator2; }
    InventorySlot* getActiveSlot() const { return activeSlot; }
    const std::vector<InventorySlot*>& getSlots() const { return slots; }

    int hintLimit = 2;
    float fadeDuration = 0.3f;
    float fadeTime = 0.f;
    int fadeState = 0;  // 0 idle, 1 fading in, 2 fading out

protected:
    Inventory() = default;
    ~Inventory() override;

    int hintCount() const;
    bool hintsDue() const { return hintCount() < hintLimit; }

    engine::Node* itemCon = nullptr;
    engine::Sprite* bubbleFrame = nullptr;
    engine::Node* bubbleBg = nullptr;
    engine::Node* bubbleIcon = nullptr;  // the layout's "icon": an image widget or a sprite
    engine::Node* container = nullptr;
    std::vector<InventorySlot*> slots;
    InventorySlot* activeSlot = nullptr;
    engine::Node* indicator1 = nullptr;  // hint: tap a slot
    engine::Node* indicator2 = nullptr;  // hint: touch the bubble
    engine::Rect reach;                  // the slots and the bubble, in the group's own space
};

}  // namespace kavro
