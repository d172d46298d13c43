#pragma once

#include <cstdint>

namespace kavro {

// Effect kinds of the scene's effect factory; 0, 4 and values above 8 make nothing.
enum KEffectType : int32_t {
    NO_EFFECT = 0,
    NORMAL_EXPLODE = 1,
    SMALL_EXPLODE = 2,
    BIG_EXPLODE = 3,
    BULLET_IMPACT = 5,
    MISSILE_TAIL = 6,
    MISSILE_SMOKE_1 = 7,
    MISSILE_SMOKE_2 = 8,
};

}  // namespace kavro
