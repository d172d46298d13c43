#pragma once

#include "game/combat/AttackRunPlane.h"

namespace kavro {

class GameComponent;

// A fighter on the attack run with its gun open while lined up with the player's plane during the homing run.
class JetPlane : public AttackRunPlane {
public:
    // The gun opens only while the nose is this close to the heading to the target.
    static constexpr float AIM_TOLERANCE = 10.f;

    static JetPlane* create();

    // One gun; throws when the team is not set yet.
    void initComponents();

    GameComponent* gun = nullptr;

protected:
    JetPlane();

    // The per-frame gun rule of the homing run.
    void updateHomingRun() override;
    void holdFire() override;
};

}  // namespace kavro
