/*
 * Gives a plane one fixed gun and opens it while the nose points at the player's plane within
 * range. The gun is started with zero shots, and update then sets shotsLeft after the base class
 * has moved the plane, so the test uses this frame's position and heading. The team must be set
 * before initComponents.
 */
#include "game/combat/RangePlane.h"

#include "game/app/GameConfig.h"
#include "game/app/GameUtils.h"
#include "game/app/GlobalVals.h"
#include "game/combat/GameComponent.h"
#include "game/combat/JetPlane.h"
#include "game/world/GameScene.h"

namespace kavro {

RangePlane* RangePlane::create() {
    return engine::initAndAutorelease(new RangePlane());
}

bool RangePlane::init() {
    if (!AngleObject::init()) return false;
    gun = nullptr;
    // A screen 1000 high gives a range of 900.
    fireRange = 0.9f * GameUtils::SCREEN_H;
    return true;
}

void RangePlane::initComponents() {
    // Comes before the attachment, so a throw adds no gun.
    if (team == TEAM_NEUTRAL) throw "MUST set team before init component";
    GameComponent* c = GameComponent::attachNew(this);
    c->setLocalZOrder(-1);
    c->pointCollider = 1;
    gun = c;

    KBulletInfo info;
    info.impactEffect = SMALL_EXPLODE;
    info.impactEffectSize = 128.f * GlobalVals::sr;
    info.bulletKind = KBulletInfo::LINEAR_BULLET;
    info.speed = GameConfig::bulletMoveSpeed;
    info.damage = GameConfig::enemyDamage_1;
    info.firstDelay = 0.f;
    info.fireInterval = 0.05f;
    info.burstSize = 5;
    info.burstPause = 0.2f;
    info.shotCount = 0;  // opened while the nose is on the player's plane
    info.size = GameConfig::BULLET_SIZE_NORMAL * GlobalVals::sr;
    info.texture = "bullets/bullet_2";
    c->startFireBullet(info);
}

void RangePlane::update(float dt) {
    AngleObject::update(dt);
    // A plane whose gun has not been created yet still flies; only the firing rule is skipped.
    if (!active || !gun) return;
    auto* scene = GameScene::running();
    GameObject* plane = scene ? scene->character : nullptr;
    if (!plane || !plane->active) return;
    const engine::Vec2& from = getPosition();
    const engine::Vec2& to = plane->getPosition();
    engine::Vec2 n;
    GameUtils::normallize(from, to, n);
    // Both conditions must hold, and the distance must be strictly below the range. The result is
    // written either way, so the gun closes again once the nose or the distance is off.
    bool open =
        AttackRun::linedUp(getRotation(), GameUtils::normalToRot(n), AIM_TOLERANCE) && from.distance(to) < fireRange;
    gun->shotsLeft = open ? -1 : 0;
}

}  // namespace kavro
