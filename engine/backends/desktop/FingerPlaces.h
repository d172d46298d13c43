#pragma once

#include "engine/core/Math.h"

namespace engine {

// What only the game on top knows about where a finger may go, asked by the desktop's keyboard and gamepad
// finger (VirtualFinger). Points are in design units; each answer may change from frame to frame.
class FingerPlaces {
public:
    virtual ~FingerPlaces() = default;

    // Where the finger goes down to steer; false while there is nothing to steer (menus, a paused game).
    virtual bool restPoint(Vec2& at) = 0;
    // The button of item slot `index` (from 0); false while it cannot be tapped.
    virtual bool slotPoint(int index, Vec2& at) = 0;
    // Where the finger goes down after a slot was picked, so that its item is used.
    virtual bool usePoint(Vec2& at) = 0;
    // Esc, Back or Start; `focusLost` when the window lost the keyboard instead.
    virtual void pause(bool focusLost) = 0;
};

}  // namespace engine
