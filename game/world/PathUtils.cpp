/*
 * Builds lists of move steps, straight lines and turns, and sets an object flying along them.
 * Small helpers create one step at a time. The public templates put those steps in order and pass
 * them to play(), which loads the list and starts the object. The variants with a heading and
 * distance turn these into an end point and then call the point-to-point version.
 */
#include "game/world/PathUtils.h"

#include <vector>

#include "game/app/GameUtils.h"
#include "game/world/MoveData.h"
#include "game/world/PathObject.h"

namespace kavro {

namespace {

// Heading 180 is straight down, so 200 units from (100, 900) ends at (100, 700).
engine::Vec2 along(const engine::Vec2& from, float heading, float distance) {
    engine::Vec2 n;
    GameUtils::rotToNormal(heading, n);
    return from + n * distance;
}

LinearMoveData* lineTo(const engine::Vec2& from, const engine::Vec2& to, float speed) {
    LinearMoveData* m = LinearMoveData::create();
    m->startPos = from;
    m->hasStartPos = true;
    m->endPos = to;
    m->speed = speed;
    m->easing = MoveData::EASE_LINEAR;
    return m;
}

// Carries no start or end point, because where the preceding turn ends is not known while the list
// is built.
LinearMoveData* lineOn(float length, float speed) {
    LinearMoveData* m = LinearMoveData::create();
    m->followHeading = true;
    m->length = length;
    m->speed = speed;
    m->easing = MoveData::EASE_LINEAR;
    return m;
}

RotMoveData* turnTo(float targetAngle, float rotSpeed, bool fixDir, float speed) {
    RotMoveData* m = RotMoveData::create();
    m->targetAngle = targetAngle;
    m->rotSpeed = rotSpeed;
    m->fixDir = fixDir;
    m->speed = speed;
    m->easing = MoveData::EASE_LINEAR;
    return m;
}

// Any positive speed selects speed mode; the ramp then sets the actual pace.
void ramp(MoveData* m, float from, float to, float duration) {
    m->speed = 1.f;
    m->duration = duration;
    m->startSpeed = from;
    m->endSpeed = to;
}

// The steps must be loaded before startMoving(). Callers pass a braced list, a temporary that is
// gone once this returns.
void play(PathObject* obj, const std::vector<MoveData*>& steps) {
    obj->setMoveDatas(steps);
    obj->startMoving();
}

}  // namespace

// Shared body of both sideDown forms, which differ in how the entry's end and the turn's start
// angle are given.
void PathUtils::sideDownSteps(PathObject* obj, const engine::Vec2& p1, const engine::Vec2& p2, float turnStart,
                              float r1, float speed, float rotSpeed, bool fixDir, bool useEasing, float easeR0,
                              float easeR1, float easeR2, float easeDur) {
    LinearMoveData* entry = lineTo(p1, p2, speed);
    // The turn has no ramp, so it runs at the speed the entry ramp ends on and the exit ramp
    // begins with. With speed 400 and ratios 2, 0.5, 2 the entry goes 800 to 200, the turn holds
    // 200 and the exit goes 200 to 800, with no jump between steps.
    RotMoveData* turn = turnTo(r1, rotSpeed, fixDir, useEasing ? speed * easeR1 : speed);
    turn->startAngle = turnStart;
    LinearMoveData* exit = lineOn(GameUtils::SCREEN_H, speed);
    if (useEasing) {
        ramp(entry, speed * easeR0, speed * easeR1, easeDur);
        ramp(exit, speed * easeR1, speed * easeR2, easeDur);
    }
    play(obj, {entry, turn, exit});
}

void PathUtils::sideDown(PathObject* obj, const engine::Vec2& p1, const engine::Vec2& p2, float r1, float speed,
                         float rotSpeed, bool fixDir, bool useEasing, float easeR0, float easeR1, float easeR2,
                         float easeDur) {
    // The entry is given as two points, so there is no heading to pass on and the turn gets
    // CURRENT_ROTATION instead.
    sideDownSteps(obj, p1, p2, MoveData::CURRENT_ROTATION, r1, speed, rotSpeed, fixDir, useEasing, easeR0, easeR1,
                  easeR2, easeDur);
}

void PathUtils::sideDown2(PathObject* obj, const engine::Vec2& p1, float r0, float d0, float r1, float speed,
                          float rotSpeed, bool fixDir, bool useEasing, float easeR0, float easeR1, float easeR2,
                          float easeDur) {
    sideDownSteps(obj, p1, along(p1, r0, d0), r0, r1, speed, rotSpeed, fixDir, useEasing, easeR0, easeR1, easeR2,
                  easeDur);
}

void PathUtils::straight(PathObject* obj, const engine::Vec2& from, const engine::Vec2& to, float speed) {
    play(obj, {lineTo(from, to, speed)});
}

void PathUtils::straight2(PathObject* obj, const engine::Vec2& from, float r0, float d0, float speed) {
    straight(obj, from, along(from, r0, d0), speed);
}

void PathUtils::topCurve(PathObject* obj, const engine::Vec2& p1, const engine::Vec2& p2, float r1, float r2, float d1,
                         float speed, float rotSpeed) {
    play(obj, {lineTo(p1, p2, speed), turnTo(r1, rotSpeed, false, speed), lineOn(d1, speed),
               turnTo(r2, rotSpeed, false, speed), lineOn(GameUtils::SCREEN_H, speed)});
}

void PathUtils::topCurve2(PathObject* obj, const engine::Vec2& p1, float r0, float d0, float r1, float r2, float d1,
                          float speed, float rotSpeed) {
    topCurve(obj, p1, along(p1, r0, d0), r1, r2, d1, speed, rotSpeed);
}

}  // namespace kavro
