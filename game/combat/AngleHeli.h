#pragma once

#include "game/combat/Helicopter.h"

namespace kavro {

class GameComponent;

// The gunship on a path that turns its body to the direction of travel.
class AngleHeli : public Helicopter {
public:
    static AngleHeli* create();
    bool init() override;

    void update(float dt) override;
    // Resets keep the body facing its direction of travel.
    void reset() override;
    void resetForInGamePool() override;
    void initTexture(const std::string& prefix, char type, float height, kcom::KRect& hitFraction,
                     const std::string& suffix) override;
    // The bank from heading changes first, then the rotor.
    void updateAngle(float dt) override;

    // The gun; throws "MUST set team before init component" without a team.
    virtual void initComponents();

    GameComponent* gun = nullptr;
    float fireRange = 0.f;

protected:
    AngleHeli() = default;
};

}  // namespace kavro
