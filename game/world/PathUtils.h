#pragma once

#include "engine/core/Math.h"

namespace kavro {

class PathObject;

// Path templates for spawned enemies: each builds a short list of move steps,
// hands it to the object and starts it. Headings are degrees clockwise from up.
class PathUtils {
public:
    // Enter along p1 -> p2, turn toward r1 while flying on, leave straight for one screen height.
    // With useEasing the entry ramps speed*easeR0 -> speed*easeR1, the turn runs at speed*easeR1
    // and the exit ramps speed*easeR1 -> speed*easeR2, each ramp over easeDur seconds.
    static void sideDown(PathObject* obj, const engine::Vec2& p1, const engine::Vec2& p2, float r1, float speed,
                         float rotSpeed, bool fixDir, bool useEasing, float easeR0 = 2.f, float easeR1 = 0.5f,
                         float easeR2 = 2.f, float easeDur = 0.5f);
    // As sideDown, the entry given as d0 units from p1 along heading r0; the turn starts from r0.
    static void sideDown2(PathObject* obj, const engine::Vec2& p1, float r0, float d0, float r1, float speed,
                          float rotSpeed, bool fixDir, bool useEasing, float easeR0 = 2.f, float easeR1 = 0.5f,
                          float easeR2 = 2.f, float easeDur = 0.5f);
    // One line from `from` to `to`; the path ends there.
    static void straight(PathObject* obj, const engine::Vec2& from, const engine::Vec2& to, float speed);
    static void straight2(PathObject* obj, const engine::Vec2& from, float r0, float d0, float speed);
    // Enter p1 -> p2, turn to r1, fly d1, turn to r2, leave for one screen height; turns take the short way.
    static void topCurve(PathObject* obj, const engine::Vec2& p1, const engine::Vec2& p2, float r1, float r2, float d1,
                         float speed, float rotSpeed);
    static void topCurve2(PathObject* obj, const engine::Vec2& p1, float r0, float d0, float r1, float r2, float d1,
                          float speed, float rotSpeed);

private:
    static void sideDownSteps(PathObject* obj, const engine::Vec2& p1, const engine::Vec2& p2, float turnStart,
                              float r1, float speed, float rotSpeed, bool fixDir, bool useEasing, float easeR0,
                              float easeR1, float easeR2, float easeDur);
};

}  // namespace kavro
