/*
 * Derives movement speeds from the screen height, so crossing times don't depend on it.
 */
#include "game/app/GameConfig.h"

#include "game/app/GameUtils.h"

namespace kavro {
namespace GameConfig {

float bulletFireDelay = 0.f;
float missileSpeed = 0.f;
float jetMoveSpeed = 0.f;
float bulletMoveSpeed = 0.f;

void init() {
    // A height of 1920 gives jet 384, bullet 2688 and missile 960.
    const double h = static_cast<double>(GameUtils::SCREEN_H);
    jetMoveSpeed = static_cast<float>(h * 0.2);
    bulletMoveSpeed = static_cast<float>(h * 1.4);
    missileSpeed = GameUtils::SCREEN_H * 0.5f;
    bulletFireDelay = 0.05f;
}

}  // namespace GameConfig
}  // namespace kavro
