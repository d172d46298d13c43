#pragma once

#include <memory>

#include "engine/core/Math.h"
#include "game/world/AngleObject.h"

namespace kavro {

class JetEngine;
struct KGameTask;
class LinearMoveData;
class MoveData;
class RotMoveData;
class TargetMoveData;

// The steps of an attack run, shared by the jet and the bomber (each with its own speeds).
struct AttackRun {
    // Into [0, 360): integer part modulo 360 plus the fraction.
    static float to360(float degrees);
    // Whether heading a is within tolerance of heading b, both taken into [0, 360) first (no wrap-around).
    static bool linedUp(float a, float b, float tolerance);

    static LinearMoveData* approach(const engine::Vec2& p);
    static TargetMoveData* homing();
    static LinearMoveData* dive(float cruiseSpeed, float diveSpeed);
    static RotMoveData* turnUp(float rotSpeed, float diveSpeed);
    static TargetMoveData* climb(float diveSpeed, float climbHeight, float turnRate);
    static LinearMoveData* shortClimb(float length, float diveSpeed);
    // Ends heading down the screen whichever side the nose is on.
    static RotMoveData* turnDown(float heading, float diveSpeed, float cruiseSpeed);
    static LinearMoveData* straightOn(float cruiseSpeed);
};

// A plane that makes repeated attack runs: down to the top of the screen, a homing
// run at the player's plane, a dive past it, a turn up, a climb to a random point
// and a turn down for the next run. The jet and the bomber fly it with their own
// numbers; what each fires on the way is theirs.
class AttackRunPlane : public AngleObject {
public:
    // Run phases: which step is playing.
    static constexpr int PHASE_LEAVING = 0;
    static constexpr int PHASE_APPROACH = 1;
    static constexpr int PHASE_HOMING = 2;
    static constexpr int PHASE_DIVE = 3;
    static constexpr int PHASE_TURN_UP = 4;
    static constexpr int PHASE_CLIMB = 5;
    static constexpr int PHASE_SHORT_CLIMB = 6;
    static constexpr int PHASE_TURN_DOWN = 7;

    bool init() override;

    void update(float dt) override;
    void endMovingStep() override;
    void onSizeInited() override;
    void resetForInGamePool() override;

    // Straight down from p to 0.9 of the screen height; the runs follow.
    void startFight(const engine::Vec2& p);

    void startTargetPhase();
    void startBackwardPhase_1();
    void startBackwardPhase_2();
    void startBackwardPhase_3();
    void startBackwardPhase_4();
    void startBackwardPhase_5();
    // Straight on along the heading, holding fire: the player's plane is gone.
    void startLeavingPhase();

    // Attaches an exhaust flame (not owned by the caller afterwards); lit once the size is known.
    void setJetEngine(JetEngine* engine);

    float levelOutDistance = 0.f;
    float cruiseSpeed = 0.f;
    float diveSpeed = 0.f;
    float climbHeight = 0.f;
    int phase = PHASE_APPROACH;
    JetEngine* jetEngine = nullptr;
    engine::Vec2 lastPos;

protected:
    // turnRate: of the turn up and the climb, degrees per second. homingFloor: the homing run ends
    // below this fraction of the screen height.
    AttackRunPlane(float turnRateDps, float homingFloorFraction)
        : turnRate(turnRateDps), homingFloor(homingFloorFraction) {}

    // The task the homing step runs as it begins; none by default.
    virtual std::shared_ptr<KGameTask> runStartTask() { return nullptr; }
    // Every frame of the homing run, before the check that ends it.
    virtual void updateHomingRun() {}
    // Stops what the plane fires on its own when the homing run ends or it leaves.
    virtual void holdFire() {}

    // Enters a run phase with its single step.
    void playRunStep(int nextPhase, MoveData* step);

    const float turnRate;
    const float homingFloor;
};

}  // namespace kavro
