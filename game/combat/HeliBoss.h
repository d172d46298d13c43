#pragma once

#include "game/combat/Helicopter.h"
#include "game/combat/KBulletInfo.h"
#include "game/world/KRect.h"

namespace kavro {

class LinearMoveData;
class MoveData;

// The big attack helicopter: five turrets and, once its entry path ends, an
// endless cycle of random moves inside a band near the top of the screen with
// gun bursts, missile salvos and a hovering aim-and-fire turn.
class HeliBoss : public Helicopter {
public:
    // Turret places on the body (unscaled units) for components 1 to 4, at rest and at full bank.
    static constexpr int TURRET_COUNT = 5;
    static constexpr int SIDE_GUN_LEFT = 1;
    static constexpr int SIDE_GUN_RIGHT = 2;
    static constexpr int MISSILE_POD_LEFT = 3;
    static constexpr int MISSILE_POD_RIGHT = 4;
    static constexpr int NOSE_GUN = 0;
    // The aim step hovers this long.
    static constexpr float AIM_TIME = 5.f;

    static HeliBoss* create();
    bool init() override;

    void update(float dt) override;
    void onEnter() override;
    void onExit() override;
    void reset() override;
    void destroy() override;
    void startMoving() override;
    void stopMoving() override;
    void endMovingStep() override;
    void resetForInGamePool() override;
    // The helicopter's, then the bank limit becomes frameCount and the band follows the body's size.
    void initTexture(const std::string& prefix, char frameCount, float height, kcom::KRect& hitFraction,
                     const std::string& suffix) override;

    // Five turrets; throws "MUST set team before init component" without a team.
    virtual void initComponents();

    // Centres the band on `position`'s height.
    void updateMovingRect(const engine::Vec2& position);
    // Builds and starts the next list of steps of the attack cycle.
    void createNewMove();

    // Shot counts of the attack cycle, for the record's burst settings.
    static int gunMoveShotCount(const KBulletInfo& info, float duration);
    // Fills in the aim step's bullet: with no bursts it becomes 70 shots in bursts of 24 with 0.5 s pauses.
    static void prepareAimBullet(KBulletInfo& info);
    // The two homing missiles of a salvo, for pods 3 and 4.
    static void missileSalvo(KBulletInfo& left, KBulletInfo& right);

    bool areaReady = false;
    KBulletInfo bulletInfo;
    float gunChance = 0.5f;
    float missileChance = 0.2f;
    bool missileAttacks = true;
    kcom::KRect moveArea{0.f, 0.f, 0.f, 0.f};
    // The steps of the current cycle; the step list holds their references.
    LinearMoveData* moveStep = nullptr;
    MoveData* standStep = nullptr;
    // Pixels per second that set a move's duration; the boss's own, apart from the catalogue speed.
    float moveSpeed = 0.f;
    float minMoveX = 0.f;

protected:
    HeliBoss() = default;

    void initBossProperties();
};

}  // namespace kavro
