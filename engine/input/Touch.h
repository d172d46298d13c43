#pragma once

#include "engine/core/Math.h"

namespace engine {

// One finger (or the mouse). Locations are in design units, origin lower left.
class Touch {
public:
    Touch() = default;
    Touch(int id, const Vec2& location) : id_(id), location_(location), previous_(location), start_(location) {}

    int getId() const { return id_; }
    const Vec2& getLocation() const { return location_; }
    const Vec2& getPreviousLocation() const { return previous_; }
    const Vec2& getStartLocation() const { return start_; }
    Vec2 getDelta() const { return location_ - previous_; }

    void moveTo(const Vec2& location) {
        previous_ = location_;
        location_ = location;
    }

private:
    int id_ = 0;
    Vec2 location_, previous_, start_;
};

enum class TouchPhase { BEGAN, MOVED, ENDED, CANCELLED };

// What a touch callback receives alongside the touch.
class Event {
public:
    explicit Event(TouchPhase phase) : phase_(phase) {}
    TouchPhase getPhase() const { return phase_; }
    void stopPropagation() { stopped_ = true; }
    bool isStopped() const { return stopped_; }

private:
    TouchPhase phase_;
    bool stopped_ = false;
};

}  // namespace engine
