#pragma once

#include "game/combat/Helicopter.h"

namespace kavro {

class GameComponent;

// A helicopter gunship on a combined path: fires bursts at the player's plane
// only while it faces the plane and the plane is in range.
class HeliMob : public Helicopter {
public:
    static HeliMob* create();
    bool init() override;

    void update(float dt) override;
    void setMoveDatas(const std::vector<MoveData*>& steps) override;
    void initTexture(const std::string& prefix, char type, float height, kcom::KRect& hitFraction,
                     const std::string& suffix) override;

    // The gun; throws "MUST set team before init component" without a team.
    virtual void initComponents();

    GameComponent* gun = nullptr;
    float fireRange = 0.f;

protected:
    HeliMob() = default;
};

}  // namespace kavro
