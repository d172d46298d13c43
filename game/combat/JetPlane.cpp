#include "game/combat/JetPlane.h"

#include <cmath>
#include <memory>

#include "game/app/GameConfig.h"
#include "game/app/GameUtils.h"
#include "game/app/GlobalVals.h"
#include "game/combat/GameComponent.h"
#include "game/world/GameScene.h"
#include "game/world/JetEngine.h"
#include "game/world/MoveData.h"

namespace kavro {

// --- run steps ---------------------------------------------------------------------

float AttackRun::to360(float degrees) {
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

// --- JetPlane ----------------------------------------------------------------------

JetPlane* JetPlane::create() {
    return engine::initAndAutorelease(new JetPlane());
}

bool JetPlane::init() {
    if (!AngleObject::init()) return false;
    initJetProperties();
    return true;
}

void JetPlane::initJetProperties() {
    levelOutDistance = 0.1f * GameUtils::SCREEN_H;
    cruiseSpeed = GameConfig::jetMoveSpeed;
    diveSpeed = 0.4f * GameUtils::SCREEN_H;
    climbHeight = 0.7f * GameUtils::SCREEN_H;
    phase = PHASE_APPROACH;
    lastPos = engine::Vec2();
    continuousDamage = true;
    pointCollider = 0;
    collisionKind = COLLIDE_BODY;
}

void JetPlane::startFight(const engine::Vec2& p) {
    setMoveDatas(std::vector<MoveData*>{AttackRun::approach(p)});
    startMoving();
}

void JetPlane::initComponents() {
    if (team == TEAM_NEUTRAL) throw "MUST set team before init component";
    auto* scene = dynamic_cast<GameScene*>(GameUtils::gameScene);
    GameComponent* c = scene ? scene->createComponent() : GameComponent::create();
    if (!scene) c->objectType = OBJ_COMPONENT;
    addComponent(c);
    gun = c;

    KBulletInfo info;
    info.impactEffect = SMALL_EXPLODE;
    info.impactEffectSize = 120.f * GlobalVals::sr;
    info.bulletKind = KBulletInfo::LINEAR_BULLET;
    info.speed = GameConfig::bulletMoveSpeed;
    info.damage = 2.f;
    info.firstDelay = 0.f;
    info.fireInterval = GameConfig::bulletFireDelay;
    info.shotCount = 0;  // opened and closed by the run rule
    info.size = GameConfig::BULLET_SIZE_BIG * GlobalVals::sr;
    info.texture = "bullets/bullet_2";
    c->startFireBullet(info);
}

void JetPlane::setJetEngine(JetEngine* e) {
    if (e == jetEngine) return;
    if (jetEngine) jetEngine->removeFromParent();
    jetEngine = e;
    if (!e) return;
    if (!e->getParent()) addChild(e, -1);
    if (getContentSize().height > 0.f) onSizeInited();
}

void JetPlane::onSizeInited() {
    AngleObject::onSizeInited();
    if (!jetEngine || jetEngine->getFlame()) return;
    jetEngine->initEffect(0.2f * getContentSize().height);
    if (jetEngine->getFlame()) jetEngine->getFlame()->setVisible(false);
    jetEngine->setPosition(0.f, -60.f);
}

void JetPlane::resetForInGamePool() {
    AngleObject::resetForInGamePool();
    phase = PHASE_APPROACH;
}

// --- run phases --------------------------------------------------------------------

void JetPlane::startTargetPhase() {
    phase = PHASE_HOMING;
    setMoveDatas(std::vector<MoveData*>{AttackRun::homing()});
    startMoving();
}

void JetPlane::startBackwardPhase_1() {
    phase = PHASE_DIVE;
    setMoveDatas(std::vector<MoveData*>{AttackRun::dive(cruiseSpeed, diveSpeed)});
    startMoving();
}

void JetPlane::startBackwardPhase_2() {
    phase = PHASE_TURN_UP;
    setMoveDatas(std::vector<MoveData*>{AttackRun::turnUp(140.f, diveSpeed)});
    startMoving();
}

void JetPlane::startBackwardPhase_3() {
    phase = PHASE_CLIMB;
    setMoveDatas(std::vector<MoveData*>{AttackRun::climb(diveSpeed, climbHeight, 140.f)});
    startMoving();
}

void JetPlane::startBackwardPhase_4() {
    phase = PHASE_SHORT_CLIMB;
    setMoveDatas(std::vector<MoveData*>{AttackRun::shortClimb(levelOutDistance, diveSpeed)});
    startMoving();
}

void JetPlane::startBackwardPhase_5() {
    phase = PHASE_TURN_DOWN;
    setMoveDatas(std::vector<MoveData*>{AttackRun::turnDown(getRotation(), diveSpeed, cruiseSpeed)});
    startMoving();
}

void JetPlane::startLeavingPhase() {
    phase = PHASE_LEAVING;
    if (gun) gun->shotsLeft = 0;
    setMoveDatas(std::vector<MoveData*>{AttackRun::straightOn(cruiseSpeed)});
    startMoving();
}

void JetPlane::endMovingStep() {
    AngleObject::endMovingStep();
    switch (phase) {
        case PHASE_APPROACH:
        case PHASE_TURN_DOWN:
            startTargetPhase();
            break;
        case PHASE_HOMING: {
            auto* scene = dynamic_cast<GameScene*>(GameUtils::gameScene);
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

void JetPlane::updateGun() {
    const float h = GameUtils::SCREEN_H;
    const float y = getPositionY();
    if (gun) {
        if (y > 0.55f * h && y < h - 0.7f * getContentSize().height && target) {
            engine::Vec2 n;
            GameUtils::normallize(getPosition(), target->getPosition(), n);
            if (AttackRun::linedUp(getRotation(), GameUtils::normalToRot(n), AIM_TOLERANCE)) gun->shotsLeft = -1;
        } else {
            gun->shotsLeft = 0;
        }
    }
    if (y < 0.55f * h) {
        if (gun) gun->shotsLeft = 0;
        endMovingStep();
    }
}

void JetPlane::update(float dt) {
    AngleObject::update(dt);
    if (!active) return;
    const float y = getPositionY();
    switch (phase) {
        case PHASE_HOMING:
            updateGun();
            break;
        case PHASE_DIVE:
            if (y < 0.1f * GameUtils::SCREEN_H) endMovingStep();
            break;
        case PHASE_CLIMB:
            if (y > climbHeight) endMovingStep();
            break;
        default:
            break;
    }
    const engine::Vec2& p = getPosition();
    if (jetEngine && p != lastPos) jetEngine->update(dt);
    lastPos = p;
}

}  // namespace kavro
