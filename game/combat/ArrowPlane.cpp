/*
 * Checks the plane's height after the base update and plays the ARROW sound on the first frame it
 * is active, moving and below 0.4 of the screen height.
 */
#include "game/combat/ArrowPlane.h"

#include "game/app/GameUtils.h"
#include "game/services/SoundManager.h"

namespace kavro {

ArrowPlane* ArrowPlane::create() {
    return engine::initAndAutorelease(new ArrowPlane());
}

bool ArrowPlane::init() {
    if (!AngleObject::init()) return false;
    whooshPlayed = false;
    return true;
}

void ArrowPlane::update(float dt) {
    AngleObject::update(dt);
    if (!active || !isMoving || whooshPlayed) return;
    if (getPositionY() < 0.4f * GameUtils::SCREEN_H) {
        whooshPlayed = true;
        SoundManager::getInstance()->playSound(ARROW, false);
    }
}

void ArrowPlane::resetForInGamePool() {
    AngleObject::resetForInGamePool();
    // Without this a plane reused from the pool would fly silently.
    whooshPlayed = false;
}

}  // namespace kavro
