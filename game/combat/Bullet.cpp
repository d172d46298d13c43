/*
 * Turns a KBulletInfo into a flying object and passes its impact effect to the object it hits; a
 * hit on anything but the scene's character is also reported to the stage services.
 */
#include "game/combat/Bullet.h"

#include <cmath>

#include "game/app/GameUtils.h"
#include "game/combat/Character.h"
#include "game/world/GameScene.h"

namespace kavro {

Bullet* Bullet::create() {
    return engine::initAndAutorelease(new Bullet());
}

void Bullet::onSizeInited() {
    GameObject::onSizeInited();
}

void Bullet::initialize(KBulletInfo& spec, const engine::Vec2& position, float angle) {
    initTexture(spec.texture, 0, spec.size, spec.hitRect, ".png");
    // Copied after initTexture, which gets hitRect by reference and may change it.
    info = spec;
    setPosition(position);
    setRotation(angle);
    collisionKind = spec.hitClass;
    pointCollider = spec.hitTestMode;
    // Fractions are dropped: 12.9 becomes 12, and 0.9 becomes 0.
    contactDamage = static_cast<int32_t>(std::trunc(spec.damage));
}

void Bullet::impactObj(GameObject* other, const engine::Vec2& point, float rotation) {
    if (!other) return;
    other->playBulletImpactAnim(static_cast<KEffectType>(info.impactEffect), info.impactEffectSize, point, rotation);
    auto* scene = GameScene::running();
    if (scene && other != static_cast<GameObject*>(scene->character)) scene->getStageServices()->setEnemyHit();
}

}  // namespace kavro
