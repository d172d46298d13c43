#pragma once

#include <vector>

#include "game/world/MoveData.h"

namespace kavro {

class GameObject;
class PathObject;

// The in-game scene's target search, over its live objects in order of addition.
class TargetSearch {
public:
    // Nearest targets must lie closer than this many screen heights.
    static constexpr float MAX_RANGE_SCREENS = 2.f;

    // An enemy seeker always gets `character` (possibly null). Otherwise a sector
    // (fromRotation and toRotation both given) takes the nearest opponent strictly
    // inside it; without one, `type` picks the nearest or the strongest. Distances
    // run between origins on the battlefield; the first object to reach the best
    // value wins ties.
    static GameObject* find(const std::vector<GameObject*>& objects, GameObject* character, KTargetType type,
                            PathObject* seeker, bool exclusive, float minDistance, float fromRotation,
                            float toRotation);
};

}  // namespace kavro
