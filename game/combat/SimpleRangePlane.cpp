/*
 * Carries two guns that turn by themselves toward the nearest target while the plane's height
 * decides whether they fire. Aiming and firing are separate: a motion step on each gun turns it,
 * and update sets shotsLeft for both from the same band test. initComponents needs the team and
 * builds both guns; update also restarts an aiming step that has stopped.
 */
#include "game/combat/SimpleRangePlane.h"

#include "game/app/GameConfig.h"
#include "game/app/GameUtils.h"
#include "game/app/GlobalVals.h"
#include "game/combat/GameComponent.h"
#include "game/world/GameScene.h"
#include "game/world/MoveData.h"

namespace kavro {

SimpleRangePlane* SimpleRangePlane::create() {
    return engine::initAndAutorelease(new SimpleRangePlane());
}

bool SimpleRangePlane::init() {
    if (!AngleObject::init()) return false;
    leftGun = nullptr;
    rightGun = nullptr;
    // The band is the upper half of the screen: at a height of 1000 it runs from 500 to 1000, with
    // both ends excluded.
    fireBandHeight = 0.5f * GameUtils::SCREEN_H;
    fireBandBottom = 0.5f * GameUtils::SCREEN_H;
    return true;
}

void SimpleRangePlane::initComponents() {
    if (team == TEAM_NEUTRAL) throw "MUST set team before init component";
    // The sign mirrors the mount, giving x = -150 for the left gun and 150 for the right, and
    // picks the member that keeps the pointer.
    for (float sign : {-1.f, 1.f}) {
        GameComponent* c = GameComponent::attachNew(this);
        c->setLocalZOrder(-1);
        c->pointCollider = 1;
        const engine::Vec2 at(sign * 150.f, 55.f);
        c->setPosition(at);
        // Rest and tilt places are equal, so there is no distance between them to slide along when
        // the plane banks.
        c->restPos = at;
        c->tiltPos = at;

        KBulletInfo info;
        info.impactEffect = SMALL_EXPLODE;
        info.impactEffectSize = 128.f * GlobalVals::sr;
        info.bulletKind = KBulletInfo::LINEAR_BULLET;
        info.speed = GameConfig::bulletMoveSpeed;
        info.damage = GameConfig::enemyDamage_2;
        info.firstDelay = 0.f;
        info.fireInterval = 0.05f;
        info.burstSize = 5;
        info.burstPause = 0.5f;
        info.shotCount = 0;  // opened while the plane is in the upper half
        info.size = GameConfig::BULLET_SIZE_BIG * GlobalVals::sr;
        info.texture = "bullets/bullet_2";
        c->startFireBullet(info);

        // Stands still and turns toward the player's plane, looking again every frame.
        c->minTargetDistance = 0.f;
        c->retargetEachFrame = true;
        // Each gun gets a step of its own. Zero speed keeps it on its mount, while the turn rate
        // lets it swing toward the target.
        TargetMoveData* aim = TargetMoveData::create();
        aim->speed = 0.f;
        aim->targetType = TARGET_NEAREST;
        aim->turnRate = 80.f;
        c->setMoveDatas(std::vector<MoveData*>{aim});
        c->startMoving();

        (sign < 0.f ? leftGun : rightGun) = c;
    }
}

void SimpleRangePlane::update(float dt) {
    AngleObject::update(dt);
    if (!active) return;
    const float y = getPositionY();
    // Worked out once so both guns open and close together; aim plays no part in it.
    const int shots = fireBandBottom < y && y < fireBandBottom + fireBandHeight ? -1 : 0;
    for (GameComponent* gun : {leftGun, rightGun}) {
        // The pointers are null until initComponents has run.
        if (!gun) continue;
        gun->shotsLeft = shots;
        // A reset for the pool stops the guns' aiming step; a plane back in play aims again.
        if (gun->active && !gun->isMoving && !gun->moveDatas.empty()) gun->startMoving();
    }
}

}  // namespace kavro
