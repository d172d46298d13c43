#pragma once

#include "game/combat/LinearBullet.h"

namespace kavro {

class PathObject;

// A linear bullet with a flame and a smoke trail; made new for every shot.
class StraightMissile : public LinearBullet {
public:
    static StraightMissile* create();
    bool init() override;

    void update(float dt) override;
    void onSizeInited() override;
    void onEnteredScene() override;

    float smokeSize = 0.f;
    float maxSmokeSize = 0.f;
    // Lifetime of each smoke puff.
    float puffLife = 0.3f;
    PathObject* flame = nullptr;  // a child, at the tail
    float smokeTimer = 0.f;
    float smokeInterval = 0.025f;

protected:
    StraightMissile() = default;
};

}  // namespace kavro
