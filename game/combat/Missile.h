#pragma once

#include "engine/core/Ref.h"
#include "game/combat/Bullet.h"
#include "game/world/MoveData.h"

namespace kavro {

class PathObject;

// A homing missile: hunts a target of its kind for homingTime seconds on a
// turning, accelerating path, then flies straight on. Flame and smoke trail.
class Missile : public Bullet {
public:
    static Missile* create();
    bool init() override;

    void initialize(KBulletInfo& info, const engine::Vec2& position, float angle) override;
    void update(float dt) override;
    void onSizeInited() override;
    void onEnteredScene() override;
    void playExplodeAnim() override;

    float homingTime = 5.f;
    float flightTime = 0.f;
    float smokeSize = 0.f;
    float maxSmokeSize = 0.f;
    PathObject* flame = nullptr;  // a child, at the tail
    float smokeTimer = 0.f;
    float smokeInterval = 0.025f;

protected:
    Missile() = default;

    // Once homing is over, restarted from the current position every frame.
    engine::RefPtr<LinearMoveData> straight_;
};

}  // namespace kavro
