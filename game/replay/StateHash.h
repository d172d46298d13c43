#pragma once

#include <cstdint>

namespace kavro {

class GameScene;

// One 64-bit hash of what decides play: every live object's kind, position, rotation, hit points and path step,
// the score, the plane's hit points and slow-motion count, and the random generator's state. Two runs that
// hash alike at every checkpoint played the same. Drawing-only state (effects' frames, the map's scroll, the
// head-up display) is left out on purpose: it follows from the rest.
class StateHash {
public:
    // `scene` may be null (no stage running): the score and the generator still count.
    static uint64_t of(const GameScene* scene);
};

}  // namespace kavro
