#include "game/combat/HeliMob.h"

#include "game/app/GameUtils.h"
#include "game/combat/GameComponent.h"

namespace kavro {

HeliMob* HeliMob::create() {
    return engine::initAndAutorelease(new HeliMob());
}

bool HeliMob::init() {
    if (!Helicopter::init()) return false;
    levelOut = false;
    fireRange = 0.9f * GameUtils::SCREEN_H;
    return true;
}

void HeliMob::update(float dt) {
    Helicopter::update(dt);
    aimGun(gun, fireRange);
}

void HeliMob::setMoveDatas(const std::vector<MoveData*>& steps) {
    // A companion plays the steps; the body copies its path point and keeps its own heading.
    setComboMoveDatas(steps, false, true);
}

void HeliMob::initTexture(const std::string& prefix, char type, float height, kcom::KRect& hitFraction,
                          const std::string& suffix) {
    Helicopter::initTexture(prefix, type, height, hitFraction, suffix);
}

void HeliMob::initComponents() {
    gun = createGunshipGun();
}

}  // namespace kavro
