#pragma once

#include <array>
#include <cstdint>

#include "game/stage/InGameObjectType.h"

namespace kavro {

class GameObject;
class GameScene;

// Turns a stage script's object kind into a live object in the right layer:
// a pooled enemy of that kind when one is parked, otherwise a new one made by
// the scene's factory with its texture, hit shapes and turrets. Uses nothing
// of the stage run, only the scene it is given.
class ObjectCatalogue {
public:
    // kind: an InGameObjectType; item: a KGameItemType (only the item plane and the pickup use item and autoItem).
    // slotIndex picks the helicopter depth slot (the bomber's too, where 0 means the air layer).
    // Null for a kind without an entry (0, 13, outside 1..15), and for a slot the layer set does not have.
    static GameObject* createInGameObject(GameScene* scene, int32_t kind, int32_t item, bool autoItem, float scaleDur,
                                          float scaleDelay, float startScale, float endScale, int32_t zOrder,
                                          int32_t slotIndex);

    struct PoolFill {
        int32_t kind;
        int count;
    };
    // What the warm-up parks in the enemy pools before the first task runs.
    static constexpr std::array<PoolFill, 7> WARM_POOLS{{
        {InGameObjectTypes::MOB_1, 50},
        {InGameObjectTypes::MOB_2, 30},
        {InGameObjectTypes::MOB_3, 30},
        {InGameObjectTypes::MOB_4, 30},
        {InGameObjectTypes::MOB_5, 10},
        {InGameObjectTypes::HELI_MOB_1, 10},
        {InGameObjectTypes::HELI_MOB_2, 20},
    }};
    // Makes the WARM_POOLS enemies, parks them at y = -1000 and destroys them; the scene's next update
    // hands them to the pool.
    static void warmEnemyPools(GameScene* scene);
};

}  // namespace kavro
