#pragma once

#include "game/world/GameObject.h"

namespace engine {
class Sprite;
}

namespace kavro {

// The blast a destroyed bomber leaves: a growing circle that damages both
// sides in ticks while it lasts, then fades out without an explosion.
class DamageExplosion : public GameObject {
public:
    static constexpr const char* BLAST_FRAME = "effects/damage_explode/frame_0.png";

    static DamageExplosion* create();
    bool init() override;

    void update(float dt) override;
    kcom::KPoint* checkHit(GameObject* other) override;
    // The positions within radius() of its own: what checkHit reaches.
    ContactGrid::Box contactReach() const override;
    void checkInScene() override;

    // The current damage radius: half the blast's drawn height, capped at maxRadius.
    float radius() const;

    engine::Sprite* getBlastSprite() const { return blastSprite; }

    float age = 0.f;
    float growTime = 0.f;
    float fadeTime = 0.f;
    float fadeDuration = 0.3f;
    float maxRadius = 0.f;

protected:
    DamageExplosion() = default;

    engine::Sprite* blastSprite = nullptr;
};

}  // namespace kavro
