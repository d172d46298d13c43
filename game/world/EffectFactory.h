#pragma once

#include <cstdint>

#include "engine/core/Math.h"
#include "game/world/KEffectType.h"

namespace engine {
class Node;
}

namespace kavro {

class BaseEffect;
class GameObject;

// What the in-game scene's effect factory makes of each effect kind.
struct KEffectSpec {
    KEffectType kind;
    const char* framePrefix;  // frame k is framePrefix + k + ".png"
    int8_t frames;            // default frame count
    float frameDelay;
    bool removeWhenDone;
    bool loop;
    float fadeDuration;
    int32_t limit;  // live effects of the kind above which a new one is refused
    bool addToParent;
    bool placed;  // takes the requested position and rotation
};

// The in-game scene's effect factory (GameScene::createEffect): takes an effect
// from the object pool, configures it by kind and puts it in its layer.
class EffectFactory {
public:
    // Where effects go and what a big explosion shakes.
    struct Stage {
        engine::Node* airEffectLayer = nullptr;
        engine::Node* mapEffectLayer = nullptr;
        float* shakeAmount = nullptr;
    };

    // Null for kinds that make nothing (0, 4, above 8).
    static const KEffectSpec* specOf(KEffectType kind);
    // The effect's height for a requested size (after the source's slot scale).
    static float heightFor(KEffectType kind, float size);

    // position in battlefield space; frames 0: the kind's default; parent null: the stage's effect
    // layer (the map's when the source flies in the map layers). Null when refused.
    static BaseEffect* createEffect(const Stage& stage, KEffectType kind, GameObject* source,
                                    const engine::Vec2& position, float rotation, float size, char frames,
                                    engine::Node* parent);
};

}  // namespace kavro
