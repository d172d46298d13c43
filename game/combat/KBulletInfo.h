#pragma once

#include <cstdint>
#include <string>

#include "game/app/GlobalVals.h"
#include "game/world/KEffectType.h"
#include "game/world/KRect.h"

namespace kavro {

// What a turret fires: the projectile's class, look, flight and damage, and the
// turret's timing. A plain value, copied whole.
struct KBulletInfo {
    // Projectile classes.
    static constexpr int32_t LINEAR_BULLET = 0;
    static constexpr int32_t STRAIGHT_MISSILE = 1;
    static constexpr int32_t HOMING_NEAREST = 2;
    static constexpr int32_t HOMING_STRONGEST_ACTIVE = 3;
    static constexpr int32_t HOMING_STRONGEST_ANY = 4;

    // Becomes the projectile's collisionKind: 1 cannot be hit and explodes on contact, 2 can be hit.
    int32_t hitClass = 1;
    float hp = 1.f;
    int32_t impactEffect = SMALL_EXPLODE;
    float impactEffectSize = 120.f * GlobalVals::sr;
    // Which component of the carrier a handed-over specification goes to.
    int8_t componentIndex = 0;
    int32_t bulletKind = LINEAR_BULLET;
    // Becomes the projectile's pointCollider: 1 tested as a point, 0 by its rectangle.
    int32_t hitTestMode = 1;
    // Homing speed curve: 0 constant, 2 ease-in speedFrom -> speedTo, 1 ease-out speedTo -> speedFrom.
    int32_t speedEasing = 0;
    float speed = 0.f;
    float speedFrom = 0.f;
    float speedTo = 0.f;
    float speedRampTime = 0.f;
    // Homing turn-rate curve: 0 constant turnRate, 2 ease-in turnRateFrom -> turnRateTo.
    int32_t turnEasing = 0;
    float turnRate = 0.f;
    float turnRateTo = 0.f;
    float turnRateFrom = 0.f;
    float turnRampTime = 0.f;
    float damage = 0.f;
    float firstDelay = 0.f;
    float fireInterval = 0.f;
    // Shots per burst; 0 or less: no bursts.
    int32_t burstSize = 0;
    float burstPause = 0.f;
    // Display height of the projectile.
    float size = 20.f;
    // Negative: unlimited; 0: none.
    int32_t shotCount = 0;
    // Frame name without ".png", e.g. "bullets/bullet".
    std::string texture;
    kcom::KRect hitRect{0.f, 0.f, 1.f, 1.f};
};

}  // namespace kavro
