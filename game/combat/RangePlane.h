#pragma once

#include "game/world/AngleObject.h"

namespace kavro {

class GameComponent;

// A gunship plane with one fixed gun that fires bursts while it faces the
// player's plane within range.
class RangePlane : public AngleObject {
public:
    static constexpr float AIM_TOLERANCE = 10.f;

    static RangePlane* create();
    bool init() override;

    void update(float dt) override;

    // One gun behind the body; throws when the team is not set yet.
    void initComponents();

    GameComponent* gun = nullptr;
    float fireRange = 0.f;

protected:
    RangePlane() = default;
};

}  // namespace kavro
