#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/AutoreleasePool.h"
#include "engine/core/Director.h"
#include "engine/input/EventDispatcher.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/ui/Button.h"
#include "game/combat/GameComponent.h"
#include "game/items/GameItem.h"
#include "game/items/Inventory.h"
#include "game/items/ItemObject.h"
#include "game/stage/ItemCatalogue.h"
#include "game/stage/KGameItemType.h"
#include "unit/game/items/ItemFixture.h"

using namespace kavro;

namespace {

float timeScale() {
    return engine::Director::getInstance()->getTimeScale();
}

bool isLive(const std::vector<GameObject*>& objects, const GameObject* o) {
    for (const GameObject* x : objects)
        if (x == o) return true;
    return false;
}

class PickupTest : public items_test::ItemFixture {
protected:
    // A pickup from the scene's factory, as a stage task or a drop makes it.
    ItemObject* pickup(int32_t kind, bool autoUse, engine::Vec2 at) {
        auto* o = static_cast<ItemObject*>(
            scene()->createGameObj("item_obj_", OBJ_ITEM, scene()->airLayers->itemLayer, AIR_LAYERS));
        o->initItem(kind, autoUse);
        o->setPosition(at);
        return o;
    }
    InventorySlot* slot(size_t i) const { return inventory->getSlots().at(i); }
};

TEST_F(PickupTest, ShowsItsIconInAFrame120Tall) {
    for (bool autoUse : {false, true}) {
        SCOPED_TRACE(autoUse);
        ItemObject* o = pickup(KGameItemTypes::MILITARY_CALL_2, autoUse, {540.f, 1500.f});
        engine::Sprite* frame = o->getFrameSprite();
        const float bodyScale = o->getBodyNode()->getScale();
        EXPECT_FLOAT_EQ(frame->getContentSize().height * bodyScale, 120.f);
        EXPECT_EQ(frame->getSpriteFrame(),
                  engine::SpriteFrameCache::getInstance().getSpriteFrameByName(ItemObject::FRAME_NAME));
        EXPECT_TRUE(o->getIconSprite()->isVisible());
        EXPECT_EQ(o->getIconSprite()->getSpriteFrame(),
                  engine::SpriteFrameCache::getInstance().getSpriteFrameByName("items/item_military_2.png"));
        // The badge marks an item used on touch; it hangs just below the frame.
        engine::Sprite* badge = o->getAutoIcon();
        EXPECT_EQ(badge->isVisible(), autoUse);
        EXPECT_FLOAT_EQ(badge->getPositionY(),
                        -0.5f * frame->getContentSize().height - 0.5f * badge->getContentSize().height);
        EXPECT_FLOAT_EQ(badge->getPositionX(), 0.f);
        // The hit rectangle is the frame, centred, in the body's units.
        EXPECT_FLOAT_EQ(o->rect.width, frame->getContentSize().width);
        EXPECT_FLOAT_EQ(o->rect.height, frame->getContentSize().height);
        EXPECT_FLOAT_EQ(o->rect.x, -0.5f * o->rect.width);
        EXPECT_FLOAT_EQ(o->rect.y, -0.5f * o->rect.height);
        EXPECT_EQ(o->pointCollider, 0);
        EXPECT_FALSE(o->faceDirection);
        ASSERT_NE(o->getGameItem(), nullptr);
        EXPECT_EQ(o->getGameItem()->getData()->type, KGameItemTypes::MILITARY_CALL_2);
    }
}

TEST_F(PickupTest, IsOnScreenExactlyWhileItsFrameIs) {
    ItemObject* o = pickup(KGameItemTypes::BULLET_ITEM_2, false, {540.f, 960.f});
    struct Case {
        const char* what;
        engine::Vec2 at;  // the frame is 120 across: 60 each side of it
        bool on;
    };
    const Case cases[] = {
        {"just below the screen", {540.f, -61.f}, false},
        {"its upper edge still in", {540.f, -59.f}, true},
        {"just past the right edge", {1141.f, 960.f}, false},
        {"its left edge still in", {1139.f, 960.f}, true},
    };
    for (const Case& c : cases) {
        o->setPosition(c.at);
        EXPECT_EQ(o->isOnScreen(), c.on) << c.what;
    }
}

TEST_F(PickupTest, DriftsStraightDownSpinningItsFrame) {
    ItemObject* o = pickup(KGameItemTypes::BULLET_ITEM_2, false, {540.f, 1500.f});
    o->startStraightMove({300.f, 1500.f});
    step(60);
    // The factory's 0.3 screen heights per second.
    EXPECT_NEAR(o->getPositionX(), 300.f, 0.01f);
    EXPECT_NEAR(o->getPositionY(), 1500.f - 0.3f * 1920.f, 1.f);
    EXPECT_FLOAT_EQ(o->getRotation(), 0.f);
    EXPECT_NEAR(o->getFrameSprite()->getRotation(), 180.f, 0.01f);
    EXPECT_FALSE(o->pickedUp);
}

TEST_F(PickupTest, IsPickedUpWhenItsFrameTouchesThePlane) {
    // The frame is 120 across (half 60), the plane's rectangle 100 (half 50).
    struct Case {
        engine::Vec2 offset;
        bool picked;
    };
    // clang-format off
    const Case cases[] = {
        {{0.f, 0.f}, true},
        {{105.f, 0.f}, true},   // the plane's corners inside the frame
        {{0.f, -105.f}, true},
        {{80.f, 80.f}, true},
        {{115.f, 0.f}, false},
        {{0.f, 115.f}, false},
        {{112.f, 112.f}, false},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.offset.x << "," << c.offset.y);
        ItemObject* o = pickup(KGameItemTypes::BULLET_ITEM_1, false, plane->getPosition() + c.offset);
        step(1);
        EXPECT_EQ(o->pickedUp, c.picked);
        o->destroy();
        for (InventorySlot* s : inventory->getSlots()) s->useItem();
        step(1);
    }
}

TEST_F(PickupTest, AnAutoPickupIsUsedOnTouchAndNeverStored) {
    struct Case {
        bool autoUse;
        float hp;     // the plane's afterwards
        bool inSlot;  // HP items keep to slot 0
    };
    const Case cases[] = {{true, 150.f, false}, {false, 1000.f, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.autoUse);
        plane->setTotalHp(1000.f);
        ItemObject* o = pickup(KGameItemTypes::HP_ITEM_3, c.autoUse, plane->getPosition());
        GameItem* carried = o->getGameItem();
        step(1);
        EXPECT_TRUE(o->pickedUp);
        EXPECT_FLOAT_EQ(plane->hp, c.hp);
        EXPECT_EQ(slot(0)->getItem(), c.inSlot ? carried : nullptr);
        EXPECT_EQ(o->getGameItem() != nullptr, !c.autoUse);
        // The hit points are set once, not on every frame of the fade.
        plane->setTotalHp(500.f);
        step(20);
        EXPECT_FLOAT_EQ(plane->hp, 500.f);
        EXPECT_FALSE(isLive(live(), o));
        slot(0)->useItem();
    }
}

TEST_F(PickupTest, SwellsAndFadesForAFifthOfASecondThenGoes) {
    ItemObject* o = pickup(KGameItemTypes::BULLET_ITEM_2, false, plane->getPosition());
    engine::RefPtr<ItemObject> keep(o);  // to look at it once the scene has let go
    o->startStraightMove(plane->getPosition());
    step(1);
    ASSERT_TRUE(o->pickedUp);
    step(1);  // its last step of drift
    const engine::Vec2 at = o->getPosition();
    step(5);  // 0.1 s after the touch
    // The body swells, the object node (and with it the hit box and the screen check) stays as it was.
    EXPECT_FLOAT_EQ(o->getScale(), 1.f);
    EXPECT_NEAR(o->getBodyNode()->getScale(), 2.f, 0.01f);
    EXPECT_NEAR(o->getBodyNode()->getOpacity(), 127, 2);
    EXPECT_EQ(o->getPosition(), at);  // stopped
    const float frameHeight = o->getFrameSprite()->getContentSize().height;
    ASSERT_GT(frameHeight, 0.f);

    // Its last drawn frame, just short of 0.2 s, is the frame's own height almost three times over.
    float lastBodyScale = o->getBodyNode()->getScale();

    int frames = 0;
    while (isLive(live(), o) && frames < 30) {
        if (o->pickedUp && o->fadeTime < o->fadeDuration) lastBodyScale = o->getBodyNode()->getScale();
        step(1);
        ++frames;
    }
    EXPECT_GT(frameHeight * lastBodyScale, 2.7f * frameHeight);
    EXPECT_LE(frameHeight * lastBodyScale, 3.f * frameHeight);
    // 0.2 s = 12 frames after the touch, one more for the scene to detach it.
    EXPECT_GE(frames + 6, 12);
    EXPECT_LE(frames + 6, 14);
    EXPECT_EQ(o->getParent(), nullptr);
}

TEST_F(PickupTest, LetsGoOfItsItemWhenDestroyed) {
    struct Case {
        const char* what;
        bool touched;
        uint32_t refsAfter;  // ours, plus the slot's when it was stored
    };
    const Case cases[] = {{"stored", true, 2u}, {"left the screen", false, 1u}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        engine::Vec2 at = c.touched ? plane->getPosition() : engine::Vec2(540.f, 1700.f);
        ItemObject* o = pickup(KGameItemTypes::BULLET_ITEM_3, false, at);
        GameItem* item = o->getGameItem();
        item->retain();
        step(1);
        if (!c.touched) o->destroy();
        step(20);
        ASSERT_FALSE(isLive(live(), o));
        engine::AutoreleasePool::getInstance().clear();
        EXPECT_EQ(item->getReferenceCount(), c.refsAfter);
        slot(0)->useItem();
        item->release();
    }
}

TEST_F(PickupTest, APickupWithoutAnItemIsNeverPickedUp) {
    ItemObject* o = pickup(KGameItemTypes::MISSILE_ITEM_2, false, plane->getPosition());
    EXPECT_EQ(o->getGameItem(), nullptr);
    EXPECT_FALSE(o->getIconSprite()->isVisible());
    step(3);
    EXPECT_FALSE(o->pickedUp);
}

// The whole way of a stored item: dropped by a dying enemy, drifting onto the plane, kept in its slot, chosen
// with a tap once the finger lifts, used by touching the bubble.
TEST_F(PickupTest, ADroppedItemIsStoredChosenAndUsedFromTheBubble) {
    std::string error;
    ASSERT_TRUE(engine::SpriteFrameCache::getInstance().addSpriteFramesWithFile("aircrafts_4.plist", &error)) << error;
    kcom::KRect hit(0.15f, 0.1f, 0.7f, 0.5f);
    plane->initTexture("aircrafts/F35/frame_", 29, 210.f, hit, ".png");
    step(30);  // settles at its steering height
    const engine::Vec2 home = plane->getPosition();

    GameObject* enemy = spawn(1, {home.x, home.y + 500.f}, GameObject::TEAM_ENEMY, 10.f);
    enemy->dropItem = KGameItemTypes::HP_ITEM_5;  // 300 hit points
    enemy->setHp(0);
    int frames = 0;
    while (!slot(0)->getItem() && frames < 120) {
        step(1);
        ++frames;
    }
    ASSERT_NE(slot(0)->getItem(), nullptr) << "never picked up";
    EXPECT_FLOAT_EQ(plane->hp, 1000.f);
    EXPECT_TRUE(inventory->getIndicator1()->isVisible());

    auto& touches = engine::EventDispatcher::getInstance();
    const engine::Vec2 away(home.x, 1500.f);
    touches.touchBegan(1, away);
    touches.touchEnded(1, away);  // the finger lifts: slow motion, the group fades in
    step(10);
    ASSERT_TRUE(inventory->getContainer()->isVisible());

    engine::Node* button = slot(0)->getButton();
    const engine::Size& size = button->getContentSize();
    const engine::Vec2 onSlot = button->convertToWorldSpace(engine::Vec2(0.5f * size.width, 0.5f * size.height));
    touches.touchBegan(2, onSlot);
    touches.touchEnded(2, onSlot);
    EXPECT_EQ(inventory->getActiveSlot(), slot(0));
    EXPECT_TRUE(inventory->getIndicator2()->isVisible());
    step(1);

    const engine::Vec2 bubble = inventory->getItemCon()->convertToWorldSpace(engine::Vec2());
    touches.touchBegan(3, bubble);
    EXPECT_FLOAT_EQ(plane->hp, 300.f);
    EXPECT_EQ(slot(0)->getItem(), nullptr);
    EXPECT_EQ(hintCount(), 1);
    EXPECT_FALSE(inventory->getIndicator2()->isVisible());
    touches.touchEnded(3, bubble);
    engine::SpriteFrameCache::getInstance().removeSpriteFramesFromFile("aircrafts_4.plist");
}

// --- item effects ----------------------------------------------------------------------

class ItemEffectTest : public items_test::ItemFixture {
protected:
    static void use(int32_t kind) {
        GameItem* item = ItemCatalogue::createGameItem(kind);
        ASSERT_NE(item, nullptr);
        item->perform();
    }
    // The plane's nose gun, inner wing guns and outer wing pods, numbered 0 to 4.
    void arm() {
        for (int i = 0; i < 5; ++i) {
            GameComponent* gun = scene()->createComponent();
            plane->addComponent(gun);
            guns.push_back(gun);
        }
    }
    std::vector<GameComponent*> guns;
};

TEST_F(ItemEffectTest, HpItemsSetANewTotalWithTheEasyBonus) {
    struct Case {
        int playMode;
        int32_t kind;
        float hp;
    };
    // clang-format off
    const Case cases[] = {
        {2, KGameItemTypes::HP_ITEM_0, 50.f},   {1, KGameItemTypes::HP_ITEM_0, 200.f},
        {2, KGameItemTypes::HP_ITEM_5, 300.f},  {1, KGameItemTypes::HP_ITEM_5, 450.f},
        {2, KGameItemTypes::HP_ITEM_8, 1000.f}, {1, KGameItemTypes::HP_ITEM_8, 1150.f},
        {2, KGameItemTypes::HP_ITEM_9, 777.f},  {1, KGameItemTypes::HP_ITEM_11, 777.f},  // no effect
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.playMode << " kind " << c.kind);
        GameModel::getInstance()->playMode = c.playMode;
        plane->setTotalHp(777.f);
        use(c.kind);
        // Maximum and current both take the total, also when it is lower than before.
        EXPECT_FLOAT_EQ(plane->hp, c.hp);
        EXPECT_FLOAT_EQ(plane->maxHp, c.hp + 0.1f);
    }
}

TEST_F(ItemEffectTest, AnHpItemAfterThePlaneDiedDoesNothing) {
    plane->setHp(0);
    ASSERT_FALSE(plane->active);
    EXPECT_EQ(scene()->character, nullptr);
    use(KGameItemTypes::HP_ITEM_8);
    EXPECT_FLOAT_EQ(plane->hp, 0.f);
    EXPECT_FALSE(plane->active);
}

TEST_F(ItemEffectTest, AnHpItemOnADyingPlaneDoesNothing) {
    plane->active = false;  // still the scene's plane, but its destruction has begun
    use(KGameItemTypes::HP_ITEM_8);
    EXPECT_FLOAT_EQ(plane->hp, 1000.f);
}

TEST_F(ItemEffectTest, NoseGunItemsStartTheirShotBudget) {
    arm();
    // Each pick fires its first shot at once.
    use(KGameItemTypes::BULLET_ITEM_0);
    EXPECT_LT(guns[0]->shotsLeft, 0);  // unlimited
    EXPECT_FLOAT_EQ(guns[0]->currentInfo.damage, 1.f);

    use(KGameItemTypes::BULLET_ITEM_1);
    EXPECT_EQ(guns[0]->shotsLeft, 599);
    EXPECT_FLOAT_EQ(guns[0]->currentInfo.damage, 2.f);
    use(KGameItemTypes::BULLET_ITEM_1);  // the same weapon again adds its shots
    EXPECT_EQ(guns[0]->shotsLeft, 1198);

    use(KGameItemTypes::BULLET_ITEM_4);  // another weapon replaces it
    EXPECT_EQ(guns[0]->shotsLeft, 599);
    EXPECT_FLOAT_EQ(guns[0]->currentInfo.damage, 16.f);
    EXPECT_EQ(guns[0]->currentInfo.texture, "bullets/bullet_big");
    for (size_t i = 1; i < guns.size(); ++i) EXPECT_EQ(guns[i]->shotsLeft, 0) << i;
}

TEST_F(ItemEffectTest, TheMissileItemArmsBothOuterPods) {
    arm();
    use(KGameItemTypes::MISSILE_ITEM_1);
    EXPECT_EQ(guns[3]->shotsLeft, 7);  // fired at once
    EXPECT_EQ(guns[4]->shotsLeft, 8);  // 0.7 s later
    EXPECT_EQ(guns[3]->currentInfo.bulletKind, 3);
    EXPECT_EQ(guns[4]->currentInfo.bulletKind, 3);
    EXPECT_EQ(guns[0]->shotsLeft, 0);
    step(45);
    EXPECT_EQ(guns[4]->shotsLeft, 7);
}

TEST_F(ItemEffectTest, BulletItemsNeedALivePlane) {
    arm();
    plane->active = false;
    use(KGameItemTypes::BULLET_ITEM_2);
    EXPECT_EQ(guns[0]->shotsLeft, 0);
}

TEST_F(ItemEffectTest, TheMissileCarpetOpensAShortSlowMotion) {
    struct Case {
        const char* what;
        bool fingerDown;
        bool planeGone;
        float scaleAfter;
    };
    const Case cases[] = {
        {"finger down", true, false, 1.f},
        {"finger lifted: until the next touch", false, false, GameScene::SLOW_MOTION_SCALE},
        {"plane gone", false, true, 1.f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        setTimeScale(1.f);
        plane->fingerDown = c.fingerDown;
        if (c.planeGone) scene()->character = nullptr;
        engine::Node* bullets = scene()->airLayers->bulletLayer;
        const size_t before = bullets->getChildrenCount();
        use(KGameItemTypes::MILITARY_CALL_1);
        EXPECT_GE(bullets->getChildrenCount(), before + 32);  // the carpet is on its way

        // 0.5 s of game time at full speed, then slow motion ...
        step(28);
        EXPECT_FLOAT_EQ(timeScale(), 1.f);
        step(4);
        EXPECT_FLOAT_EQ(timeScale(), GameScene::SLOW_MOTION_SCALE);
        // ... whose remaining 0.5 s of game time take 2.5 s.
        step(145);
        EXPECT_FLOAT_EQ(timeScale(), GameScene::SLOW_MOTION_SCALE);
        step(10);
        EXPECT_FLOAT_EQ(timeScale(), c.scaleAfter);
        scene()->character = plane;
    }
}

TEST_F(ItemEffectTest, TheBomberCallSendsTheSupportBomber) {
    use(KGameItemTypes::MILITARY_CALL_2);
    bool found = false;
    for (GameObject* o : live()) found = found || o->getName().rfind("military_3_", 0) == 0;
    EXPECT_TRUE(found);
    EXPECT_FLOAT_EQ(timeScale(), 1.f);
}

}  // namespace
