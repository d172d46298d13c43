/*
 * Flies a missile in two phases: a homing step built from the bullet's specification, then a
 * straight step along the heading it has when homingTime runs out. update counts the flight time,
 * lays smoke behind the flame and makes the switch. The flame is attached once the size is known,
 * because its place and scale derive from the missile's height, and without a flame no smoke is
 * made.
 */
#include "game/combat/Missile.h"

#include <vector>

#include "game/app/GameConfig.h"
#include "game/app/GameUtils.h"
#include "game/app/GlobalVals.h"
#include "game/services/SoundManager.h"
#include "game/world/BaseEffect.h"
#include "game/world/GameWorld.h"

namespace kavro {

Missile* Missile::create() {
    return engine::initAndAutorelease(new Missile());
}

bool Missile::init() {
    if (!Bullet::init()) return false;
    smokeSize = 20.f * GlobalVals::sr;
    maxSmokeSize = 50.f * GlobalVals::sr;
    explodeEffect = NORMAL_EXPLODE;
    // Each missile hunts its own target.
    exclusiveTarget = true;
    return true;
}

void Missile::initialize(KBulletInfo& spec, const engine::Vec2& position, float angle) {
    Bullet::initialize(spec, position, angle);
    TargetMoveData* homing = TargetMoveData::create();
    homing->hasStartPos = true;
    homing->startPos = position;
    homing->startAngle = angle;
    // The three homing kinds map onto target types counted from 0: kind 3 becomes type 1. Another
    // kind keeps the step's default target type.
    if (spec.bulletKind >= KBulletInfo::HOMING_NEAREST && spec.bulletKind <= KBulletInfo::HOMING_STRONGEST_ANY)
        homing->targetType = static_cast<KTargetType>(spec.bulletKind - KBulletInfo::HOMING_NEAREST);
    homing->easing = spec.speedEasing;
    // A specification without a speed gets one screen height per second.
    homing->speed = spec.speed != 0.f ? spec.speed : GameUtils::SCREEN_H;
    homing->startSpeed = spec.speedFrom;
    homing->endSpeed = spec.speedTo;
    homing->duration = spec.speedRampTime;
    homing->turnEasing = spec.turnEasing;
    homing->turnRate = spec.turnRate;
    homing->turnRateFrom = spec.turnRateFrom;
    homing->turnRateTo = spec.turnRateTo;
    homing->turnRampTime = spec.turnRampTime;
    setMoveDatas(std::vector<MoveData*>{homing});
    startMoving();
}

void Missile::onSizeInited() {
    Bullet::onSizeInited();
    const float h = getContentSize().height;
    explodeScale = 2.f * h;
    GameWorld* world = GameWorld::current();
    // An existing flame is kept, so a repeated size setup does not add a second one.
    if (!world || flame) return;
    PathObject* e = world->createEffect(MISSILE_TAIL, this, getPosition(), 0.f, 1.5f * h, 0, nullptr);
    if (!e) return;
    // Holds a reference across the change of parent; otherwise removeFromParent could release the
    // last one and free the effect before addChild takes it.
    engine::RefPtr<PathObject> keep(e);
    if (e->getParent()) e->removeFromParent();
    addChild(e, -1);
    // Behind the tail in the missile's own space: with heights of 40 and 30, y is -20 - 6 = -26.
    e->setPosition(1.f, -0.5f * h - 0.2f * e->getContentSize().height);
    e->setRotation(180.f);
    flame = e;
}

void Missile::onEnteredScene() {
    Bullet::onEnteredScene();
    SoundManager::getInstance()->playSound(MISSILE, false);
}

void Missile::playExplodeAnim() {
    Bullet::playExplodeAnim();
    SoundManager::getInstance()->playSound(EXPLOSION, false);
}

void Missile::update(float dt) {
    Bullet::update(dt);
    // The base update may have ended the missile, and an inactive one must neither smoke nor start
    // a new step.
    if (!active) return;

    smokeTimer += dt;
    GameWorld* world = GameWorld::current();
    if (flame && smokeTimer >= smokeInterval) {
        // Subtracting the interval keeps the surplus, with at most one puff per frame.
        smokeTimer -= smokeInterval;
        if (world) {
            engine::Vec2 local(0.f, -0.5f * getContentSize().height - 0.7f * flame->getContentSize().height);
            engine::Vec2 at = GameUtils::convertGameObjectToWorldSpace(local, this);
            float rot = GameUtils::convertRotNodeToWorld(getRotation(), this);
            KEffectType kind = team == TEAM_PLAYER ? MISSILE_SMOKE_1 : MISSILE_SMOKE_2;
            world->createEffect(kind, this, at, rot, smokeSize, 0, nullptr);
        }
        // Each puff is larger than the last until the limit: at a screen ratio of 1 it grows from
        // 20 to 50 in six steps of 5.
        if (smokeSize < maxSmokeSize) smokeSize += 5.f;
    }

    flightTime += dt;
    if (flightTime <= homingTime) return;
    // Homing is over: straight on along the heading, restarted from here (same heading, so the same line).
    stopMoving();
    // Built on the first frame after homing; later frames reuse it and refresh only the changing
    // fields.
    if (!straight_) {
        straight_ = LinearMoveData::create();
        straight_->easing = MoveData::EASE_LINEAR;
        straight_->hasStartPos = true;
        straight_->followHeading = true;
    }
    straight_->speed = GameConfig::missileSpeed;
    // Restarting from the present position measures the length afresh each frame, so the missile
    // does not reach the end of the step.
    straight_->startPos = getPosition();
    straight_->startAngle = MoveData::CURRENT_ROTATION;
    straight_->length = 2.f * GameUtils::SCREEN_H;
    // The homing step is swapped out once; after that the list already holds the straight step.
    if (moveDatas.size() != 1 || moveDatas[0] != straight_.get()) setMoveDatas(std::vector<MoveData*>{straight_.get()});
    startMoving();
}

}  // namespace kavro
