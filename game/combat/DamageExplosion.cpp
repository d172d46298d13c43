/*
 * Grows a blast sprite each frame and takes the damage circle from the sprite's drawn size, so
 * what is seen and what hurts grow together until maxRadius caps the circle. After FULL_TIME the
 * sprite fades for fadeDuration and the object destroys itself. Hit testing goes through checkHit,
 * and contactReach gives the matching search box.
 */
#include "game/combat/DamageExplosion.h"

#include <algorithm>
#include <string>

#include "engine/render/Sprite.h"
#include "game/app/GlobalVals.h"

namespace kavro {

namespace {

constexpr float GROW_RATE = 8.f;   // blast scale per second
constexpr float FULL_TIME = 0.3f;  // seconds at full strength before the fade

}  // namespace

DamageExplosion* DamageExplosion::create() {
    return engine::initAndAutorelease(new DamageExplosion());
}

bool DamageExplosion::init() {
    if (!GameObject::init()) return false;
    maxRadius = 700.f * GlobalVals::sr;
    blastSprite = engine::Sprite::create();
    blastSprite->setSpriteFrame(std::string(BLAST_FRAME));
    bodyNode->addChild(blastSprite);
    team = TEAM_ALL;
    contactDamage = 5000;
    collisionKind = COLLIDE_BODY;
    continuousDamage = true;
    collisionInterval = 1.f / 30.f;
    setTotalHp(1000000.f);
    autoRemove = 0.f;
    explodeEffect = NO_EFFECT;
    return true;
}

void DamageExplosion::update(float dt) {
    GameObject::update(dt);
    if (!active) return;
    age += dt;
    growTime += dt;
    blastSprite->setScale(GROW_RATE * growTime);
    if (age <= FULL_TIME) return;
    // Growth goes on during the fade; with the default fadeDuration the blast lasts about 0.6 s
    // and ends near scale 4.8.
    fadeTime += dt;
    if (fadeTime < fadeDuration) {
        blastSprite->setOpacity(static_cast<uint8_t>(255.f - fadeTime / fadeDuration * 255.f));
    } else {
        destroy();
    }
}

float DamageExplosion::radius() const {
    float r = 0.5f * blastSprite->getContentSize().height * blastSprite->getScaleY();
    return std::min(r, maxRadius);
}

kcom::KPoint* DamageExplosion::checkHit(GameObject* other) {
    const engine::Vec2& at = other->getPosition();
    // Tests the other object's position, not its outline, and that position is returned as the hit
    // point.
    if (getPosition().distance(at) >= radius()) return nullptr;
    return kcom::KPoint::create(at.x, at.y);
}

ContactGrid::Box DamageExplosion::contactReach() const {
    const engine::Vec2& p = getPosition();
    const float r = radius() + ContactGrid::MARGIN;
    return {p.x - r, p.y - r, p.x + r, p.y + r};
}

void DamageExplosion::checkInScene() {
    GameObject::checkInScene();
    // Partly off screen still shows.
    setVisible(true);
}

}  // namespace kavro
