/*
 * Flies a repeating attack run as a chain of single movement steps: AttackRun builds a step,
 * playRunStep stores the phase and starts it, and endMovingStep picks the next one from that
 * phase. After startFight's approach the loop is homing, dive, turn up, climb, short climb, turn
 * down and homing again. update cuts homing, dive and climb short by height, through the same
 * endMovingStep. The way out of the loop is at the end of homing, when the scene has no character
 * left. Subclasses supply the speeds and may hook into the homing phase.
 */
#include "game/combat/AttackRunPlane.h"

#include <cmath>
#include <memory>
#include <vector>

#include "game/app/GameConfig.h"
#include "game/app/GameUtils.h"
#include "game/app/GlobalVals.h"
#include "game/world/GameScene.h"
#include "game/world/JetEngine.h"
#include "game/world/KGameTask.h"
#include "game/world/MoveData.h"

namespace kavro {

// --- run steps ---------------------------------------------------------------------

float AttackRun::to360(float degrees) {
    // The sign survives trunc and %, so a negative angle needs the extra turn: -30.5 gives -30
    // plus -0.5, then 329.5; 725.25 gives 5 plus 0.25.
    float whole = std::trunc(degrees);
    float r = static_cast<float>(static_cast<long>(whole) % 360) + (degrees - whole);
    return r < 0.f ? r + 360.f : r;
}

bool AttackRun::linedUp(float a, float b, float tolerance) {
    return std::fabs(to360(a) - to360(b)) < tolerance;
}

LinearMoveData* AttackRun::approach(const engine::Vec2& p) {
    LinearMoveData* s = LinearMoveData::create();
    s->hasStartPos = true;
    s->startPos = p;
    s->endPos = engine::Vec2(p.x, 0.9f * GameUtils::SCREEN_H);
    s->speed = GameConfig::jetMoveSpeed;
    return s;
}

TargetMoveData* AttackRun::homing() {
    TargetMoveData* s = TargetMoveData::create();
    s->easing = MoveData::EASE_LINEAR;
    s->speed = GameConfig::jetMoveSpeed;
    s->targetType = TARGET_NEAREST;
    s->turnEasing = MoveData::EASE_LINEAR;
    s->turnRate = 35.f * GlobalVals::wr;
    return s;
}

LinearMoveData* AttackRun::dive(float cruiseSpeed, float diveSpeed) {
    LinearMoveData* s = LinearMoveData::create();
    s->followHeading = true;
    s->length = GameUtils::SCREEN_H;
    s->easing = MoveData::EASE_LINEAR;
    s->speed = cruiseSpeed;  // non-zero keeps the step in speed mode; the ramp below sets the pace
    s->startSpeed = cruiseSpeed;
    s->endSpeed = diveSpeed;
    s->duration = 0.5f;
    return s;
}

RotMoveData* AttackRun::turnUp(float rotSpeed, float diveSpeed) {
    RotMoveData* s = RotMoveData::create();
    s->targetAngle = 0.f;
    s->rotSpeed = rotSpeed;
    s->fixDir = false;
    s->speed = diveSpeed;
    return s;
}

TargetMoveData* AttackRun::climb(float diveSpeed, float climbHeight, float turnRate) {
    TargetMoveData* s = TargetMoveData::create();
    float u = GameUtils::random();
    // With u from 0 to 1 the point lies between 0.3 and 0.7 of the screen width; update ends the
    // climb above the same climbHeight.
    s->fixedPoint = std::make_shared<engine::Vec2>(GameUtils::SCREEN_W * (0.3f + 0.4f * u), climbHeight);
    s->targetType = TARGET_NEAREST;
    s->speed = diveSpeed;
    s->turnRate = turnRate;
    return s;
}

LinearMoveData* AttackRun::shortClimb(float length, float diveSpeed) {
    LinearMoveData* s = LinearMoveData::create();
    s->followHeading = true;
    s->length = length;
    s->speed = diveSpeed;
    return s;
}

RotMoveData* AttackRun::turnDown(float heading, float diveSpeed, float cruiseSpeed) {
    RotMoveData* s = RotMoveData::create();
    // Normalised first so the side test works on a negative heading too: -10 becomes 350 and gets
    // 540, 190 degrees further on, while 10 gets -180, 190 degrees back.
    float h = to360(heading);
    s->fixDir = true;
    s->rotSpeed = 100.f;
    s->startAngle = h;
    // 540 and -180 both point down; the sign picks the side the nose swings through.
    s->targetAngle = h >= 90.f ? 540.f : -180.f;
    s->speed = diveSpeed;
    s->startSpeed = diveSpeed;
    s->endSpeed = cruiseSpeed;
    s->duration = 1.f;
    return s;
}

LinearMoveData* AttackRun::straightOn(float cruiseSpeed) {
    LinearMoveData* s = LinearMoveData::create();
    s->speed = cruiseSpeed;
    s->followHeading = true;
    s->length = 2.f * GameUtils::SCREEN_H;
    return s;
}

// --- AttackRunPlane ----------------------------------------------------------------

bool AttackRunPlane::init() {
    if (!AngleObject::init()) return false;
    phase = PHASE_APPROACH;
    lastPos = engine::Vec2();
    continuousDamage = true;  // it hurts what it rams
    pointCollider = 0;
    collisionKind = COLLIDE_BODY;
    return true;
}

void AttackRunPlane::startFight(const engine::Vec2& p) {
    // The phase is not set here: init and resetForInGamePool leave it at PHASE_APPROACH, which
    // endMovingStep needs in order to go on to homing.
    setMoveDatas(std::vector<MoveData*>{AttackRun::approach(p)});
    startMoving();
}

void AttackRunPlane::setJetEngine(JetEngine* e) {
    if (e == jetEngine) return;
    if (jetEngine) jetEngine->removeFromParent();
    jetEngine = e;
    if (!e) return;
    if (!e->getParent()) addChild(e, -1);
    // The engine may arrive before or after the body's size is known. When it is known, this
    // virtual call sets up the flame, and a subclass's onSizeInited runs again too.
    if (getContentSize().height > 0.f) onSizeInited();
}

void AttackRunPlane::onSizeInited() {
    AngleObject::onSizeInited();
    // An engine that already has its flame keeps it, so a repeated call does not build or resize
    // it.
    if (!jetEngine || jetEngine->getFlame()) return;
    jetEngine->initEffect(0.2f * getContentSize().height);
    if (jetEngine->getFlame()) jetEngine->getFlame()->setVisible(false);
    jetEngine->setPosition(0.f, -60.f);
}

void AttackRunPlane::resetForInGamePool() {
    AngleObject::resetForInGamePool();
    phase = PHASE_APPROACH;
}

// --- run phases --------------------------------------------------------------------

void AttackRunPlane::playRunStep(int nextPhase, MoveData* step) {
    phase = nextPhase;
    setMoveDatas(std::vector<MoveData*>{step});
    startMoving();
}

void AttackRunPlane::startTargetPhase() {
    TargetMoveData* s = AttackRun::homing();
    // The task has to be on the step before playRunStep starts it; runStartTask is asked again at
    // every homing phase.
    s->task = runStartTask();
    playRunStep(PHASE_HOMING, s);
}

void AttackRunPlane::startBackwardPhase_1() {
    playRunStep(PHASE_DIVE, AttackRun::dive(cruiseSpeed, diveSpeed));
}

void AttackRunPlane::startBackwardPhase_2() {
    playRunStep(PHASE_TURN_UP, AttackRun::turnUp(turnRate, diveSpeed));
}

void AttackRunPlane::startBackwardPhase_3() {
    playRunStep(PHASE_CLIMB, AttackRun::climb(diveSpeed, climbHeight, turnRate));
}

void AttackRunPlane::startBackwardPhase_4() {
    playRunStep(PHASE_SHORT_CLIMB, AttackRun::shortClimb(levelOutDistance, diveSpeed));
}

void AttackRunPlane::startBackwardPhase_5() {
    playRunStep(PHASE_TURN_DOWN, AttackRun::turnDown(getRotation(), diveSpeed, cruiseSpeed));
}

void AttackRunPlane::startLeavingPhase() {
    holdFire();
    playRunStep(PHASE_LEAVING, AttackRun::straightOn(cruiseSpeed));
}

void AttackRunPlane::endMovingStep() {
    AngleObject::endMovingStep();
    switch (phase) {
        case PHASE_APPROACH:
        case PHASE_TURN_DOWN:
            startTargetPhase();
            break;
        case PHASE_HOMING: {
            auto* scene = GameScene::running();
            // The character is looked for only here, so if it is lost during the dive the plane
            // still finishes the loop and another homing run before it leaves.
            if (scene && scene->character) {
                startBackwardPhase_1();
            } else {
                startLeavingPhase();
            }
            break;
        }
        case PHASE_DIVE:
            startBackwardPhase_2();
            break;
        case PHASE_TURN_UP:
            startBackwardPhase_3();
            break;
        case PHASE_CLIMB:
            startBackwardPhase_4();
            break;
        case PHASE_SHORT_CLIMB:
            startBackwardPhase_5();
            break;
        default:
            break;  // leaving: the straight line runs out and the plane stops
    }
}

// --- per frame ---------------------------------------------------------------------

void AttackRunPlane::update(float dt) {
    AngleObject::update(dt);
    if (!active) return;
    const float h = GameUtils::SCREEN_H;
    switch (phase) {
        case PHASE_HOMING:
            updateHomingRun();
            // endMovingStep moves the phase on to the dive or to leaving; the dive's own height
            // check waits for the next frame.
            if (getPositionY() < homingFloor * h) {
                holdFire();
                endMovingStep();
            }
            break;
        case PHASE_DIVE:
            // From 0.75 of the screen height straight down, this line is reached after 0.65,
            // before the step's full screen height of travel is used up.
            if (getPositionY() < 0.1f * h) endMovingStep();
            break;
        case PHASE_CLIMB:
            if (getPositionY() > climbHeight) endMovingStep();
            break;
        default:
            break;
    }
    const engine::Vec2& p = getPosition();
    // The exhaust is updated only on frames where the position has changed, so it freezes while
    // the plane stands still.
    if (jetEngine && p != lastPos) jetEngine->update(dt);
    lastPos = p;
}

}  // namespace kavro
