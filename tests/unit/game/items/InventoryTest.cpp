/*
 * Drives the item inventory through its layout: three slots that hold one item each, a bubble that
 * shows and uses the chosen item, two hint indicators and the fade of the whole group. An item
 * goes to the slot of its kind, choosing that slot puts it in the bubble, and using the bubble
 * spends it and empties the slot. The bubble only works while the group is open, so most paths
 * call open() first. Items that count their uses show when one is spent, and the hint count in the
 * store outlives a single inventory.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/AutoreleasePool.h"
#include "engine/input/EventDispatcher.h"
#include "engine/render/Label.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Button.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/LayoutLoader.h"
#include "game/items/GameItem.h"
#include "game/items/Inventory.h"
#include "game/stage/ItemCatalogue.h"
#include "game/stage/KGameItemType.h"
#include "unit/game/items/ItemFixture.h"

using namespace kavro;
using items_test::CountingItem;

namespace {

class InventoryTest : public items_test::ItemFixture {
protected:
    InventorySlot* slot(size_t i) const { return inventory->getSlots().at(i); }
    engine::Node* activeMark(size_t i) const { return slot(i)->getButton()->getChildByName("activeSprite"); }
    // True only if both parts show. A false result may still leave one of them visible, so tests
    // that need both hidden check each separately.
    bool bubbleShown() const {
        return inventory->getBubbleIcon()->isVisible() && inventory->getBubbleFrame()->isVisible();
    }

    // A finger tap at a node's centre, as the player makes it.
    static void tap(engine::Node* n) {
        // The centre is taken in the node's own space and then converted, so the tap lands right
        // wherever the parents place the node. Both events use finger 0 at the same point, which
        // makes it a tap and not a drag.
        const engine::Size& s = n->getContentSize();
        engine::Vec2 at = n->convertToWorldSpace(engine::Vec2(0.5f * s.width, 0.5f * s.height));
        engine::EventDispatcher::getInstance().touchBegan(0, at);
        engine::EventDispatcher::getInstance().touchEnded(0, at);
    }

    // The group open (finger lifted) and its fade played out.
    void open() {
        // The fade reaches its end value after seven frames, so ten leave a margin.
        inventory->fadeIn();
        step(10);
    }
};

TEST_F(InventoryTest, BindsToTheLayoutGroupHidden) {
    engine::Node* group = inventory->getContainer();
    EXPECT_EQ(group->getName(), "itemSlotCon");
    EXPECT_FALSE(group->isVisible());
    EXPECT_FALSE(inventory->isVisible());
    // The slots keep the order of the layout's buttons, slot0 to slot2; the other tests index them
    // by that.
    ASSERT_EQ(inventory->getSlots().size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(slot(i)->getButton()->getName(), "slot" + std::to_string(i));
        EXPECT_EQ(slot(i)->getItem(), nullptr);
        EXPECT_FALSE(activeMark(i)->isVisible());
        EXPECT_FALSE(slot(i)->getIconSprite()->isVisible());
    }
    EXPECT_FALSE(inventory->getBubbleIcon()->isVisible());
    EXPECT_FALSE(inventory->getBubbleFrame()->isVisible());
    EXPECT_FALSE(inventory->getIndicator1()->isVisible());
    EXPECT_FALSE(inventory->getIndicator2()->isVisible());
    // The spinning frame sits in the bubble, a fifth larger than its background (150 units).
    EXPECT_EQ(inventory->getBubbleFrame()->getParent(), inventory->getItemCon());
    EXPECT_FLOAT_EQ(inventory->getBubbleFrame()->getContentSize().height * inventory->getBubbleFrame()->getScale(),
                    180.f);
}

TEST_F(InventoryTest, ASlotBindsToOneButtonOnly) {
    InventorySlot* s = slot(0);
    try {
        // The exception is a plain string literal, so it has to be caught as const char*. The
        // refused call must leave the first button in place, which the check after the catch
        // confirms.
        s->initButton(slot(1)->getButton());
        FAIL() << "no exception";
    } catch (const char* message) {
        EXPECT_STREQ(message, "double init!");
    }
    EXPECT_EQ(s->getButton()->getName(), "slot0");
}

TEST_F(InventoryTest, ItemsGoToTheSlotOfTheirKind) {
    // A kind and the index of the slot it must land in. Several kinds share a slot: bullet and
    // health items use 0, missiles 1, military calls 2.
    struct Case {
        int32_t kind;
        size_t slot;
    };
    // clang-format off
    const Case cases[] = {
        {KGameItemTypes::BULLET_ITEM_0, 0}, {KGameItemTypes::BULLET_ITEM_4, 0}, {KGameItemTypes::HP_ITEM_3, 0},
        {KGameItemTypes::MISSILE_ITEM_1, 1},
        {KGameItemTypes::MILITARY_CALL_1, 2}, {KGameItemTypes::MILITARY_CALL_2, 2},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(KGameItemTypes::nameOf(c.kind));
        EXPECT_EQ(static_cast<size_t>(Inventory::slotIndexFor(c.kind)), c.slot);
        GameItem* item = ItemCatalogue::createGameItem(c.kind);
        inventory->addToSlot(item);
        for (size_t i = 0; i < 3; ++i) {
            // Looking at all three slots also shows that nothing was left behind by the previous
            // case.
            EXPECT_EQ(slot(i)->getItem(), i == c.slot ? item : nullptr) << "slot " << i;
            // Only the slots with nothing in them say so.
            ASSERT_NE(slot(i)->getEmptyLabel(), nullptr);
            EXPECT_EQ(slot(i)->getEmptyLabel()->isVisible(), i != c.slot) << "slot " << i;
        }
        // The icon shows on the button at the button's height (180 units).
        engine::Sprite* icon = slot(c.slot)->getIconSprite();
        EXPECT_TRUE(icon->isVisible());
        EXPECT_EQ(icon->getSpriteFrame(),
                  engine::SpriteFrameCache::getInstance().getSpriteFrameByName(item->getData()->icon));
        // Content height times scale is the height on screen, so the icon is fitted to 180
        // whatever the size of its picture; one 90 high would be scaled by 2.
        EXPECT_FLOAT_EQ(icon->getContentSize().height * icon->getScale(), 180.f);
        // Using the item empties the slot. Without it the next case with the same slot would find
        // it full, and its item would be used at once instead of stored.
        slot(c.slot)->useItem();
        EXPECT_FALSE(icon->isVisible());
        EXPECT_TRUE(slot(c.slot)->getEmptyLabel()->isVisible());
    }
    // Kinds no pickup carries still have a slot.
    EXPECT_EQ(Inventory::slotIndexFor(8), 1);
    EXPECT_EQ(Inventory::slotIndexFor(11), 2);
    EXPECT_EQ(Inventory::slotIndexFor(0), 0);
}

TEST_F(InventoryTest, ASecondItemForAFullSlotIsUsedAtOnce) {
    CountingItem* stored = CountingItem::make(KGameItemTypes::MISSILE_ITEM_1);
    CountingItem* second = CountingItem::make(KGameItemTypes::MISSILE_ITEM_1);
    inventory->addToSlot(stored);
    // The slot keeps the item it had; the newcomer is spent on arrival and never stored, so the
    // counts are 0 and 1.
    inventory->addToSlot(second);
    EXPECT_EQ(slot(1)->getItem(), stored);
    EXPECT_EQ(stored->uses, 0);
    EXPECT_EQ(second->uses, 1);
    // Another slot is not affected.
    CountingItem* support = CountingItem::make(KGameItemTypes::MILITARY_CALL_2);
    inventory->addToSlot(support);
    EXPECT_EQ(support->uses, 0);
    EXPECT_EQ(slot(2)->getItem(), support);
}

TEST_F(InventoryTest, TappingAnEmptySlotDoesNothing) {
    CountingItem* held = CountingItem::make(KGameItemTypes::BULLET_ITEM_2);
    inventory->addToSlot(held);
    open();
    // The bullet item sits in slot 0, so slots 1 and 2 are the empty ones. Tapping them must
    // choose nothing, or the bubble would open without an item.
    tap(slot(1)->getButton());
    tap(slot(2)->getButton());
    EXPECT_EQ(inventory->getActiveSlot(), nullptr);
    EXPECT_FALSE(bubbleShown());
    for (size_t i = 0; i < 3; ++i) EXPECT_FALSE(activeMark(i)->isVisible()) << i;
    EXPECT_TRUE(inventory->getIndicator1()->isVisible());  // still asking for a tap on the full slot
    EXPECT_FALSE(inventory->getIndicator2()->isVisible());
    EXPECT_EQ(held->uses, 0);
}

TEST_F(InventoryTest, TappingAFullSlotPutsItsItemInTheBubble) {
    GameItem* missile = ItemCatalogue::createGameItem(KGameItemTypes::MISSILE_ITEM_1);
    GameItem* support = ItemCatalogue::createGameItem(KGameItemTypes::MILITARY_CALL_2);
    inventory->addToSlot(missile);
    inventory->addToSlot(support);
    open();

    tap(slot(1)->getButton());
    EXPECT_EQ(inventory->getActiveSlot(), slot(1));
    EXPECT_TRUE(bubbleShown());
    auto* icon = dynamic_cast<engine::ui::ImageView*>(inventory->getBubbleIcon());
    ASSERT_NE(icon, nullptr);
    // The same ImageView is reused for each choice and only its texture changes, so the pointer
    // stays good for the check after the second tap.
    EXPECT_EQ(icon->getTextureName(), "items/item_missile_1.png");
    EXPECT_FLOAT_EQ(icon->getContentSize().height * icon->getScale(), 150.f);  // the bubble's height
    // The indicators follow the two steps: the first asks for a tap on a slot, the second, once a
    // slot is chosen, for a tap on the bubble.
    EXPECT_FALSE(inventory->getIndicator1()->isVisible());
    EXPECT_TRUE(inventory->getIndicator2()->isVisible());

    // Choosing another slot moves the mark and the bubble.
    tap(slot(2)->getButton());
    EXPECT_EQ(inventory->getActiveSlot(), slot(2));
    EXPECT_FALSE(activeMark(1)->isVisible());
    EXPECT_TRUE(activeMark(2)->isVisible());
    EXPECT_EQ(icon->getTextureName(), "items/item_military_2.png");
}

TEST_F(InventoryTest, TheBubbleUsesTheChosenItem) {
    CountingItem* item = CountingItem::make(KGameItemTypes::MILITARY_CALL_1);
    inventory->addToSlot(item);
    open();
    inventory->setActiveSlot(slot(2));
    // The test's own reference keeps the item alive after the slot drops it, so its counters can
    // still be read. The count is compared with the value taken here, so other holders do not
    // matter.
    item->retain();
    const uint32_t refs = item->getReferenceCount();

    inventory->useActiveSlot();
    EXPECT_EQ(item->uses, 1);
    EXPECT_EQ(item->getReferenceCount(), refs - 1);  // the slot let go
    EXPECT_EQ(slot(2)->getItem(), nullptr);
    EXPECT_FALSE(slot(2)->getIconSprite()->isVisible());
    EXPECT_FALSE(activeMark(2)->isVisible());
    EXPECT_EQ(inventory->getActiveSlot(), nullptr);
    EXPECT_FALSE(inventory->getBubbleIcon()->isVisible());
    EXPECT_FALSE(inventory->getBubbleFrame()->isVisible());

    // Used once only.
    inventory->useActiveSlot();
    EXPECT_EQ(item->uses, 1);
    item->release();
}

TEST_F(InventoryTest, TheBubbleWorksOnlyWhileTheGroupShows) {
    CountingItem* item = CountingItem::make(KGameItemTypes::BULLET_ITEM_1);
    inventory->addToSlot(item);
    // A slot can be chosen while the group is hidden, but using it then neither spends the item
    // nor counts as a hint use.
    inventory->setActiveSlot(slot(0));
    inventory->useActiveSlot();  // never opened
    EXPECT_EQ(item->uses, 0);
    EXPECT_EQ(hintCount(), 0);

    open();
    inventory->fadeOut();
    // fadeOut() only takes effect on the next frame; until then the group is still visible.
    step(1);
    inventory->useActiveSlot();  // closed again
    EXPECT_EQ(item->uses, 0);
    // Closing keeps the choice, so the slot is still active although its item could not be used.
    EXPECT_EQ(inventory->getActiveSlot(), slot(0));
}

TEST_F(InventoryTest, ABubbleTouchWithNothingChosenStillCountsAHintUse) {
    inventory->addToSlot(CountingItem::make(KGameItemTypes::BULLET_ITEM_1));
    open();
    ASSERT_TRUE(inventory->getIndicator1()->isVisible());
    inventory->useActiveSlot();
    // The count goes from 0 to 1 by the touch alone, with no slot active. Both indicators then
    // hide, even though the item is still waiting in its slot.
    EXPECT_EQ(hintCount(), 1);
    EXPECT_FALSE(inventory->getIndicator1()->isVisible());
    EXPECT_FALSE(inventory->getIndicator2()->isVisible());
    EXPECT_NE(slot(0)->getItem(), nullptr);  // nothing was used
}

TEST_F(InventoryTest, HintsStopForGoodAfterTwoUses) {
    for (int use = 1; use <= 2; ++use) {
        SCOPED_TRACE(use);
        // The use at the end of the first round emptied slot 0, so the new item is stored again
        // and brings the first indicator back. That happens on storing, before the group is
        // opened.
        inventory->addToSlot(CountingItem::make(KGameItemTypes::BULLET_ITEM_1));
        EXPECT_TRUE(inventory->getIndicator1()->isVisible());
        open();
        inventory->setActiveSlot(slot(0));
        EXPECT_TRUE(inventory->getIndicator2()->isVisible());
        inventory->useActiveSlot();
        // One use adds exactly one: 1 after the first round and 2 after the second, which is the
        // limit.
        EXPECT_EQ(hintCount(), use);
    }
    // A later stage builds a fresh inventory on a fresh layout; the count is kept in the store.
    auto* tree = engine::ui::LayoutLoader::load("GameScene.csb");
    ASSERT_NE(tree, nullptr);
    Inventory* later = Inventory::create();
    scene()->addChild(later);
    // The new inventory is bound to its own copy of the layout, so the indicators checked below
    // cannot be left over from the first one.
    later->initInventoryCon(engine::ui::Helper::seekWidgetByName(tree, "itemSlotCon"));
    later->addToSlot(CountingItem::make(KGameItemTypes::BULLET_ITEM_1));
    EXPECT_FALSE(later->getIndicator1()->isVisible());
    later->fadeIn();
    step(10);
    later->setActiveSlot(later->getSlots()[0]);
    EXPECT_FALSE(later->getIndicator2()->isVisible());
    later->useActiveSlot();
    // At the limit a further use no longer adds to the count, so it stays at 2 and does not become
    // 3.
    EXPECT_EQ(hintCount(), 2);
}

TEST_F(InventoryTest, AStoredCountAtTheLimitShowsNoHints) {
    // Set before any item is added, because storing an item is what would show the first
    // indicator.
    setHintCount(5);  // above the limit: left alone
    inventory->addToSlot(CountingItem::make(KGameItemTypes::BULLET_ITEM_1));
    EXPECT_FALSE(inventory->getIndicator1()->isVisible());
    open();
    inventory->useActiveSlot();
    // The stored value is neither raised to 6 nor cut back to 2.
    EXPECT_EQ(hintCount(), 5);
}

TEST_F(InventoryTest, FadeInEndsAt237AfterEightFramesAtAnyFrameRate) {
    // Opacity after each frame: 33 first, then 34 more per frame, so 33 + 6 * 34 = 237 on the
    // seventh, where it stays.
    const std::vector<int> expected = {33, 67, 101, 135, 169, 203, 237, 237, 237, 237};
    // Frame times from 1/120 to 1/4 second must give the same list, so the fade counts frames, not
    // seconds. Each pass ends with the group hidden, which lets the next one start over from
    // opacity 0.
    for (float dt : {1.f / 60.f, 1.f / 30.f, 1.f / 120.f, 0.25f}) {
        SCOPED_TRACE(dt);
        engine::Node* group = inventory->getContainer();
        inventory->fadeIn();
        EXPECT_TRUE(group->isVisible());
        EXPECT_EQ(group->getOpacity(), 0);
        std::vector<int> seen;
        for (size_t f = 0; f < expected.size(); ++f) {
            step(1, dt);
            seen.push_back(group->getOpacity());
        }
        EXPECT_EQ(seen, expected);
        // Back at 0 the fade has finished, and the group stays visible at 237.
        EXPECT_EQ(inventory->fadeState, 0);
        EXPECT_TRUE(group->isVisible());

        // Fading out hides the group on the next frame.
        inventory->fadeOut();
        EXPECT_TRUE(group->isVisible());
        step(1, dt);
        EXPECT_FALSE(group->isVisible());
        step(3, dt);
        EXPECT_FALSE(group->isVisible());
    }
}

TEST_F(InventoryTest, FadeRunsInSlowMotionAtTheSamePace) {
    setTimeScale(0.2f);
    inventory->fadeIn();
    // Seven frames are just enough at normal speed, so a fade slowed by the time scale of 0.2
    // would fall short of 237 here.
    step(7);
    EXPECT_EQ(inventory->getContainer()->getOpacity(), 237);
}

TEST_F(InventoryTest, TheBubbleFrameSpins) {
    engine::Sprite* frame = inventory->getBubbleFrame();
    const float before = frame->getRotation();
    step(30);
    // 90 degrees over 30 frames is 3 degrees a frame.
    EXPECT_NEAR(frame->getRotation() - before, 90.f, 0.01f);
}

TEST_F(InventoryTest, ASlotLetsGoOfItsItemWhenItGoes) {
    CountingItem* item = CountingItem::make(KGameItemTypes::BULLET_ITEM_1);
    item->retain();
    InventorySlot* s = InventorySlot::create();
    // Both objects get a reference of the test's own, so that emptying the pool below destroys
    // neither of them.
    s->retain();
    s->assignItem(item);
    // Drops the references the pool holds, which makes the counts exact: 2 for the item, one from
    // the test and one from the slot.
    engine::AutoreleasePool::getInstance().clear();
    EXPECT_EQ(item->getReferenceCount(), 2u);
    // This is the slot's last reference, so it is destroyed here and must give up its hold on the
    // item, taking the count from 2 to 1.
    s->release();
    EXPECT_EQ(item->getReferenceCount(), 1u);
    item->release();
}

}  // namespace
