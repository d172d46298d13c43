#include "game/map/CloudSpawner.h"

#include <cmath>
#include <stdexcept>
#include <string>

#include "game/app/GameUtils.h"
#include "game/world/GameLayers.h"
#include "game/world/GameObject.h"
#include "game/world/GameScene.h"
#include "game/world/KRect.h"
#include "game/world/PathUtils.h"

namespace kavro {

namespace {

const char* const CLOUD_IMAGES[] = {"effects/cloud/cloud_0", "effects/cloud/cloud_1", "effects/cloud/cloud_2"};

}  // namespace

void CloudSpawner::update(float dt, GameScene* scene) {
    cloudTimer += dt;
    if (cloudTimer > cloudInterval) {
        cloudTimer -= cloudInterval;
        createClouds(scene);
    }
}

void CloudSpawner::createClouds(GameScene* scene) {
    if (!scene) throw std::invalid_argument("CloudSpawner::createClouds: no scene");
    const float u = GameUtils::random();
    const float v = GameUtils::random();
    cloudInterval = MIN_INTERVAL + INTERVAL_SPREAD * v;
    const int extra = static_cast<int>(std::round(2.f * u));
    for (int i = 0; i <= extra; ++i) createCloud(scene);
}

// The order of the random draws is part of a recorded run: keep it.
GameObject* CloudSpawner::createCloud(GameScene* scene) {
    GameLayers* air = scene->getLayers(AIR_LAYERS);
    engine::Node* layer = GameUtils::random() > 0.5f ? air->highCloudLayer : air->lowCloudLayer;
    const int image = static_cast<int>(std::round(2.f * GameUtils::random()));
    GameObject* cloud = scene->createGameObj("cloud_", OBJ_GAME_OBJECT, layer, AIR_LAYERS);

    const float r1 = GameUtils::random();
    const float r2 = GameUtils::random();
    const float r3 = GameUtils::random();
    // Clouds pass along the left or the right edge, starting above the top of the screen.
    const float edge = r1 > 0.5f ? 0.8f : 0.f;
    const engine::Vec2 from(GameUtils::SCREEN_W * (edge + 0.2f * r2), GameUtils::SCREEN_H * (1.5f + 0.8f * r3));

    kcom::KRect whole(0.f, 0.f, 1.f, 1.f);
    cloud->initTexture(CLOUD_IMAGES[image], 0, 0.f, whole, ".png");
    cloud->setScale((image == 0 ? 1.4f : 1.2f) + 0.5f * GameUtils::random());
    // Placed at the start at once, so it is never drawn where it was made.
    cloud->setPosition(from);
    const engine::Vec2 to(from.x, from.y - FALL_DISTANCE * GameUtils::SCREEN_H);
    PathUtils::straight(cloud, from, to, FALL_SPEED * GameUtils::SCREEN_H);
    return cloud;
}

}  // namespace kavro
