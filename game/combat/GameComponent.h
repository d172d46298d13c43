#pragma once

#include <vector>

#include "engine/core/Math.h"
#include "game/combat/KBulletInfo.h"
#include "game/world/AngleObject.h"
#include "game/world/HpObject.h"

namespace kavro {

// One muzzle of a turret, in the turret's own space.
struct KFirePosition {
    float x = 0.f;
    float y = 0.f;
    float angle = 0.f;
};

// A gun, cannon or missile pod on a carrier: fires its bullet specification on
// a timer (first delay, interval, bursts, a shot budget) and falls back to its
// default specification when a temporary one runs out.
class GameComponent : public HpObject, public RollFollower {
public:
    static GameComponent* create();
    // A new turret (object kind 13, made by the running in-game scene when there is one) added to `carrier`
    // at the place addComponent gives it.
    static GameComponent* attachNew(GameObject* carrier);
    bool init() override;

    void update(float dt) override;
    void destroy() override;
    void resetForInGamePool() override;
    void updateHPPos() override;

    // --- RollFollower: the carrier's bank limit and current bank ---
    void setMaxAngle(float maxRoll) override { maxAngle = maxRoll; }
    void setAng(float a) override;

    // Called by the carrier's addComponent: takes its team and hangs the hit-point bar on it.
    void setComponentParent(GameObject* parent);
    // The default's shotCount becomes -1 (unlimited).
    void setDefaultInfo(const KBulletInfo& info);
    void startFireBullet(const KBulletInfo& info);
    void doFireBullet();

    GameObject* parentObject = nullptr;
    float angle = 0.f;
    float maxAngle = 0.f;
    std::vector<KFirePosition> firePositions;
    KBulletInfo defaultInfo;
    int32_t shotsFired = 0;
    float delayTimer = 0.f;
    float intervalTimer = 0.f;
    float burstTimer = 0.f;
    KBulletInfo currentInfo;
    int32_t shotsLeft = 0;
    engine::Vec2 restPos;
    engine::Vec2 tiltPos;

protected:
    GameComponent() = default;
};

}  // namespace kavro
