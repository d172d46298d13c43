#pragma once

#include "game/world/AngleObject.h"

namespace kavro {

// A turning body that keeps its facing while it slides around (helicopters,
// the player's plane): it banks toward the side it moves to, turns slowly only
// when the travel direction is far off, and returns to a fixed rotation when idle.
class FixRotObject : public AngleObject {
public:
    static FixRotObject* create();
    bool init() override;

    void update(float dt) override;
    void onEnter() override;
    void onExit() override;

    void reset() override;
    void destroy() override;
    void startMoving() override;
    void stopMoving() override;
    void movingNext() override;
    void resetForInGamePool() override;
    void initTexture(const std::string& prefix, char type, float height, kcom::KRect& hitFraction,
                     const std::string& suffix) override;
    void updateAngle(float dt) override;

    // Turns toward fixedRot at turnSpeed; nothing when there is none.
    void updateToFixedRot(float dt);

    bool levelOut = false;
    float fixedRot = NO_ROTATION;
    float turnSpeed = 20.f;
    engine::Vec2 lastPos;
    bool started = false;
    float levelOutFraction = 0.3f;

protected:
    FixRotObject() = default;
};

}  // namespace kavro
