#include "app/GameFingerPlaces.h"

#include <algorithm>

#include "engine/backends/desktop/VirtualFinger.h"
#include "engine/input/EventDispatcher.h"
#include "engine/ui/Button.h"
#include "engine/ui/Helper.h"
#include "game/combat/Character.h"
#include "game/items/Inventory.h"
#include "game/stage/InGame.h"
#include "game/world/GameScene.h"

namespace kavro {

namespace {

// How far from a slot's edge the finger goes down when it steers around the slot.
constexpr float OFF_A_SLOT = 8.f;

// The plane while the player may steer it: not before the stage made it, not in a pause, not in the fly-out.
Character* steerablePlane(GameScene* scene) {
    if (!scene || scene->isPaused || !scene->character) return nullptr;
    Character* plane = scene->character;
    if (!plane->active || !plane->controlEnabled || !plane->touchListener || !plane->getParent()) return nullptr;
    return plane;
}

engine::Vec2 centreInWorld(const engine::Node* node) {
    const engine::Size& s = node->getContentSize();
    return node->convertToWorldSpace(engine::Vec2(s.width * 0.5f, s.height * 0.5f));
}

bool shownOnScreen(const engine::Node* node) {
    for (; node; node = node->getParent())
        if (!node->isVisible()) return false;
    return true;
}

}  // namespace

bool GameFingerPlaces::restPoint(engine::Vec2& at) {
    Character* plane = steerablePlane(GameScene::running());
    if (!plane) return false;
    // Below the plane, where a thumb would be: the plane asks for the finger's x, so it does not jump.
    const engine::Vec2 p = plane->getParent()->convertToWorldSpace(plane->getPosition());
    at = engine::Vec2(p.x, p.y - plane->getContentSize().height * plane->getScaleY());
    // The lower item slot lies there too. A slot holding an item takes the touch, so steering after a lift would
    // choose the item and leave the game slow: go around it, the plane reads only the finger's x.
    if (!plane->inventory) return true;
    const auto& slots = plane->inventory->getSlots();
    for (size_t pass = 0; pass < slots.size(); ++pass) {
        const engine::ui::Button* taker = nullptr;
        for (const InventorySlot* slot : slots) {
            const engine::ui::Button* button = slot ? slot->getButton() : nullptr;
            if (button && button->isTouchEnabled() && button->isEnabled() && button->isTouchable(at)) taker = button;
        }
        if (!taker) break;
        const engine::Size& s = taker->getContentSize();
        const engine::Vec2 a = taker->convertToWorldSpace(engine::Vec2());
        const engine::Vec2 b = taker->convertToWorldSpace(engine::Vec2(s.width, s.height));
        const float below = std::min(a.y, b.y) - OFF_A_SLOT;
        at.y = below >= 0.f ? below : std::max(a.y, b.y) + OFF_A_SLOT;
    }
    return true;
}

bool GameFingerPlaces::slotPoint(int index, engine::Vec2& at) {
    Character* plane = steerablePlane(GameScene::running());
    if (!plane || !plane->inventory || index < 0) return false;
    const auto& slots = plane->inventory->getSlots();
    if (static_cast<size_t>(index) >= slots.size() || !slots[index] || !slots[index]->getItem()) return false;
    engine::ui::Button* button = slots[index]->getButton();
    if (!button || !shownOnScreen(button)) return false;
    at = centreInWorld(button);
    return true;
}

bool GameFingerPlaces::usePoint(engine::Vec2& at) {
    GameScene* scene = GameScene::running();
    Character* plane = steerablePlane(scene);
    if (!plane || !plane->inventory || !plane->inventory->getActiveSlot()) return false;
    // The bubble's point is in the scene's space, as the plane reads its touches.
    at = scene->convertToWorldSpace(plane->inventory->bubblePosition());
    return true;
}

void GameFingerPlaces::pause(bool focusLost) {
    GameScene* scene = GameScene::running();
    if (!scene) return;
    InGame* run = scene->getStageRun();
    if (steerablePlane(scene) && run) {
        // What the pause button does; it is hidden while a finger is down, Esc is not.
        scene->setPause(true);
        run->showPausePopup();
        return;
    }
    // Esc again leaves the pause as the popup's resume button does; a lost focus never resumes.
    if (focusLost || !scene->isPaused || !run || !run->pausePopup || !shownOnScreen(run->pausePopup)) return;
    engine::Node* resume = engine::ui::Helper::seekWidgetByName(run->pausePopup, "resumeBtn");
    if (!resume || !shownOnScreen(resume)) return;
    const engine::Vec2 at = centreInWorld(resume);
    engine::EventDispatcher& ed = engine::EventDispatcher::getInstance();
    ed.touchBegan(engine::VirtualFinger::TOUCH_ID, at);
    ed.touchEnded(engine::VirtualFinger::TOUCH_ID, at);
}

}  // namespace kavro
