#include "game/world/GameLayers.h"

#include "game/app/GameUtils.h"
#include "game/world/GameObject.h"

namespace kavro {

namespace {

// A helicopter slot: when it moves, so do the bodies in it (their kept transforms and contact-grid places).
class SlotNode : public engine::Node {
public:
    static SlotNode* create() { return engine::initAndAutorelease(new SlotNode()); }

protected:
    void onTransformChanged() override { GameObject::notePlaceOf(this); }

private:
    SlotNode() = default;
};

}  // namespace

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
        engine::Node* slot = SlotNode::create();
        slot->setScale(s);
        // Keeps the screen centre where it is under the slot's scale.
        slot->setPosition(GameUtils::SCREEN_W * (1.f - s) * 0.5f, GameUtils::SCREEN_H * (1.f - s) * 0.5f);
        heliSlotLayer->addChild(slot);
        heliSlots.insert(heliSlots.begin(), slot);
    }
}

bool GameLayers::isHeliSlot(const engine::Node* n) {
    return dynamic_cast<const SlotNode*>(n) != nullptr;
}

engine::Node* GameLayers::getHeliSlot(int index) const {
    if (index < 0 || static_cast<size_t>(index) >= heliSlots.size()) return nullptr;
    return heliSlots[static_cast<size_t>(index)];
}

}  // namespace kavro
