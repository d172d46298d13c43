#include "game/world/GameObjectPool.h"

#include <cstdlib>

#include "game/world/BaseEffect.h"
#include "game/world/GameObject.h"
#include "game/world/PathObject.h"

#ifndef BRONTEL_OBJECT_POOLS
#define BRONTEL_OBJECT_POOLS 1
#endif

namespace kavro {

GameObjectPool GameObjectPool::_instance;

namespace {

PathObject* makePlainBullet() {
    GameObject* b = GameObject::create();
    if (b) b->objectType = GameObjectPool::BULLET;
    return b;
}

PathObject* makeEffect() {
    return BaseEffect::create();
}

void returnToPool(PathObject* obj) {
    GameObjectPool::getInstance()->releaseToPool(obj);
}

}  // namespace

GameObjectPool::GameObjectPool() {
    for (int32_t k = 0; k < IN_GAME_KIND_COUNT; ++k) inGamePool[k];
}

bool GameObjectPool::reuseEnabled() {
    // BRONTEL_OBJECT_POOLS=1 or 0 in the environment overrides the build: the sanitizer build runs the pool's own
    // bookkeeping once with reuse on. Read once, before the first object is made.
    static const bool reuse = [] {
        const char* v = std::getenv("BRONTEL_OBJECT_POOLS");
        return v && *v ? *v != '0' : BRONTEL_OBJECT_POOLS != 0;
    }();
    return reuse;
}

void GameObjectPool::setMaker(int32_t kind, Maker maker) {
    if (kind == BULLET) bulletMaker_ = maker;
    if (kind == EFFECT) effectMaker_ = maker;
}

std::vector<PathObject*>* GameObjectPool::freeListFor(int32_t kind) {
    if (kind == BULLET) return &freeBullets;
    if (kind == EFFECT) return &freeEffects;
    return nullptr;
}

PathObject* GameObjectPool::get(int32_t kind) {
    std::vector<PathObject*>* freeList = freeListFor(kind);
    if (!freeList) return nullptr;
    Maker maker =
        kind == BULLET ? (bulletMaker_ ? bulletMaker_ : makePlainBullet) : (effectMaker_ ? effectMaker_ : makeEffect);
    uint64_t& made = kind == BULLET ? stats_.bulletsMade : stats_.effectsMade;
    if (!reuseEnabled()) {
        ++made;
        ++stats_.made;
        return maker();
    }
    PathObject::setPoolReturn(returnToPool);
    closed_ = false;
    if (!freeList->empty()) {
        PathObject* obj = freeList->back();
        freeList->pop_back();
        obj->isInPool = false;
        if (!obj->getParent()) {
            ++(kind == BULLET ? stats_.bulletsReused : stats_.effectsReused);
            ++stats_.reused;
            return obj;
        }
        // Still on show somewhere (its owner left without removing it): detach it next frame, make a new one.
        detachQueue.push_back(obj);
    }
    PathObject* obj = maker();
    if (!obj) return nullptr;
    obj->poolManaged = true;
    obj->poolKind = kind;
    obj->retain();
    ++made;
    ++stats_.made;
    return obj;
}

void GameObjectPool::releaseToPool(PathObject* obj) {
    // Only what get() made for the pool comes back to it; without reuse get() hands out plain autoreleased
    // objects that nobody keeps.
    if (!obj || obj->isInPool || !obj->poolManaged) return;
    if (closed_) {
        // Shutdown already dropped the free lists: let go of the pool's reference instead of keeping it.
        obj->poolManaged = false;
        obj->release();
        return;
    }
    std::vector<PathObject*>* freeList = freeListFor(obj->poolKind);
    obj->reset();
    if (!freeList) return;
    obj->isInPool = true;
    freeList->push_back(obj);
}

void GameObjectPool::update(float dt) {
    (void)dt;
    for (size_t i = 0; i < detachQueue.size(); ++i) {
        PathObject* obj = detachQueue[i];
        if (obj->getParent()) obj->removeFromParentAndCleanup(true);
        // Off stage it got no onExit on the way: the pool's own reference comes back with it here, or is lost.
        releaseToPool(obj);
    }
    detachQueue.clear();
}

void GameObjectPool::retainObj(GameObject* obj) {
    if (!obj || !reuseEnabled()) return;
    obj->retain();
    obj->inGamePooled = true;
    retained.push_back(obj);
}

void GameObjectPool::addToInGamePool(GameObject* obj) {
    if (!obj || !reuseEnabled()) return;
    if (obj->inGameType < 0 || obj->inGameType >= IN_GAME_KIND_COUNT) return;
    obj->resetForInGamePool();
    // Impact effects riding on it go too. Off stage they get no onExit, so pooled ones are handed back here.
    engine::Node* effects = obj->getEffectNode();
    std::vector<PathObject*> offStage;
    if (!effects->isRunning())
        for (engine::Node* child : effects->getChildren())
            if (auto* p = dynamic_cast<PathObject*>(child); p && p->poolManaged) offStage.push_back(p);
    effects->removeAllChildren(true);
    for (PathObject* p : offStage) releaseToPool(p);
    inGamePool[obj->inGameType].push_back(obj);
    ++stats_.enemiesStored;
}

GameObject* GameObjectPool::getFromInGamePool(int32_t kind) {
    auto it = inGamePool.find(kind);
    if (it == inGamePool.end() || it->second.empty()) return nullptr;
    GameObject* obj = it->second.back();
    it->second.pop_back();
    ++stats_.enemiesReused;
    return obj;
}

void GameObjectPool::clear() {
    closed_ = true;
    // Queued objects still carry the pool's reference; whoever shows them keeps its own.
    std::vector<PathObject*> queued;
    queued.swap(detachQueue);
    for (PathObject* obj : queued) {
        obj->poolManaged = false;
        obj->release();
    }
    // Objects still in the scene hand themselves back when they leave it; they must not find a half-cleared pool.
    std::vector<PathObject*> frees;
    frees.swap(freeBullets);
    frees.insert(frees.end(), freeEffects.begin(), freeEffects.end());
    freeEffects.clear();
    for (PathObject* obj : frees) obj->release();
    std::vector<GameObject*> kept;
    kept.swap(retained);
    for (auto& entry : inGamePool) entry.second.clear();
    for (GameObject* obj : kept) obj->release();
}

}  // namespace kavro
