#pragma once

#include "game/world/AngleObject.h"

namespace kavro {

class GameComponent;

// A large plane with two self-aiming turrets that fire while it is in the
// upper half of the screen.
class SimpleRangePlane : public AngleObject {
public:
    static SimpleRangePlane* create();
    bool init() override;

    void update(float dt) override;

    // Two turning guns on the wings; throws when the team is not set yet.
    void initComponents();

    GameComponent* leftGun = nullptr;
    GameComponent* rightGun = nullptr;
    float fireBandHeight = 0.f;
    float fireBandBottom = 0.f;

protected:
    SimpleRangePlane() = default;
};

}  // namespace kavro
