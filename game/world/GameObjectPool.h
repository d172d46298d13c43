#pragma once

#include <cstdint>
#include <map>
#include <vector>

namespace kavro {

class GameObject;
class PathObject;

// Keeps objects alive after they leave the scene and hands them out again.
// Bullets and effects come and go by kind through get() and releaseToPool();
// enemies are parked per stage-script kind for the stage run. Built with
// BRONTEL_OBJECT_POOLS=0 it never reuses anything, so a sanitizer sees every
// use of a freed object; the variable of that name in the environment, 1 or 0,
// overrides the build.
class GameObjectPool {
public:
    static constexpr int32_t BULLET = 4;
    static constexpr int32_t EFFECT = 14;
    static constexpr int32_t IN_GAME_KIND_COUNT = 16;

    static GameObjectPool _instance;
    static GameObjectPool* getInstance() { return &_instance; }

    GameObjectPool();
    GameObjectPool(const GameObjectPool&) = delete;
    GameObjectPool& operator=(const GameObjectPool&) = delete;

    static bool reuseEnabled();

    // Makes a brand-new object of a served kind (autoreleased). Effects are
    // BaseEffects; until the projectile classes install theirs, a bullet is a
    // plain GameObject of kind 4.
    using Maker = PathObject* (*)();
    void setMaker(int32_t kind, Maker maker);

    // Only kinds 4 and 14 are served; others give null. The last freed object
    // comes first; one still attached somewhere is queued for detaching and a
    // new object is made instead.
    PathObject* get(int32_t kind);
    // A poolManaged object left the scene: reset it and free it for reuse.
    void releaseToPool(PathObject* obj);
    // Once per frame: detaches the objects get() queued.
    void update(float dt);

    // The stage run made a new enemy: the pool keeps it alive from now on.
    void retainObj(GameObject* obj);
    void addToInGamePool(GameObject* obj);
    // The enemy of that kind stored last, or null.
    GameObject* getFromInGamePool(int32_t kind);

    // Shutdown: drops every reference the pool holds; objects given back later are let go at once.
    void clear();

    struct Stats {
        uint64_t made = 0;    // new bullets and effects
        uint64_t reused = 0;  // bullets and effects handed out again
        uint64_t bulletsMade = 0;
        uint64_t bulletsReused = 0;  // handed out again from the free list
        uint64_t effectsMade = 0;
        uint64_t effectsReused = 0;
        uint64_t enemiesStored = 0;  // addToInGamePool calls that kept the enemy
        uint64_t enemiesReused = 0;
    };
    const Stats& stats() const { return stats_; }
    void resetStats() { stats_ = Stats(); }

    std::vector<PathObject*> detachQueue;
    std::vector<PathObject*> freeBullets;
    std::vector<PathObject*> freeEffects;
    std::map<int32_t, std::vector<GameObject*>> inGamePool;
    std::vector<GameObject*> retained;

private:
    std::vector<PathObject*>* freeListFor(int32_t kind);

    Maker bulletMaker_ = nullptr;
    Maker effectMaker_ = nullptr;
    Stats stats_;
    bool closed_ = false;
};

}  // namespace kavro
