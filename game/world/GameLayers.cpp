#include "game/world/GameLayers.h"

#include "game/app/GameUtils.h"

namespace kavro {

GameLayers* GameLayers::create() {
    return engine::initAndAutorelease(new GameLayers());
}

bool GameLayers::init() {
    if (!Node::init()) return false;
    // Creation order is drawing order.
    engine::Node** layers[] = {&tileLayer,      &spareLayer,  &lowCloudLayer, &heliSlotLayer, &airLayer,
                               &highCloudLayer, &effectLayer, &bulletLayer,   &itemLayer};
    for (engine::Node** l : layers) {
        *l = engine::Node::create();
        addChild(*l);
    }
    return true;
}

void GameLayers::initHeliSlots() {
    if (!heliSlots.empty()) return;
    heliSlots.reserve(HELI_SLOT_COUNT);
    for (int k = 0; k < HELI_SLOT_COUNT; ++k) {
        const float s = HELI_SLOT_MIN_SCALE + HELI_SLOT_SCALE_STEP * static_cast<float>(k);
        engine::Node* slot = engine::Node::create();
        slot->setScale(s);
        // Keeps the screen centre where it is under the slot's scale.
        slot->setPosition(GameUtils::SCREEN_W * (1.f - s) * 0.5f, GameUtils::SCREEN_H * (1.f - s) * 0.5f);
        heliSlotLayer->addChild(slot);
        heliSlots.insert(heliSlots.begin(), slot);
    }
}

engine::Node* GameLayers::getHeliSlot(int index) const {
    if (index < 0 || static_cast<size_t>(index) >= heliSlots.size()) return nullptr;
    return heliSlots[static_cast<size_t>(index)];
}

}  // namespace kavro
