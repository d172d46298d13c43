#pragma once

#include "engine/core/Math.h"
#include "game/combat/KBulletInfo.h"
#include "game/world/GameObject.h"

namespace kavro {

// Everything a turret fires: takes its look, hit rectangle, heading, damage and
// collision settings from its bullet info and reports its hits.
class Bullet : public GameObject {
public:
    static Bullet* create();

    void onSizeInited() override;
    // The target shows the impact; hits on anything but the player's plane tell the stage run (one hit sound).
    void impactObj(GameObject* other, const engine::Vec2& point, float rotation) override;

    // position in battlefield space, angle in degrees.
    virtual void initialize(KBulletInfo& info, const engine::Vec2& position, float angle);

    KBulletInfo info;

protected:
    Bullet() = default;
};

}  // namespace kavro
