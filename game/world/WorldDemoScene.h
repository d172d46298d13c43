#pragma once

#include <cstdint>
#include <string>

#include "engine/core/Math.h"
#include "game/world/GameScene.h"

namespace kavro {

class GameObject;

// `brontel --demo world`: formations on side-down, straight and top-curve
// paths cross a plain background while three guns at the bottom shoot at the
// nearest of them. Planes are hit, flash, explode and go back to the pools,
// and later waves reuse them. Uses the generated aircraft atlases when they
// are found and plain boxes otherwise.
class WorldDemoScene : public GameScene {
public:
    static constexpr const char* DEMO_NAME = "world";
    static constexpr int32_t ENEMY_KIND = 1;  // stage-script kind the demo pools its planes under
    static constexpr int WAVE_SIZE = 5;
    static constexpr float WAVE_INTERVAL = 2.5f;
    static constexpr float FIRE_INTERVAL = 0.15f;
    static constexpr int GUN_COUNT = 3;
    static constexpr float ENEMY_HP = 40.f;
    static constexpr int32_t BULLET_DAMAGE = 10;
    static constexpr float ENEMY_HEIGHT = 180.f;
    static constexpr float BULLET_HEIGHT = 48.f;
    static constexpr float BULLET_SPEED = 1600.f;

    static WorldDemoScene* create();

    void onEnter() override;
    void onExit() override;
    void update(float dt) override;
    void addScore(int points) override;
    // The demo scripts its own action.
    bool playsStage() const override { return false; }

    struct Stats {
        uint64_t created = 0;    // planes and bullets made new
        uint64_t reused = 0;     // planes and bullets handed out again by the pools
        uint64_t destroyed = 0;  // planes and bullets detached from the scene
        uint64_t kills = 0;      // planes shot down
        uint64_t waves = 0;
    };
    const Stats& stats() const { return stats_; }
    // "world: created C, destroyed D, reused R, live L, ..."
    std::string summaryLine() const;
    // The app prints the summary as the run's last line when the scene leaves the stage.
    bool printSummaryOnExit = false;
    // Whether the generated aircraft atlases were found.
    bool hasAtlases() const { return hasAtlases_; }

protected:
    WorldDemoScene() = default;

private:
    void loadFrames();
    void buildBackground();
    void buildGuns();
    void spawnWave();
    GameObject* takeEnemy();
    void fire(GameObject* gun);

    Stats stats_;
    float waveTimer_ = 0.f;
    float fireTimer_ = 0.f;
    int nextGun_ = 0;
    GameObject* guns_[GUN_COUNT] = {};
    bool hasAtlases_ = false;
    bool printed_ = false;
};

}  // namespace kavro
