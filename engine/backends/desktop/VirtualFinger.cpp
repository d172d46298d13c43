#include "engine/backends/desktop/VirtualFinger.h"

#include <algorithm>
#include <cmath>

#include "engine/backends/desktop/FingerPlaces.h"
#include "engine/input/EventDispatcher.h"

namespace engine {

void VirtualFinger::setStick(float x, float y) {
    stickX_ = std::clamp(x, -1.f, 1.f);
    stickY_ = std::clamp(y, -1.f, 1.f);
}

Vec2 VirtualFinger::direction() const {
    const uint8_t k = keys_ | padKeys_;
    Vec2 d(static_cast<float>(((k & RIGHT) ? 1 : 0) - ((k & LEFT) ? 1 : 0)),
           static_cast<float>(((k & UP) ? 1 : 0) - ((k & DOWN) ? 1 : 0)));
    if (d.x != 0.f || d.y != 0.f) return d;
    // A radial dead zone; past it the push is rescaled so that steering starts from zero, not with a jump.
    const float len = std::sqrt(stickX_ * stickX_ + stickY_ * stickY_);
    if (len < DEAD_ZONE) return Vec2();
    const float k2 = std::min(1.f, (len - DEAD_ZONE) / (1.f - DEAD_ZONE)) / len;
    return Vec2(stickX_ * k2, -stickY_ * k2);  // design y runs up
}

bool VirtualFinger::goDown(const Vec2& at) {
    at_ = at;
    down_ = true;
    EventDispatcher::getInstance().touchBegan(TOUCH_ID, at_);
    return true;
}

void VirtualFinger::step(float realDt, const Rect& visible) {
    Vec2 rest;
    const bool steerable = places_ && places_->restPoint(rest);
    if (!steerable) {
        // Left the stage (or paused): a held finger must not land on whatever comes next.
        if (down_) cancel();
        pendingUse_ = false;
        return;
    }
    if (pendingUse_) {
        pendingUse_ = false;
        Vec2 use;
        if (!down_ && places_->usePoint(use)) goDown(use);
    }
    const Vec2 d = direction();
    if (d.x == 0.f && d.y == 0.f) return;
    if (!down_) {
        // Steering again ends a lift, as a finger put back on the glass does.
        goDown(rest);
        return;
    }
    const float reach = SPEED * visible.size.width * std::max(realDt, 0.f);
    at_.x = std::clamp(at_.x + d.x * reach, visible.origin.x, visible.origin.x + visible.size.width);
    at_.y = std::clamp(at_.y + d.y * reach, visible.origin.y, visible.origin.y + visible.size.height);
    EventDispatcher::getInstance().touchMoved(TOUCH_ID, at_);
}

void VirtualFinger::toggleLift() {
    if (down_) {
        down_ = false;
        pendingUse_ = false;
        EventDispatcher::getInstance().touchEnded(TOUCH_ID, at_);
        return;
    }
    Vec2 rest;
    if (places_ && places_->restPoint(rest)) goDown(rest);
}

void VirtualFinger::pickSlot(int index) {
    Vec2 slot;
    if (down_ || !places_ || !places_->slotPoint(index, slot)) return;
    EventDispatcher& ed = EventDispatcher::getInstance();
    ed.touchBegan(TOUCH_ID, slot);
    ed.touchEnded(TOUCH_ID, slot);
    // The tap's click lands in this frame; the item is used with the next touch, as a player's would be.
    pendingUse_ = true;
}

void VirtualFinger::cancel() {
    if (!down_) return;
    down_ = false;
    EventDispatcher::getInstance().touchCancelled(TOUCH_ID, at_);
}

void VirtualFinger::releaseAll() {
    keys_ = padKeys_ = 0;
    stickX_ = stickY_ = 0.f;
}

}  // namespace engine
