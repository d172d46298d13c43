#pragma once

#include <cstdint>
#include <string>

#include "engine/core/Math.h"
#include "game/world/GameScene.h"

namespace kavro {

// `brontel --demo combat`: a hand-written stage. The player's plane, steered by
// a scripted finger that sweeps across the screen and lifts now and then for
// slow motion, fights waves of every enemy class made through the catalogue:
// formations, a gunship, a jet, a gunship plane, a bomber, an item plane and a
// boss helicopter. Items drop and are picked up; the plane comes back when it is
// shot down. The schedule repeats every CYCLE seconds of game time. A real
// touch takes the plane over from the scripted finger.
class CombatDemoScene : public GameScene {
public:
    static constexpr const char* DEMO_NAME = "combat";
    static constexpr float CYCLE = 40.f;
    static constexpr float PLANE_HP = 600.f;
    static constexpr float RESPAWN_AFTER = 3.f;
    static constexpr int FINGER = 7;  // touch id of the scripted finger

    static CombatDemoScene* create();

    void onEnter() override;
    void onExit() override;
    void update(float dt) override;
    void addScore(int points) override;
    // The demo scripts its own action.
    bool playsStage() const override { return false; }

    struct Stats {
        uint64_t spawned = 0;   // enemies put in play
        uint64_t shotDown = 0;  // enemies destroyed by fire
        uint64_t planesLost = 0;
        uint64_t slowMotions = 0;
    };
    const Stats& stats() const { return stats_; }
    // "combat: spawned S, shot down K, bullets B, planes lost L, slow motion M, plane hp H"
    std::string summaryLine() const;
    bool printSummaryOnExit = false;

protected:
    CombatDemoScene() = default;

private:
    void loadSheets();
    void buildBackground();
    // The player's plane as a stage sets it up: texture, hit points and five turrets.
    void createPlane();
    void steer(float dt);
    void runSchedule();
    void spawn(int index);

    GameObject* enemy(int32_t kind, int32_t slot = 0, int32_t item = 0, bool autoItem = false);
    void formation(int32_t kind, bool fromLeft, bool topCurve);

    Stats stats_;
    float cycleClock_ = 0.f;
    int nextEvent_ = 0;
    float fingerClock_ = 0.f;
    bool fingerDown_ = false;
    bool autopilot_ = true;
    float respawnTimer_ = 0.f;
    bool printed_ = false;
    bool built_ = false;
};

}  // namespace kavro
