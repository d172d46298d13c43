#pragma once

namespace kavro {
namespace GameConfig {

inline constexpr float BULLET_SIZE_SMALL = 80.f;
inline constexpr float BULLET_SIZE_NORMAL = 100.f;
inline constexpr float BULLET_SIZE_BIG = 125.f;
inline constexpr float BULLET_SIZE_LONG = 150.f;
inline constexpr float enemyDamage_1 = 2.f;
inline constexpr float enemyDamage_2 = 4.f;
inline constexpr float missileDamage_1 = 30.f;
inline constexpr float missileDamage_2 = 100.f;

// Zero until init(); they depend on the screen height.
extern float bulletFireDelay;
extern float missileSpeed;
extern float jetMoveSpeed;
extern float bulletMoveSpeed;

// Computes the screen-dependent speeds from GameUtils::SCREEN_H, so it runs after start-up has set it.
void init();

}  // namespace GameConfig
}  // namespace kavro
