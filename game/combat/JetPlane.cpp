/*
 * Sets up a jet's single gun and decides when it may fire during the homing run. The gun is
 * started once with a shot count of zero; after that, updateHomingRun and holdFire only change
 * shotsLeft. initComponents needs the team to be set first, and until it has run both rules do
 * nothing.
 */
#include "game/combat/JetPlane.h"

#include "game/app/GameConfig.h"
#include "game/app/GameUtils.h"
#include "game/app/GlobalVals.h"
#include "game/combat/GameComponent.h"
#include "game/combat/KBulletInfo.h"
#include "game/world/GameScene.h"

namespace kavro {

JetPlane::JetPlane() : AttackRunPlane(140.f, 0.55f) {
    // These distances are fractions of the screen height, read once at construction, so SCREEN_H
    // must already hold its value by then.
    levelOutDistance = 0.1f * GameUtils::SCREEN_H;
    cruiseSpeed = GameConfig::jetMoveSpeed;
    diveSpeed = 0.4f * GameUtils::SCREEN_H;
    climbHeight = 0.7f * GameUtils::SCREEN_H;
}

JetPlane* JetPlane::create() {
    return engine::initAndAutorelease(new JetPlane());
}

void JetPlane::initComponents() {
    if (team == TEAM_NEUTRAL) throw "MUST set team before init component";
    GameComponent* c = GameComponent::attachNew(this);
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

void JetPlane::updateHomingRun() {
    if (!gun) return;
    const float h = GameUtils::SCREEN_H;
    // With a content height of 100, the upper limit lies 70 below the top edge.
    const float y = getPositionY();
    // The band starts where the homing run ends and stops short of the top edge, where the jet is still
    // partly off the screen.
    if (y > homingFloor * h && y < h - 0.7f * getContentSize().height && target) {
        engine::Vec2 n;
        GameUtils::normallize(getPosition(), target->getPosition(), n);
        // Only opens the gun. Inside the band a nose that drifts off leaves shotsLeft as it is;
        // leaving the band, losing the target or holdFire sets it to 0.
        if (AttackRun::linedUp(getRotation(), GameUtils::normalToRot(n), AIM_TOLERANCE)) gun->shotsLeft = -1;
    } else {
        gun->shotsLeft = 0;
    }
}

void JetPlane::holdFire() {
    if (gun) gun->shotsLeft = 0;
}

}  // namespace kavro
