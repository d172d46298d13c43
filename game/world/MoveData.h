#pragma once

#include <cstdint>
#include <memory>

#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "game/world/KGameTask.h"

namespace kavro {

// One move step of a path. The follower (PathObject) plays a list of them;
// the record kind decides which fields count.
class MoveData : public engine::Ref {
public:
    // Step kinds.
    static constexpr int32_t STAND = 0;
    static constexpr int32_t LOOP = 1;
    static constexpr int32_t LINE = 2;
    static constexpr int32_t TURN = 3;
    static constexpr int32_t HOMING = 4;
    static constexpr int32_t BEZIER_QUAD = 5;
    static constexpr int32_t BEZIER_CUBIC = 6;

    // Progress curves of line and turn steps (speed curves of homing steps use 0..2).
    static constexpr int32_t EASE_LINEAR = 0;
    static constexpr int32_t EASE_OUT_CUBIC = 1;
    static constexpr int32_t EASE_IN_CUBIC = 2;
    static constexpr int32_t EASE_IN_OUT_CUBIC = 3;

    // A heading of this value stands for "the object's rotation when the step begins".
    static constexpr float CURRENT_ROTATION = 1000.f;

    static MoveData* create();

    engine::Vec2 startPos;
    bool hasStartPos = false;
    std::shared_ptr<KGameTask> task;
    int32_t kind = LINE;
    int32_t easing = EASE_LINEAR;
    float speed = 0.f;
    float duration = 0.f;
    float startAngle = CURRENT_ROTATION;
    float startSpeed = 0.f;
    float endSpeed = 0.f;

protected:
    MoveData() = default;
};

// A straight line (kind 2). Bezier steps reuse the record: a quadratic curve
// keeps its control point in endPos and its end in dir; a cubic one keeps the
// controls in endPos and dir and its end in curveEnd.
class LinearMoveData : public MoveData {
public:
    static LinearMoveData* create();

    engine::Vec2 endPos;
    engine::Vec2 dir;
    float length = 0.f;
    bool followHeading = false;
    engine::Vec2 curveEnd;

protected:
    LinearMoveData() { kind = LINE; }
};

// An arc (kind 3): turns toward targetAngle while flying forward.
class RotMoveData : public MoveData {
public:
    static RotMoveData* create();

    bool fixDir = false;
    float rotSpeed = 30.f;
    float turnDuration = 0.f;
    float targetAngle = 0.f;

protected:
    RotMoveData() { kind = TURN; }
};

// How a homing step picks its target (the scene's target search).
enum KTargetType : int32_t {
    TARGET_NEAREST = 0,
    TARGET_STRONGEST_ACTIVE = 1,
    TARGET_STRONGEST_ANY = 2,
};

// Homing (kind 4): turns toward a target or a fixed point at a limited rate.
class TargetMoveData : public MoveData {
public:
    static constexpr float NO_SECTOR = 1000.f;

    static TargetMoveData* create();

    KTargetType targetType = TARGET_STRONGEST_ACTIVE;
    int32_t turnEasing = EASE_LINEAR;
    float turnRate = 0.f;
    float turnRateFrom = 0.f;
    float turnRateTo = 0.f;
    float turnRampTime = 0.f;
    float fromRotation = NO_SECTOR;
    float toRotation = NO_SECTOR;
    std::shared_ptr<engine::Vec2> fixedPoint;
    float lifetime = 0.f;

protected:
    TargetMoveData() { kind = HOMING; }
};

}  // namespace kavro
