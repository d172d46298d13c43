#include "game/combat/AngleHeli.h"

#include "game/app/GameUtils.h"
#include "game/combat/GameComponent.h"

namespace kavro {

AngleHeli* AngleHeli::create() {
    return engine::initAndAutorelease(new AngleHeli());
}

bool AngleHeli::init() {
    if (!Helicopter::init()) return false;
    // Unlike the other helicopters, the follower turns this body to its direction of travel.
    faceDirection = true;
    fireRange = 0.9f * GameUtils::SCREEN_H;
    return true;
}

void AngleHeli::reset() {
    Helicopter::reset();
    faceDirection = true;
}

void AngleHeli::resetForInGamePool() {
    Helicopter::resetForInGamePool();
    faceDirection = true;
}

void AngleHeli::update(float dt) {
    Helicopter::update(dt);
    aimGun(gun, fireRange);
}

void AngleHeli::initTexture(const std::string& prefix, char type, float height, kcom::KRect& hitFraction,
                            const std::string& suffix) {
    Helicopter::initTexture(prefix, type, height, hitFraction, suffix);
}

void AngleHeli::updateAngle(float dt) {
    // The bank comes from the heading the follower gives the body, not from sliding.
    AngleObject::updateAngle(dt);
    updateWing(dt);
}

void AngleHeli::initComponents() {
    gun = createGunshipGun();
}

}  // namespace kavro
