/*
 * Stores picked-up items in three slots and lets the player choose one and use it from a bubble.
 * initInventoryCon ties the slots, bubble and hint arrows to the layout group; before that there
 * are no slots, and addToSlot uses an item on the spot. A stored item waits until a click on its
 * button passes through setActiveSlot, which shows it in the bubble, and useActiveSlot then
 * performs it and empties the slot. A use count in the key-value store decides whether the hints
 * still appear, and update drives the fade and the bubble's spin.
 */
#include "game/items/Inventory.h"

#include <algorithm>
#include <string>

#include "engine/platform/KeyValueStore.h"
#include "engine/render/Label.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Button.h"
#include "engine/ui/Helper.h"
#include "engine/ui/ImageView.h"
#include "game/app/GameUtils.h"
#include "game/app/KTween.h"
#include "game/items/GameItem.h"
#include "game/stage/KGameItemType.h"

namespace kavro {

namespace {

constexpr const char* BUBBLE_FRAME_NAME = "items/item_object_frame.png";
constexpr int SLOT_COUNT = 3;
constexpr float ARROW_NUDGE = 20.f;
constexpr float ARROW_NUDGE_TIME = 0.6f;
constexpr float EMPTY_FONT_SIZE = 28.f;

void setShown(engine::Node* n, bool on) {
    if (n) n->setVisible(on);
}

// Shows an atlas frame in a layout image or a sprite; the node's content size follows the frame.
bool showFrame(engine::Node* n, const std::string& frame) {
    if (auto* image = dynamic_cast<engine::ui::ImageView*>(n))
        return image->loadTexture(frame, engine::ui::Widget::TextureResType::PLIST);
    if (auto* sprite = dynamic_cast<engine::Sprite*>(n)) return sprite->setSpriteFrame(frame);
    return false;
}

// Scales n so that it is `height` tall; a node without a size is left alone.
void fitHeight(engine::Node* n, float height) {
    const float own = n->getContentSize().height;
    if (own > 0.f) n->setScale(height / own);
}

}  // namespace

// --- InventorySlot -------------------------------------------------------------------

InventorySlot* InventorySlot::create() {
    return engine::initAndAutorelease(new InventorySlot());
}

// Gives back the references taken by assignItem and initButton. The click listener captures this
// slot, so it is cleared before the button is let go.
InventorySlot::~InventorySlot() {
    if (item) item->release();
    if (button) {
        // The button lives in the layout and may outlast us.
        button->addClickEventListener(nullptr);
        button->release();
    }
}

void InventorySlot::initButton(engine::ui::Button* btn) {
    if (button) throw "double init!";
    // A slot without a button still stores items; iconSprite and emptyLabel then stay null, which
    // the other methods check for.
    if (!btn) return;
    btn->retain();
    button = btn;
    // An empty slot lets the touch through to the plane, which steers and ends the slow motion.
    button->setTouchEnabled(false);
    button->addClickEventListener([this](engine::Ref*) { onClick(); });
    iconSprite = engine::Sprite::create();
    const engine::Size& size = button->getContentSize();
    iconSprite->setPosition(0.5f * size.width, 0.5f * size.height);
    iconSprite->setVisible(false);
    button->addChild(iconSprite);
    emptyLabel = engine::Label::create("EMPTY", "", EMPTY_FONT_SIZE);
    emptyLabel->setTextColor(engine::Color4B(230, 235, 245, 200));
    emptyLabel->setPosition(0.5f * size.width, 0.5f * size.height);
    button->addChild(emptyLabel);
    // The chosen-slot ring goes around the icon, not under it.
    if (engine::Node* mark = button->getChildByName("activeSprite"))
        mark->setLocalZOrder(iconSprite->getLocalZOrder() + 1);
    setActive(false);
}

void InventorySlot::setActive(bool flag) {
    if (!button) return;
    setShown(button->getChildByName("activeSprite"), flag);
}

void InventorySlot::onClick() {
    // The click only chooses the item; using it is left to useActiveSlot.
    if (item && owner) owner->setActiveSlot(this);
}

void InventorySlot::assignItem(GameItem* it) {
    if (!it) return;
    if (item) {
        // One item per slot: a second of the same class takes effect at once.
        it->perform();
        return;
    }
    // The slot's own reference, held until useItem or the destructor releases it.
    it->retain();
    item = it;
    if (button) button->setTouchEnabled(true);
    setShown(emptyLabel, false);
    // iconSprite exists only after initButton got a real button, so this check also covers the
    // button used below.
    if (!iconSprite) return;
    // The icon shows only if its frame could be set; the item stays stored either way.
    iconSprite->setVisible(iconSprite->setSpriteFrame(item->getData()->icon));
    // Must follow setSpriteFrame, because the scale comes from the new frame's height: a 60 tall
    // frame on a 90 tall button gets 1.5.
    fitHeight(iconSprite, button->getContentSize().height);
}

void InventorySlot::useItem() {
    if (!item) return;
    // The slot's reference moves to `used` and the slot is emptied before perform runs. An item
    // assigned to this slot during perform is therefore stored, not used at once, and the old one
    // lives until the release below.
    GameItem* used = item;
    item = nullptr;
    if (button) button->setTouchEnabled(false);
    setShown(iconSprite, false);
    setShown(emptyLabel, true);
    setActive(false);
    used->perform();
    used->release();
}

// --- Inventory -----------------------------------------------------------------------

Inventory* Inventory::create() {
    return engine::initAndAutorelease(new Inventory());
}

bool Inventory::init() {
    if (!engine::Node::init()) return false;
    // This node owns the slots and receives the updates; the buttons and the bubble are drawn in
    // the container, which has its own visibility.
    setVisible(false);
    return true;
}

Inventory::~Inventory() {
    if (container) container->release();
}

void Inventory::onEnter() {
    engine::Node::onEnter();
    scheduleUpdate();
}

int Inventory::hintCount() const {
    return engine::KeyValueStore::getInstance().getIntegerForKey(HINT_COUNT_KEY, 0);
}

int Inventory::slotIndexFor(int32_t itemType) {
    switch (itemType) {
        case KGameItemTypes::MISSILE_ITEM_1:
        case KGameItemTypes::MISSILE_ITEM_2:
        case 8:
            return 1;
        case KGameItemTypes::MILITARY_CALL_1:
        case KGameItemTypes::MILITARY_CALL_2:
        case 11:
            return 2;
        default:
            // Every kind not listed above shares slot 0, so the result stays within 0 to 2.
            return 0;
    }
}

void Inventory::initInventoryCon(engine::Node* group) {
    // Binding happens once: a second call would add another three slots and retain another group.
    if (!group || container) return;
    group->retain();
    container = group;
    container->setVisible(false);

    using engine::ui::Helper;
    itemCon = Helper::seekWidgetByName(container, "itemCon");
    if (itemCon) {
        bubbleBg = Helper::seekWidgetByName(itemCon, "bg");
        bubbleIcon = Helper::seekWidgetByName(itemCon, "icon");
        setShown(bubbleIcon, false);
        bubbleFrame = engine::Sprite::createWithSpriteFrameName(BUBBLE_FRAME_NAME);
        // An empty sprite stands in for a missing frame; it has no height, so fitHeight leaves its
        // scale alone.
        if (!bubbleFrame) bubbleFrame = engine::Sprite::create();
        itemCon->addChild(bubbleFrame);
        bubbleFrame->setVisible(false);
        // The ring is a fifth taller than the bubble's background: 100 gives 120.
        if (bubbleBg) fitHeight(bubbleFrame, 1.2f * bubbleBg->getContentSize().height);
    }

    for (int i = 0; i < SLOT_COUNT; ++i) {
        InventorySlot* slot = InventorySlot::create();
        slot->owner = this;
        // The parent link keeps the slot alive; `slots` holds plain pointers. A slot is added even
        // when its button is not found, so its index still matches slotIndexFor.
        addChild(slot);
        slot->initButton(Helper::seekWidgetByName<engine::ui::Button>(container, "slot" + std::to_string(i)));
        slots.push_back(slot);
    }

    bool first = true;
    // Grows reach to the smallest box around all the rectangles given. The first one replaces
    // reach, as joining it with the default rectangle could pull the origin in. Spans -50 to 50
    // and 80 to 200 in x give -50 to 200.
    auto widen = [&](const engine::Rect& r) {
        if (first) {
            reach = r;
            first = false;
            return;
        }
        const float x0 = std::min(reach.getMinX(), r.getMinX()), y0 = std::min(reach.getMinY(), r.getMinY());
        const float x1 = std::max(reach.getMaxX(), r.getMaxX()), y1 = std::max(reach.getMaxY(), r.getMaxY());
        reach = engine::Rect(x0, y0, x1 - x0, y1 - y0);
    };
    // A bounding box is in its parent's space, so only buttons directly under the container can be
    // joined as they are.
    for (InventorySlot* slot : slots)
        if (engine::ui::Button* b = slot->getButton(); b && b->getParent() == container) widen(b->getBoundingBox());
    if (itemCon && itemCon->getParent() == container) {
        // Without a background the bubble counts as a point; with one, its box is shifted by
        // itemCon's position into the container's space.
        engine::Rect bubble(itemCon->getPosition(), engine::Size());
        if (bubbleBg) {
            const engine::Rect bg = bubbleBg->getBoundingBox();
            bubble = engine::Rect(itemCon->getPosition() + bg.origin, bg.size);
        }
        widen(bubble);
    }

    indicator1 = Helper::seekWidgetByName(container, "indicator1");
    indicator2 = Helper::seekWidgetByName(container, "indicator2");
    setShown(indicator1, false);
    setShown(indicator2, false);
}

void Inventory::addToSlot(GameItem* item) {
    if (!item || !item->getData()) return;
    // The item's kind alone picks the slot, so two items of different kinds can meet in one slot.
    const size_t index = static_cast<size_t>(slotIndexFor(item->getData()->type));
    if (index >= slots.size()) {
        // No slots to keep it in (the layout is missing): better used than lost.
        item->perform();
        return;
    }
    slots[index]->assignItem(item);
    if (hintsDue()) setShown(indicator1, true);
}

void Inventory::setActiveSlot(InventorySlot* slot) {
    if (!slot || !slot->getItem()) return;
    // Clearing every ring first leaves just the new choice marked.
    for (InventorySlot* s : slots) s->setActive(false);
    slot->setActive(true);
    setShown(bubbleIcon, true);
    setShown(bubbleFrame, true);
    // The frame goes in before the fit, since the node's size follows the frame.
    if (bubbleIcon && showFrame(bubbleIcon, slot->getItem()->getData()->icon) && bubbleBg)
        fitHeight(bubbleIcon, bubbleBg->getContentSize().height);
    activeSlot = slot;
    if (hintsDue()) {
        setShown(indicator1, false);
        setShown(indicator2, true);
    }
}

void Inventory::useActiveSlot() {
    // A hidden group can't be used from, and such a call doesn't count towards the hints either.
    if (!container || !container->isVisible()) return;
    if (activeSlot && activeSlot->getItem()) {
        activeSlot->useItem();
        activeSlot = nullptr;
        setShown(bubbleIcon, false);
        setShown(bubbleFrame, false);
    }
    setShown(indicator1, false);
    setShown(indicator2, false);
    const int count = hintCount();
    // The count stops at the limit: with hintLimit 2 it goes 0, 1, 2 and is then no longer
    // written.
    if (count < hintLimit) engine::KeyValueStore::getInstance().setIntegerForKey(HINT_COUNT_KEY, count + 1);
}

void Inventory::fadeIn() {
    fadeTime = 0.f;
    fadeState = 1;
    if (!container) return;
    // Opacity drops to zero before the group is shown, so it doesn't flash at its former opacity.
    container->setOpacity(0);
    container->setVisible(true);
}

void Inventory::fadeOut() {
    fadeTime = fadeDuration;
    fadeState = 2;
}

void Inventory::followPlane(const engine::Vec2& planePos) {
    if (!container) return;
    // Shifts a coordinate just enough to keep the span lo to hi within 0 to limit. With a span of
    // -50 to 250 and a limit of 640, 20 becomes 50, 500 becomes 390, and 200 stays.
    auto keepIn = [](float at, float lo, float hi, float limit) {
        if (hi - lo >= limit) return at;  // wider than the screen: nothing to gain
        if (at + lo < 0.f) return -lo;
        if (at + hi > limit) return limit - hi;
        return at;
    };
    container->setPosition(keepIn(planePos.x, reach.getMinX(), reach.getMaxX(), GameUtils::SCREEN_W),
                           keepIn(planePos.y, reach.getMinY(), reach.getMaxY(), GameUtils::SCREEN_H));
}

engine::Vec2 Inventory::bubblePosition() const {
    if (!itemCon) return container ? container->getPosition() : engine::Vec2();
    return container && itemCon->getParent() == container ? container->getPosition() + itemCon->getPosition()
                                                          : itemCon->getPosition();
}

void Inventory::onArrowTweenComplete(engine::Node* node) {
    if (!node) return;
    const float x = node->getPositionX();
    // Nudges the arrow in an endless loop: from x = 100 it slides to 120, jumps back to 100 in the
    // callback and starts again. One call per arrow is enough, as each run starts the next.
    KTween::getInstance()->to(node, ARROW_NUDGE_TIME, POS_X, x, x + ARROW_NUDGE, LINEAR, [this](engine::Node* n) {
        n->setPositionX(n->getPositionX() - ARROW_NUDGE);
        onArrowTweenComplete(n);
    });
}

void Inventory::update(float dt) {
    if (bubbleFrame) bubbleFrame->setRotation(bubbleFrame->getRotation() + BUBBLE_SPIN * dt);
    // A fixed step per frame, not dt: the fade takes the same number of frames at any frame rate.
    if (fadeState == 1) fadeTime += GameUtils::ANIM_FRAME_DELAY;
    if (fadeState == 2) fadeTime -= 1.f;
    if (fadeTime > 0.f && fadeTime < fadeDuration) {
        // Halfway, at 0.15 of 0.3, the opacity is 127.
        if (container) container->setOpacity(static_cast<uint8_t>(fadeTime / fadeDuration * 255.f));
        return;
    }
    fadeState = 0;
    // A negative time marks a finished fade-out. It stays negative, and the group hidden, until
    // fadeIn resets it; a finished fade-in ends at or above fadeDuration and leaves the group
    // visible.
    if (fadeTime < 0.f && container) container->setVisible(false);
}

}  // namespace kavro
