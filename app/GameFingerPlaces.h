#pragma once

#include "engine/backends/desktop/FingerPlaces.h"

namespace kavro {

// Where the desktop's keyboard and gamepad finger may go in this game: on the player's plane while it can be
// steered, on the item slots and the bubble, and the pause that the pause button and the pause popup give.
class GameFingerPlaces : public engine::FingerPlaces {
public:
    bool restPoint(engine::Vec2& at) override;
    bool slotPoint(int index, engine::Vec2& at) override;
    bool usePoint(engine::Vec2& at) override;
    void pause(bool focusLost) override;
};

}  // namespace kavro
