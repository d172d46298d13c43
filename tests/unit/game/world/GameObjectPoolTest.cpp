#include <gtest/gtest.h>

#include <vector>

#include "engine/core/Director.h"
#include "engine/core/Ref.h"
#include "game/app/GameUtils.h"
#include "game/world/BaseEffect.h"
#include "game/world/GameObject.h"
#include "game/world/GameObjectPool.h"
#include "game/world/PathObject.h"
#include "support/WorldFixture.h"

namespace {

using kavro::GameObject;
using kavro::GameObjectPool;
using kavro::PathObject;

// Reuse cases mean nothing in a build without pools.
#define REQUIRE_POOLS()                                                                            \
    do {                                                                                           \
        if (!GameObjectPool::reuseEnabled()) GTEST_SKIP() << "object pools are off in this build"; \
    } while (0)

// The pool is a process-wide singleton: every case starts and ends with it empty.
class GameObjectPoolTest : public testing_support::WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        pool()->clear();
        pool()->resetStats();
        hook_ =
            engine::Director::getInstance()->addFrameHook([](float dt) { GameObjectPool::getInstance()->update(dt); });
    }
    void TearDown() override {
        engine::Director::getInstance()->removeFrameHook(hook_);
        WorldFixture::TearDown();
        pool()->clear();
        pool()->resetStats();
    }
    static GameObjectPool* pool() { return GameObjectPool::getInstance(); }
    // An enemy registered with the pool, in the layer.
    GameObject* enemy(int32_t kind) {
        GameObject* e = GameObject::create();
        e->inGameType = kind;
        add(e);
        pool()->retainObj(e);
        return e;
    }

private:
    int hook_ = -1;
};

TEST_F(GameObjectPoolTest, OnlyBulletsAndEffectsAreServed) {
    for (int32_t kind : {-1, 0, 1, 2, 5, 7, 13, 15, 99}) {
        SCOPED_TRACE(kind);
        EXPECT_EQ(pool()->get(kind), nullptr);
    }
    EXPECT_EQ(pool()->stats().made, 0u);
}

TEST_F(GameObjectPoolTest, ARemovedBulletComesBackOnTopWithItsDefaults) {
    REQUIRE_POOLS();
    PathObject* first = pool()->get(GameObjectPool::BULLET);
    PathObject* second = pool()->get(GameObjectPool::BULLET);
    ASSERT_NE(first, second);
    auto* b = dynamic_cast<GameObject*>(first);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->objectType, GameObjectPool::BULLET);
    EXPECT_TRUE(b->poolManaged);
    add(first);
    add(second);
    step(1);
    b->team = GameObject::TEAM_PLAYER;
    b->contactDamage = 7;
    b->active = false;

    second->removeFromParent();
    first->removeFromParent();
    ASSERT_EQ(pool()->freeBullets.size(), 2u);
    EXPECT_EQ(pool()->freeBullets.back(), first);
    EXPECT_TRUE(first->isInPool);
    // One reference each, the pool's: leaving the scene freed neither.
    EXPECT_EQ(first->getReferenceCount(), 1u);

    PathObject* again = pool()->get(GameObjectPool::BULLET);
    EXPECT_EQ(again, first);
    EXPECT_FALSE(again->isInPool);
    EXPECT_TRUE(b->active);
    EXPECT_EQ(b->team, GameObject::TEAM_NEUTRAL);
    EXPECT_EQ(b->contactDamage, 0);
    EXPECT_EQ(pool()->get(GameObjectPool::BULLET), second);
    EXPECT_EQ(pool()->stats().bulletsMade, 2u);
    EXPECT_EQ(pool()->stats().bulletsReused, 2u);
    // Both handed out again: back to the pool, so that its clear lets go of them.
    pool()->releaseToPool(first);
    pool()->releaseToPool(second);
}

TEST_F(GameObjectPoolTest, AFreeEffectStillOnShowIsDetachedNextFrameAndANewOneMade) {
    REQUIRE_POOLS();
    PathObject* fx = pool()->get(GameObjectPool::EFFECT);
    EXPECT_NE(dynamic_cast<kavro::BaseEffect*>(fx), nullptr);
    engine::Node* owner = engine::Node::create();
    add(owner);
    owner->addChild(fx);
    // Its owner leaves the stage without removing it: the effect hands itself back while still attached.
    owner->onExit();
    ASSERT_EQ(pool()->freeEffects.size(), 1u);
    ASSERT_EQ(fx->getParent(), owner);

    PathObject* fresh = pool()->get(GameObjectPool::EFFECT);
    EXPECT_NE(fresh, fx);
    EXPECT_TRUE(pool()->freeEffects.empty());
    ASSERT_EQ(pool()->detachQueue.size(), 1u);
    EXPECT_EQ(fx->getParent(), owner);
    pool()->update(1.f / 60.f);
    EXPECT_EQ(fx->getParent(), nullptr);
    EXPECT_TRUE(pool()->detachQueue.empty());
    owner->onEnter();
    // Back to the pool as a finished effect goes, so the pool's clear lets go of it.
    pool()->releaseToPool(fresh);
}

TEST_F(GameObjectPoolTest, EnemiesComeBackLastStoredFirstAndOnlyForStageKinds) {
    REQUIRE_POOLS();
    EXPECT_EQ(pool()->getFromInGamePool(3), nullptr);
    GameObject* a = enemy(3);
    GameObject* b = enemy(3);
    GameObject* odd = enemy(16);
    GameObject* negative = enemy(-1);
    EXPECT_TRUE(a->inGamePooled);
    for (GameObject* e : {a, b, odd, negative}) {
        e->removeFromParent();
        pool()->addToInGamePool(e);
    }
    step(1);
    EXPECT_EQ(pool()->getFromInGamePool(16), nullptr);
    EXPECT_EQ(pool()->getFromInGamePool(-1), nullptr);
    EXPECT_EQ(pool()->getFromInGamePool(3), b);
    EXPECT_EQ(pool()->getFromInGamePool(3), a);
    EXPECT_EQ(pool()->getFromInGamePool(3), nullptr);
    // The pool still holds every registered enemy.
    EXPECT_EQ(pool()->retained.size(), 4u);
    EXPECT_EQ(odd->getReferenceCount(), 1u);
}

TEST_F(GameObjectPoolTest, AStoredEnemyIsParkedOffScreenWithoutTheEffectsThatRodeOnIt) {
    REQUIRE_POOLS();
    GameObject* e = enemy(2);
    e->setPosition(300.f, 700.f);
    e->setScale(0.7f);
    e->setOpacity(90);
    e->hp = 0.f;
    e->active = false;
    PathObject* impact = pool()->get(GameObjectPool::EFFECT);
    e->getEffectNode()->addChild(impact);
    engine::Node* plain = engine::Node::create();
    e->getEffectNode()->addChild(plain);
    step(1);

    e->removeFromParent();
    pool()->addToInGamePool(e);
    EXPECT_EQ(e->getEffectNode()->getChildrenCount(), 0u);
    EXPECT_FLOAT_EQ(e->getPositionX(), 300.f);
    EXPECT_FLOAT_EQ(e->getPositionY(), -1000.f);
    EXPECT_FLOAT_EQ(e->getScale(), 1.f);
    EXPECT_EQ(e->getOpacity(), 255);
    EXPECT_TRUE(e->active);
    EXPECT_FLOAT_EQ(e->hp, 1.f);
    // The impact went back to the effect pool even though it was off stage when it was taken off.
    ASSERT_EQ(pool()->freeEffects.size(), 1u);
    EXPECT_EQ(pool()->freeEffects[0], impact);
}

TEST_F(GameObjectPoolTest, ClearLetsGoOfEverythingAndLaterReturnsAreNotKept) {
    REQUIRE_POOLS();
    PathObject* free = pool()->get(GameObjectPool::BULLET);
    PathObject* onShow = pool()->get(GameObjectPool::BULLET);
    add(free);
    add(onShow);
    GameObject* e = enemy(1);
    engine::RefPtr<PathObject> watchFree(free), watchShow(onShow);
    engine::RefPtr<GameObject> watchEnemy(e);
    step(1);
    free->removeFromParent();
    EXPECT_EQ(free->getReferenceCount(), 2u);  // the pool and the watcher

    pool()->clear();
    EXPECT_TRUE(pool()->freeBullets.empty());
    EXPECT_TRUE(pool()->retained.empty());
    EXPECT_EQ(free->getReferenceCount(), 1u);
    EXPECT_EQ(e->getReferenceCount(), 2u);  // the layer and the watcher

    // At shutdown the scene goes after the pool: what it hands back then is released, not kept.
    onShow->removeFromParent();
    EXPECT_TRUE(pool()->freeBullets.empty());
    EXPECT_EQ(onShow->getReferenceCount(), 1u);
    EXPECT_FALSE(onShow->poolManaged);
}

TEST_F(GameObjectPoolTest, WithoutReuseEveryRequestMakesAnUnpooledObject) {
    if (GameObjectPool::reuseEnabled()) GTEST_SKIP() << "object pools are on in this build";
    PathObject* a = pool()->get(GameObjectPool::BULLET);
    EXPECT_FALSE(a->poolManaged);
    add(a);
    a->removeFromParent();
    EXPECT_TRUE(pool()->freeBullets.empty());
    GameObject* e = enemy(1);
    pool()->addToInGamePool(e);
    EXPECT_EQ(pool()->getFromInGamePool(1), nullptr);
}

}  // namespace
