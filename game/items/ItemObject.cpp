/*
 * Lets a floating item drift down the screen and hands it over when the player's plane touches it.
 * After create, initItem loads the item and sizes the frame, and startStraightMove sets it going.
 * update spins the frame and tests for the plane; on a hit, onPickedUp performs the item or passes
 * it to the inventory. Later updates play a short burst and then destroy the pickup.
 */
#include "game/items/ItemObject.h"

#include <vector>

#include "engine/render/Sprite.h"
#include "game/app/GameUtils.h"
#include "game/app/GlobalVals.h"
#include "game/items/GameItem.h"
#include "game/items/Inventory.h"
#include "game/services/SoundManager.h"
#include "game/stage/ItemCatalogue.h"
#include "game/world/GameScene.h"

namespace kavro {

namespace {

// A frame sprite, or an empty one when the atlas lacks the frame (the pickup then still works).
engine::Sprite* frameOrEmpty(const char* name) {
    engine::Sprite* s = engine::Sprite::createWithSpriteFrameName(name);
    return s ? s : engine::Sprite::create();
}

}  // namespace

ItemObject* ItemObject::create() {
    return engine::initAndAutorelease(new ItemObject());
}

bool ItemObject::init() {
    if (!GameObject::init()) return false;
    faceDirection = false;
    pointCollider = 0;

    frameSprite = frameOrEmpty(FRAME_NAME);
    bodyNode->addChild(frameSprite);
    const engine::Size frame = frameSprite->getContentSize();
    // Centred on the origin: a frame of 100 by 80 gives (-50, -40, 100, 80).
    setRect(-0.5f * frame.width, -0.5f * frame.height, frame.width, frame.height);
    bodyNode->setCascadeOpacityEnabled(true);

    iconSprite = engine::Sprite::create();
    bodyNode->addChild(iconSprite);

    autoIcon = frameOrEmpty(AUTO_ICON_NAME);
    // Hangs the badge right below the frame: heights 120 and 40 put its centre at -60 - 20 = -80.
    autoIcon->setPosition(0.f, -0.5f * frame.height - 0.5f * autoIcon->getContentSize().height);
    bodyNode->addChild(autoIcon);
    return true;
}

ItemObject::~ItemObject() {
    // Covers a pickup that goes away without destroy; after destroy the pointer is null and
    // nothing happens.
    releaseItem();
}

void ItemObject::releaseItem() {
    if (!gameItem) return;
    gameItem->release();
    gameItem = nullptr;
}

void ItemObject::initItem(int32_t kind, bool autoUse) {
    autoIcon->setVisible(autoUse);

    const engine::Size frame = frameSprite->getContentSize();
    const float height = FRAME_HEIGHT * GlobalVals::sr;
    // Fits the frame to the wanted height: with sr at 1, a 240 tall frame gets 0.5. The fallback
    // of 1 avoids dividing by zero when the frame sprite is empty.
    const float s = frame.height > 0.f ? height / frame.height : 1.f;
    bodyNode->setScale(s);
    setContentSize(engine::Size(frame.width * s, frame.height * s));
    // On screen as soon as any part of the frame is.
    screenRect = kcom::KRect(rect.x * s, rect.y * s, rect.width * s, rect.height * s);
    explodeScale = height;

    // Drops an earlier item, so initItem can load the same pickup again.
    releaseItem();
    gameItem = ItemCatalogue::createGameItem(kind);
    // A kind that yields no item leaves a pickup that still drifts, but update skips its hit test.
    if (!gameItem) {
        iconSprite->setVisible(false);
        return;
    }
    gameItem->retain();
    iconSprite->setVisible(iconSprite->setSpriteFrame(gameItem->getData()->icon));
}

void ItemObject::startStraightMove(const engine::Vec2& p) {
    LinearMoveData* step = LinearMoveData::create();
    step->hasStartPos = true;
    step->startPos = p;
    // Ends two screen heights below the start: from y = 1000 on a screen 800 tall, at -600.
    step->endPos = engine::Vec2(p.x, p.y - 2.f * GameUtils::SCREEN_H);
    step->easing = MoveData::EASE_LINEAR;
    step->speed = moveSpeed;
    setMoveDatas(std::vector<MoveData*>{step});
    startMoving();
}

void ItemObject::destroy() {
    releaseItem();
    GameObject::destroy();
}

void ItemObject::update(float dt) {
    GameObject::update(dt);
    if (!active) return;
    frameSprite->setRotation(frameSprite->getRotation() + FRAME_SPIN * dt);

    // Returning from this branch keeps the hit test from running again, so an item is handed over
    // once.
    if (pickedUp) {
        stopMoving();
        pickTime += dt;
        fadeTime += dt;
        // Checked before the opacity is worked out, which would otherwise fall below zero.
        // Halfway, at 0.1 of 0.2, the opacity is 127 and the scale 2.
        if (fadeTime >= fadeDuration) {
            destroy();
            return;
        }
        bodyNode->setOpacity(static_cast<uint8_t>(255.f - fadeTime / fadeDuration * 255.f));
        // The body swells from its frame's own size, past the fitted 120: a quick burst, not a zoom.
        bodyNode->setScale(1.f + 10.f * pickTime);
        return;
    }

    if (!gameItem) return;
    auto* scene = GameScene::running();
    GameObject* plane = scene ? scene->character : nullptr;
    if (!plane || !plane->active) return;
    if (checkRectHit(plane, plane->rect)) onPickedUp();
}

void ItemObject::onPickedUp() {
    pickedUp = true;
    SoundManager::getInstance()->playSound(MOVE, false);
    if (autoIcon->isVisible()) {
        // Keep the item alive through its own effects, then let it go.
        engine::RefPtr<GameItem> keep(gameItem);
        releaseItem();
        keep->perform();
        return;
    }
    auto* scene = GameScene::running();
    // The slot takes its own reference if it stores the item; the pickup keeps its reference until
    // destroy.
    if (scene && scene->inventory) scene->inventory->addToSlot(gameItem);
}

}  // namespace kavro
