#pragma once

namespace kavro {

class GameObject;
class GameScene;

// Clouds drifting down over the map: the first group at the first step, then one group every 20 to 40
// game seconds. A cloud is a plain scene object in the cloud layer below or above the planes of the air
// layer set; it falls five screen heights and is removed once it has left the screen.
class CloudSpawner {
public:
    // Counts game time and spawns the next group once the interval has passed.
    void update(float dt, GameScene* scene);
    // Spawns one group of 1 to 3 clouds and draws the next interval. Throws std::invalid_argument
    // without a scene.
    void createClouds(GameScene* scene);

    static constexpr float MIN_INTERVAL = 20.f;
    static constexpr float INTERVAL_SPREAD = 20.f;
    // Falling speed and distance, in screen heights.
    static constexpr float FALL_SPEED = 0.1f;
    static constexpr float FALL_DISTANCE = 5.f;

    // Game seconds since the last group.
    float cloudTimer = 0.f;
    // Game seconds between groups; 0 until the first group.
    float cloudInterval = 0.f;

private:
    static GameObject* createCloud(GameScene* scene);
};

}  // namespace kavro
