#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/Node.h"

namespace kavro {

// Which layer set an object was added to.
enum KGameLayerType : int32_t {
    MAP_LAYERS = 0,
    AIR_LAYERS = 1,
};

// One set of the stage's layer nodes, bottom first. Nodes three levels below
// the in-game scene (scene -> stage run -> layer set -> layer) are the
// battlefield: object positions are given in their space.
class GameLayers : public engine::Node {
public:
    static constexpr int HELI_SLOT_COUNT = 10;
    static constexpr float HELI_SLOT_MIN_SCALE = 0.37f;
    static constexpr float HELI_SLOT_SCALE_STEP = 0.07f;

    static GameLayers* create();
    bool init() override;

    // Ten depth slots in heliSlotLayer: heliSlots[0] is the full-size one, drawn on top.
    void initHeliSlots();
    engine::Node* getHeliSlot(int index) const;
    // Whether `n` is a helicopter slot of some layer set (its moves are reported, GameObject::notePlaceOf).
    static bool isHeliSlot(const engine::Node* n);

    engine::Node* tileLayer = nullptr;
    engine::Node* spareLayer = nullptr;
    engine::Node* lowCloudLayer = nullptr;
    engine::Node* heliSlotLayer = nullptr;
    engine::Node* airLayer = nullptr;
    engine::Node* highCloudLayer = nullptr;
    engine::Node* effectLayer = nullptr;
    engine::Node* bulletLayer = nullptr;
    engine::Node* itemLayer = nullptr;
    std::vector<engine::Node*> heliSlots;

protected:
    GameLayers() = default;
};

}  // namespace kavro
