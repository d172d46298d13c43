#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/Math.h"
#include "game/world/GameLayers.h"
#include "game/world/KEffectType.h"
#include "game/world/TargetFinder.h"

namespace engine {
class Node;
}

namespace kavro {

class ContactGrid;
class GameObject;
class PathObject;

// What game objects ask of the in-game scene: its live objects, removal,
// score, the end-of-stage check, effects and item drops. The in-game scene
// implements it and installs itself while it exists; without one, objects
// fight nobody and their requests go nowhere.
class GameWorld : public TargetFinder {
public:
    // Live objects in order of addition.
    virtual const std::vector<GameObject*>& getObjects() const = 0;
    // The index the collision visit asks instead of scanning getObjects(); none: the plain scan.
    virtual ContactGrid* contactGrid() { return nullptr; }
    // Queues the object for detaching at the scene's next update.
    virtual void removeObj(GameObject* obj) = 0;
    virtual void onStartMoving(GameObject* obj) = 0;
    virtual void addScore(int points) = 0;
    // The boss fight has begun: every death asks whether an enemy is left.
    virtual bool isBossFight() const = 0;
    virtual void checkEndGame() = 0;
    // position in battlefield space; parent null: the scene's effect layer. May refuse (null).
    virtual PathObject* createEffect(KEffectType kind, GameObject* source, const engine::Vec2& position, float rotation,
                                     float size, char frames, engine::Node* parent) = 0;
    // The layer that holds the small explosions of dying objects.
    virtual engine::Node* getExplosionLayer(GameObject* obj) = 0;
    // A dying object's item, to start flying straight from position (battlefield space).
    virtual void dropItem(GameObject* from, int32_t item, bool itemFlag, const engine::Vec2& position) = 0;

    static GameWorld* current() { return world_; }
    static void setCurrent(GameWorld* world) {
        world_ = world;
        TargetFinder::setCurrent(world);
    }

private:
    static inline GameWorld* world_ = nullptr;
};

}  // namespace kavro
