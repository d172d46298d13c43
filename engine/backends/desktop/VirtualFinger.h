#pragma once

#include <cstdint>

#include "engine/core/Math.h"

namespace engine {

class FingerPlaces;

// A finger on the screen played from the keyboard and a gamepad, so that the game sees the same touches as
// from a phone and needs no rules of its own. Steering puts the finger down where the game says it rests and
// drags it; the lift key takes it off (and puts it back), a slot key taps an item slot while it is off and
// then puts the finger down where the item is used.
class VirtualFinger {
public:
    // Apart from the mouse (0) and real fingers (from 1, below 2^30).
    static constexpr int TOUCH_ID = 0x40000001;
    // Visible widths per second at full tilt: the plane, at two screen heights a second, keeps up.
    static constexpr float SPEED = 1.f;
    // A stick pushed less than this far is at rest (worn sticks drift).
    static constexpr float DEAD_ZONE = 0.25f;

    enum Key : uint8_t { LEFT = 1, RIGHT = 2, UP = 4, DOWN = 8 };

    void setPlaces(FingerPlaces* places) { places_ = places; }
    FingerPlaces* places() const { return places_; }

    // Direction keys held, a mask of Key: the keyboard's and the pad's buttons apart, so that one letting go
    // does not stop the other.
    void setKeys(uint8_t keyboard) { keys_ = keyboard; }
    uint8_t keys() const { return keys_; }
    void setPadButtons(uint8_t pad) { padKeys_ = pad; }
    uint8_t padButtons() const { return padKeys_; }
    // The stick, each axis -1..1 (y down, as SDL reports it).
    void setStick(float x, float y);
    float stickX() const { return stickX_; }
    float stickY() const { return stickY_; }

    // Moves the finger by `realDt` seconds of steering inside the visible design area and sends the touches.
    void step(float realDt, const Rect& visible);
    // The lift key: off when down, back down at the rest point when off.
    void toggleLift();
    // A slot key: taps slot `index` while the finger is off; the finger goes down at the use point next step.
    void pickSlot(int index);
    // Ends the touch without a lift (focus lost, a pause): the game takes a cancel as nothing happened.
    void cancel();
    // The dispatcher cancelled every touch itself: only forget ours.
    void forget() { down_ = false; }
    // Lets go of every direction (key-ups are lost once the window loses the keyboard).
    void releaseAll();

    bool isDown() const { return down_; }
    const Vec2& position() const { return at_; }

private:
    Vec2 direction() const;
    bool goDown(const Vec2& at);

    FingerPlaces* places_ = nullptr;
    uint8_t keys_ = 0, padKeys_ = 0;
    float stickX_ = 0.f, stickY_ = 0.f;
    bool down_ = false;
    bool pendingUse_ = false;
    Vec2 at_;
};

}  // namespace engine
