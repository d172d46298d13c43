#pragma once

#include "engine/core/Math.h"
#include "game/world/AngleObject.h"

namespace kavro {

class JetEngine;

// A bomber on the jet's run pattern with its own speeds: each run starts with
// straight missiles from its two guns, and its wreck leaves a damaging blast.
class Boomer : public AngleObject {
public:
    static constexpr int PHASE_LEAVING = 0;
    static constexpr int PHASE_APPROACH = 1;
    static constexpr int PHASE_HOMING = 2;
    static constexpr int PHASE_DIVE = 3;
    static constexpr int PHASE_TURN_UP = 4;
    static constexpr int PHASE_CLIMB = 5;
    static constexpr int PHASE_SHORT_CLIMB = 6;
    static constexpr int PHASE_TURN_DOWN = 7;

    static Boomer* create();
    bool init() override;

    void update(float dt) override;
    void endMovingStep() override;
    void onSizeInited() override;
    void resetForInGamePool() override;
    void playExplodeAnim() override;

    void startFight(const engine::Vec2& p);
    // Two guns under the wings; throws when the team is not set yet.
    void initComponents();

    void startTargetPhase();
    void startBackwardPhase_1();
    void startBackwardPhase_2();
    void startBackwardPhase_3();
    void startBackwardPhase_4();
    void startBackwardPhase_5();
    void startLeavingPhase();

    void setJetEngine(JetEngine* engine);

    float levelOutDistance = 0.f;
    float cruiseSpeed = 0.f;
    float diveSpeed = 0.f;
    float climbHeight = 0.f;
    int phase = PHASE_APPROACH;
    JetEngine* jetEngine = nullptr;
    engine::Vec2 lastPos;

protected:
    Boomer() = default;

    void initBoomerProperties();
};

}  // namespace kavro
