#pragma once

#include "game/world/MoveData.h"

namespace kavro {

class GameObject;
class PathObject;

// The part of the in-game scene that homing steps need: its target search and
// the marks on its live objects. The in-game scene implements it and installs
// itself for as long as it exists; without one, homing finds nothing.
class TargetFinder {
public:
    virtual ~TargetFinder() = default;

    virtual GameObject* findTarget(KTargetType type, PathObject* seeker, bool exclusive, float minDistance,
                                   float fromRotation, float toRotation) = 0;
    // Clears isTargeted on every live object of the scene.
    virtual void clearTargetMarks() = 0;

    static TargetFinder* current() { return current_; }
    static void setCurrent(TargetFinder* finder) { current_ = finder; }

private:
    static inline TargetFinder* current_ = nullptr;
};

}  // namespace kavro
