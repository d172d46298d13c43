#pragma once

#include "game/world/AngleObject.h"

namespace kavro {

// A plain plane on a scripted path that whooshes once as it passes low.
class ArrowPlane : public AngleObject {
public:
    static ArrowPlane* create();
    bool init() override;

    void update(float dt) override;
    void resetForInGamePool() override;

    bool whooshPlayed = false;

protected:
    ArrowPlane() = default;
};

}  // namespace kavro
