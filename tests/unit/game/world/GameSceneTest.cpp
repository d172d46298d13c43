/*
 * Exercises the battle scene from outside: how it layers and creates objects, queues their
 * removal, registers itself as the current world, advances its clocks, pauses, and plays out the
 * end of a stage. A case usually spawns objects through the fixture, changes one thing, steps
 * whole frames and then reads the scene's fields, so much of what is checked is on which frame
 * something happens. Sixty frames make one real second, and the frame counts are picked to land
 * just before or just after a deadline. The ending cases replace the stage services with a
 * counting recorder and share one player plane. Singletons and global flags are shared state, so
 * the order of setup, stepping and reading matters.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <typeinfo>
#include <vector>

#include "engine/core/Director.h"
#include "engine/core/Ref.h"
#include "engine/render/DrawNode.h"
#include "engine/render/SpriteFrameCache.h"
#include "game/app/GameUtils.h"
#include "game/app/GlobalVals.h"
#include "game/app/KTimerManager.h"
#include "game/combat/AngleHeli.h"
#include "game/combat/ArrowPlane.h"
#include "game/combat/Boomer.h"
#include "game/combat/Character.h"
#include "game/combat/DamageExplosion.h"
#include "game/combat/HeliBoss.h"
#include "game/combat/HeliMob.h"
#include "game/combat/Helicopter.h"
#include "game/combat/JetPlane.h"
#include "game/combat/RangePlane.h"
#include "game/combat/SimpleRangePlane.h"
#include "game/items/Inventory.h"
#include "game/items/ItemObject.h"
#include "game/model/GameModel.h"
#include "game/stage/InGame.h"
#include "game/stage/InGameTask.h"
#include "game/ui/GameInfoCon.h"
#include "game/world/AngleObject.h"
#include "game/world/BaseEffect.h"
#include "game/world/FixRotObject.h"
#include "game/world/GameLayers.h"
#include "game/world/GameObject.h"
#include "game/world/GameObjectPool.h"
#include "game/world/GameScene.h"
#include "game/world/HpObject.h"
#include "game/world/PathUtils.h"
#include "support/WorldFixture.h"

namespace {

using engine::Vec2;
using kavro::GameObject;
using kavro::GameScene;

// Compares addresses only and never reads the object, so the answer depends on the list alone and
// not on the state of the object asked about.
bool listed(const std::vector<GameObject*>& v, const GameObject* o) {
    return std::find(v.begin(), v.end(), o) != v.end();
}

// Adds nothing of its own: it names the suite and is the base on which the ending fixture further
// down builds its recorder and plane.
class GameSceneTest : public testing_support::GameSceneFixture {};

// --- layers ---------------------------------------------------------------------------

TEST_F(GameSceneTest, LayerSetsDrawMapBelowAirAndKeepTheirNineLayersInOrder) {
    engine::Node* run = scene()->getStageRun();
    ASSERT_EQ(run->getChildrenCount(), 2u);
    EXPECT_EQ(run->getChildren()[0], scene()->mapLayers);
    EXPECT_EQ(run->getChildren()[1], scene()->airLayers);
    for (kavro::GameLayers* set : {scene()->mapLayers, scene()->airLayers}) {
        // The order written here is the child order, and so the drawing order from back to front.
        // A layer added to the set or moved within it has to be changed here as well.
        const engine::Node* expected[] = {set->tileLayer,     set->spareLayer,  set->lowCloudLayer,
                                          set->heliSlotLayer, set->airLayer,    set->highCloudLayer,
                                          set->effectLayer,   set->bulletLayer, set->itemLayer};
        // An assertion rather than an expectation, because the loop below indexes nine children
        // and would read past the end of a shorter list.
        ASSERT_EQ(set->getChildrenCount(), 9u);
        for (size_t i = 0; i < 9; ++i) EXPECT_EQ(set->getChildren()[i], expected[i]) << "layer " << i;
    }
    // Battlefield space is the layers' space: an object in a layer converts to its own position.
    GameObject* o = spawn(1, {123.f, 456.f});
    Vec2 w = kavro::GameUtils::convertGameObjectToWorldSpace(Vec2(), o);
    EXPECT_FLOAT_EQ(w.x, 123.f);
    EXPECT_FLOAT_EQ(w.y, 456.f);
}

TEST_F(GameSceneTest, HelicopterSlotsShrinkAboutTheScreenCentreAndTheFullSizeOneDrawsLast) {
    kavro::GameLayers* air = scene()->airLayers;
    ASSERT_EQ(air->heliSlots.size(), 10u);
    EXPECT_TRUE(scene()->mapLayers->heliSlots.empty());
    for (int k = 0; k < 10; ++k) {
        SCOPED_TRACE(k);
        engine::Node* slot = air->getHeliSlot(k);
        // Each slot is 7 percent smaller than the one before: slot 0 has scale 1, slot 6 has 0.58
        // and slot 9 has 0.37.
        const float s = 1.f - 0.07f * static_cast<float>(k);
        EXPECT_NEAR(slot->getScale(), s, 1e-5f);
        // The screen centre stays put under the slot's scale.
        Vec2 centre = slot->getNodeToParentTransform().apply(Vec2(540.f, 960.f));
        EXPECT_NEAR(centre.x, 540.f, 1e-3f);
        EXPECT_NEAR(centre.y, 960.f, 1e-3f);
    }
    // Children draw from first to last, so the smallest slot, 9, lies at the back and slot 0
    // covers the others. The child order is therefore the reverse of the slot index, and code that
    // needs a slot has to go through getHeliSlot instead of indexing the children.
    EXPECT_EQ(air->heliSlotLayer->getChildren().front(), air->getHeliSlot(9));
    EXPECT_EQ(air->heliSlotLayer->getChildren().back(), air->getHeliSlot(0));
    // An index just past either end gives null instead of a neighbouring slot, so a caller working
    // from a computed index has to check the result.
    EXPECT_EQ(air->getHeliSlot(10), nullptr);
    EXPECT_EQ(air->getHeliSlot(-1), nullptr);
}

// --- factory --------------------------------------------------------------------------

TEST_F(GameSceneTest, FactoryAppliesEachKindsClassAndDefaults) {
    // One row per kind, holding the values expected straight after creation, before any frame has
    // run. The type is held by reference because std::type_info cannot be copied; a typeid result
    // lives until the program ends, so the reference stays valid.
    struct Case {
        int32_t kind;
        const std::type_info& type;
        kavro::KEffectType explosion;
        bool destroyAnim;
        float destroyDuration;  // 0: the class's own
        float shake;
        float rotation;
    };
    // The last three rows, kinds 0, OBJ_COMPONENT and 25, have no class of their own and expect a
    // plain GameObject with its defaults. A new kind with its own class needs a row here, with its
    // explosion, shake and starting rotation.
    const Case cases[] = {
        {kavro::OBJ_GAME_OBJECT, typeid(GameObject), kavro::NORMAL_EXPLODE, true, 0.f, 0.f, 0.f},
        {kavro::OBJ_ITEM, typeid(kavro::ItemObject), kavro::NO_EFFECT, false, 0.f, 0.f, 0.f},
        {kavro::OBJ_DAMAGE_EXPLOSION, typeid(kavro::DamageExplosion), kavro::NO_EFFECT, false, 0.f, 0.f, 0.f},
        {kavro::OBJ_ANGLE_OBJECT, typeid(kavro::AngleObject), kavro::NORMAL_EXPLODE, true, 0.f, 0.f, 0.f},
        {kavro::OBJ_FIX_ROT_OBJECT, typeid(kavro::FixRotObject), kavro::NORMAL_EXPLODE, true, 0.f, 0.f, 0.f},
        {kavro::OBJ_HELICOPTER, typeid(kavro::Helicopter), kavro::NORMAL_EXPLODE, true, 2.5f, 0.f, 0.f},
        {kavro::OBJ_HELI_BOSS, typeid(kavro::HeliBoss), kavro::BIG_EXPLODE, true, 2.f, 10.f, 180.f},
        {kavro::OBJ_HELI_MOB, typeid(kavro::HeliMob), kavro::BIG_EXPLODE, true, 0.8f, 5.f, 180.f},
        {kavro::OBJ_CHARACTER, typeid(kavro::Character), kavro::NORMAL_EXPLODE, true, 0.f, 0.f, 0.f},
        {kavro::OBJ_JET_PLANE, typeid(kavro::JetPlane), kavro::BIG_EXPLODE, true, 0.f, 5.f, 0.f},
        {kavro::OBJ_BOOMER, typeid(kavro::Boomer), kavro::BIG_EXPLODE, true, 0.8f, 20.f, 0.f},
        {kavro::OBJ_HP_OBJECT, typeid(kavro::HpObject), kavro::NORMAL_EXPLODE, true, 0.f, 0.f, 0.f},
        {kavro::OBJ_SIMPLE_RANGE_PLANE, typeid(kavro::SimpleRangePlane), kavro::BIG_EXPLODE, true, 0.f, 10.f, 180.f},
        {kavro::OBJ_RANGE_PLANE, typeid(kavro::RangePlane), kavro::NORMAL_EXPLODE, true, 0.f, 0.f, 180.f},
        {kavro::OBJ_ARROW_PLANE, typeid(kavro::ArrowPlane), kavro::BIG_EXPLODE, true, 0.f, 5.f, 0.f},
        {kavro::OBJ_ANGLE_HELI, typeid(kavro::AngleHeli), kavro::BIG_EXPLODE, true, 0.8f, 5.f, 0.f},
        {0, typeid(GameObject), kavro::NORMAL_EXPLODE, true, 0.f, 0.f, 0.f},
        {kavro::OBJ_COMPONENT, typeid(GameObject), kavro::NORMAL_EXPLODE, true, 0.f, 0.f, 0.f},
        {25, typeid(GameObject), kavro::NORMAL_EXPLODE, true, 0.f, 0.f, 0.f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        GameObject* o = scene()->createGameObj("k_", c.kind, scene()->mapLayers->airLayer, kavro::MAP_LAYERS);
        // typeid on the dereferenced pointer gives the dynamic class and matches it exactly, so a
        // kind that produced a base class or a further subclass would fail here.
        EXPECT_EQ(typeid(*o), c.type);
        EXPECT_EQ(o->objectType, c.kind);
        EXPECT_EQ(o->explodeEffect, c.explosion);
        EXPECT_EQ(o->hasDestroyAnim, c.destroyAnim);
        // A zero in the table means the duration is left to the class, so there is nothing to
        // compare. Only rows with a positive value, such as 2.5 for the helicopter, are checked.
        if (c.destroyDuration > 0.f) {
            EXPECT_FLOAT_EQ(o->destroyDuration, c.destroyDuration);
        }
        EXPECT_FLOAT_EQ(o->shakeAmount, c.shake);
        EXPECT_FLOAT_EQ(o->getRotation(), c.rotation);
        EXPECT_EQ(o->layer, kavro::MAP_LAYERS);
        EXPECT_TRUE(o->checkInSceneOn);
        EXPECT_TRUE(o->notifyStartMoving);
        EXPECT_EQ(o->getParent(), scene()->mapLayers->airLayer);
        // A new object is appended to the live list, so the one just made is at its end even
        // though objects from earlier rows are still listed.
        EXPECT_EQ(live().back(), o);
    }
}

TEST_F(GameSceneTest, FactoryGivesPickupsTheirDriftAndTheBigTransportItsBodyAndTeam) {
    engine::SpriteFrameCache& cache = engine::SpriteFrameCache::getInstance();
    // The frame cache is shared through its singleton, so the sheet may already be loaded when
    // this case starts; it is loaded only when absent, and a failed load stops the case here.
    if (!cache.isPlistLoaded("aircrafts_9.plist")) {
        ASSERT_TRUE(cache.addSpriteFramesWithFile("aircrafts_9.plist"));
    }
    GameObject* item = scene()->createGameObj("item_", kavro::OBJ_ITEM, airLayer(), kavro::AIR_LAYERS);
    EXPECT_FLOAT_EQ(item->moveSpeed, 0.3f * kavro::GameUtils::SCREEN_H);

    // The factory returns the base type. The cast is unchecked and relies on
    // OBJ_SIMPLE_RANGE_PLANE making exactly this class, which the table in the previous case
    // verifies.
    auto* transport = static_cast<kavro::SimpleRangePlane*>(
        scene()->createGameObj("mob5_", kavro::OBJ_SIMPLE_RANGE_PLANE, airLayer(), kavro::AIR_LAYERS));
    EXPECT_EQ(transport->texturePrefix, "aircrafts/A130/frame_");
    EXPECT_FLOAT_EQ(transport->getContentSize().height, 350.f * GlobalVals::sr);
    EXPECT_FLOAT_EQ(transport->maxRoll, 0.f);
    // With y growing upwards, 1.2 screen heights puts the transport a fifth of a screen above the
    // top edge, so it starts out of view.
    EXPECT_FLOAT_EQ(transport->getPositionY(), 1.2f * kavro::GameUtils::SCREEN_H);
    EXPECT_EQ(transport->hitShapes.size(), 2u);
    EXPECT_EQ(transport->team, GameObject::TEAM_ENEMY);
    EXPECT_EQ(transport->collisionKind, GameObject::COLLIDE_BODY);

    GameObject* plane = scene()->createGameObj("character", kavro::OBJ_CHARACTER, airLayer(), kavro::AIR_LAYERS);
    // Creating an OBJ_CHARACTER also makes it the scene's character, with no separate call. The
    // targeting and ending cases rely on this when they spawn the plane.
    EXPECT_EQ(scene()->character, plane);
}

// The number belongs to the scene and not to the prefix: it is raised first and then appended, so
// the first object gets 1 and the second gets 2 although their prefixes differ. This keeps names
// unique within a scene, which the debug traces need since they are keyed by name.
TEST_F(GameSceneTest, NamesShareOneCounterAcrossPrefixes) {
    GameObject* a = scene()->createGameObj("mob_", 1, airLayer(), kavro::AIR_LAYERS);
    GameObject* b = scene()->createGameObj("heli_", 1, airLayer(), kavro::AIR_LAYERS);
    EXPECT_EQ(a->getName(), "mob_1");
    EXPECT_EQ(b->getName(), "heli_2");
}

TEST_F(GameSceneTest, KindsWithAFactoryOfTheirOwnOrNoClassMakeAPlainObjectWithoutThrowing) {
    // Bullets and effects have factories of their own; asked here they are plain objects, as are unknown kinds.
    testing::internal::CaptureStderr();
    // Two kinds that have their own factories and two that match no class. Each still yields a
    // usable, listed object that keeps the kind it was asked for.
    const int32_t kinds[] = {kavro::OBJ_BULLET, kavro::OBJ_EFFECT, 99, -1};
    for (int32_t kind : kinds) {
        SCOPED_TRACE(kind);
        GameObject* o = nullptr;
        EXPECT_NO_THROW(o = scene()->createGameObj("x_", kind, airLayer(), kavro::AIR_LAYERS));
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(typeid(*o), typeid(GameObject));
        EXPECT_EQ(o->objectType, kind);
        EXPECT_EQ(o->getParent(), airLayer());
        EXPECT_TRUE(listed(live(), o));
    }
    const std::string said = testing::internal::GetCapturedStderr();
    // The fallback is not silent for the first two kinds: the message on the error stream gives
    // the kind's number and the factory that should have been called.
    EXPECT_NE(said.find("kind 4 is made by createBullet"), std::string::npos) << said;
    EXPECT_NE(said.find("kind 14 is made by createEffect"), std::string::npos) << said;
    // Four requests, four names used: a fallback object takes a number from the counter just like
    // any other.
    EXPECT_EQ(scene()->objectCounter, 4);
}

TEST_F(GameSceneTest, AddToSceneListsAPooledObjectAgainWhateverTheLayerArgument) {
    engine::RefPtr<GameObject> o(GameObject::create());
    // The node belongs to the air set while the argument says map. The object must end up marked
    // AIR_LAYERS, in agreement with the node it hangs under.
    scene()->addToScene(o.get(), scene()->airLayers->itemLayer, kavro::MAP_LAYERS);
    EXPECT_TRUE(o->checkInSceneOn);
    EXPECT_TRUE(o->notifyStartMoving);
    EXPECT_EQ(o->layer, kavro::AIR_LAYERS);
    EXPECT_EQ(o->getParent(), scene()->airLayers->itemLayer);
    EXPECT_TRUE(listed(live(), o.get()));
    // Adding an existing object neither names it nor takes a number, unlike createGameObj, so the
    // counter stays at 0.
    EXPECT_EQ(scene()->objectCounter, 0);
}

TEST_F(GameSceneTest, DebugModeTracesEachPathInAlternatingColoursUntilTheObjectLeaves) {
    // Both flags are set before the path begins, because the trace entry is expected as soon as
    // the path call returns, before any frame.
    GlobalVals::isDebug = true;
    GlobalVals::drawPath = true;
    GameObject* o = spawn(1, {540.f, 1800.f});
    kavro::PathUtils::straight(o, {540.f, 1800.f}, {540.f, 0.f}, 600.f);
    ASSERT_EQ(scene()->debugPaths.count(o->getName()), 1u);
    // Indexing by name would insert an empty entry if none existed, which is why the count is
    // asserted first. The reference is used only while the object is in the scene, since removal
    // erases the entry it points to.
    GameScene::GameObjectData& trace = scene()->debugPaths[o->getName()];
    EXPECT_EQ(trace.object, o);
    ASSERT_NE(trace.drawNode, nullptr);
    EXPECT_EQ(trace.drawNode->getParent(), airLayer());
    EXPECT_EQ(trace.colour, 0xFF0000);
    // The colour flips once per frame between 0xFF0000 and 0xFFFF00, so after one step it is the
    // second and after two it is the first again.
    step(1);
    EXPECT_EQ(trace.colour, 0xFFFF00);
    EXPECT_TRUE(trace.hasPrevious);
    step(1);
    EXPECT_EQ(trace.colour, 0xFF0000);
    // The trace follows the path point as it moves down.
    EXPECT_FLOAT_EQ(trace.previous.x, 540.f);
    EXPECT_LT(trace.previous.y, 1800.f);

    // Counted before the removal request; removeObj only queues, so the child count drops during
    // the step that follows.
    const size_t before = airLayer()->getChildrenCount();
    scene()->removeObj(o);
    step(1);
    EXPECT_TRUE(scene()->debugPaths.empty());
    EXPECT_EQ(airLayer()->getChildrenCount(), before - 2);  // the object and its trace
}

// --- removal --------------------------------------------------------------------------

TEST_F(GameSceneTest, RemovalWaitsForTheNextUpdateAndHappensOnceEvenWhenAskedTwice) {
    GameObject* plain = spawn();
    GameObject* pooled = spawn();
    // The type number chooses the pool list, so this enemy is expected in inGamePool[3]. It has to
    // be set before the object is handed to the pool.
    pooled->inGameType = 3;
    kavro::GameObjectPool::getInstance()->retainObj(pooled);
    engine::RefPtr<GameObject> keep(plain);

    for (GameObject* o : {plain, pooled}) {
        scene()->removeObj(o);
        scene()->removeObj(o);
    }
    // Four requests for two objects leave two entries: a repeated request is dropped when it is
    // queued, so an object cannot be detached or pooled twice.
    EXPECT_EQ(scene()->removeQueue.size(), 2u);
    EXPECT_TRUE(listed(live(), plain));
    // Until the next update a queued object is still listed and still has its parent, so code
    // running later in the same frame can go on using it.
    EXPECT_EQ(plain->getParent(), airLayer());

    step(1);
    EXPECT_TRUE(live().empty());
    EXPECT_TRUE(scene()->removeQueue.empty());
    EXPECT_EQ(plain->getParent(), nullptr);
    // Without pools the enemy is gone with its layer's reference.
    if (kavro::GameObjectPool::reuseEnabled()) {
        // Read only when pools are on, because then the pool still holds the enemy and the pointer
        // is valid. A returned enemy has no parent and is parked at y -1000, well below the
        // screen.
        EXPECT_EQ(pooled->getParent(), nullptr);
        EXPECT_EQ(kavro::GameObjectPool::getInstance()->inGamePool[3].size(), 1u);
        EXPECT_FLOAT_EQ(pooled->getPositionY(), -1000.f);
    }
}

TEST_F(GameSceneTest, AQueuedTurretLeavesTheListButStaysOnItsCarrier) {
    GameObject* carrier = spawn();
    GameObject* turret = scene()->createGameObj("turret_", kavro::OBJ_COMPONENT, airLayer(), kavro::AIR_LAYERS);
    // The factory put the turret directly in the layer. It has to leave that parent before the
    // carrier takes it, since a node has one parent at a time; addComponent then hangs it under
    // the carrier's body node.
    turret->removeFromParent();
    carrier->addComponent(turret);
    turret->isComponent = true;
    scene()->removeObj(turret);
    step(1);
    // For a component, removal ends only its place in the live list. The carrier still owns the
    // node, so the turret keeps its parent, and the carrier itself stays listed.
    EXPECT_FALSE(listed(live(), turret));
    EXPECT_TRUE(listed(live(), carrier));
    EXPECT_EQ(turret->getParent(), carrier->getBodyNode());
}

TEST_F(GameSceneTest, ADestroyedEnemyIsDetachedAfterItsAnimationAndAddsItsHitPointsToTheScore) {
    GameObject* enemy = spawn(1, {540.f, 960.f}, GameObject::TEAM_ENEMY, 30.f);
    GameObject* neutral = spawn(1, {300.f, 960.f}, GameObject::TEAM_NEUTRAL, 50.f);
    engine::RefPtr<GameObject> keep(enemy);
    enemy->setHp(0);
    neutral->setHp(0);
    // Only the enemy's 30 points count; adding the neutral's 50 would give 80. Both the score and
    // the cleared active flag change inside setHp, before any frame runs.
    EXPECT_EQ(kavro::GameModel::getInstance()->score.getVal(), 30);
    EXPECT_FALSE(enemy->active);
    // The destroy animation (0.3 s) runs first; the detach follows at the next scene update.
    step(17);
    EXPECT_TRUE(listed(live(), enemy));
    step(3);
    EXPECT_FALSE(listed(live(), enemy));
    EXPECT_EQ(enemy->getParent(), nullptr);
}

TEST_F(GameSceneTest, ListedPooledEnemiesOutliveTheSceneInThePool) {
    if (!kavro::GameObjectPool::reuseEnabled()) GTEST_SKIP() << "object pools are off in this build";
    // Held by a raw pointer on purpose of the count below: a RefPtr here would add a reference,
    // and the expected count of 1 means that the pool is the sole owner once the scene has gone.
    GameObject* e = spawn();
    e->inGameType = 5;
    kavro::GameObjectPool* pool = kavro::GameObjectPool::getInstance();
    pool->retainObj(e);
    engine::Director::getInstance()->replaceScene(engine::Scene::create());
    step(2);
    ASSERT_EQ(pool->inGamePool[5].size(), 1u);
    EXPECT_EQ(pool->inGamePool[5][0], e);
    EXPECT_EQ(e->getParent(), nullptr);
    EXPECT_EQ(e->getReferenceCount(), 1u);
    EXPECT_EQ(kavro::GameUtils::gameScene, nullptr);
}

// --- the scene's place in the world ----------------------------------------------------

TEST_F(GameSceneTest, TheSceneIsTheWorldWhileItRunsAndOnlyItsOwnExitClearsThat) {
    // The same scene is reachable through four routes, two plain pointers and two interface
    // lookups. They must agree, because game code may use whichever is at hand.
    EXPECT_EQ(kavro::GameUtils::gameScene, scene());
    EXPECT_EQ(kavro::GameModel::getInstance()->gameScene, scene());
    EXPECT_EQ(kavro::GameWorld::current(), scene());
    EXPECT_EQ(kavro::TargetFinder::current(), scene());

    // The next stage's scene is built while this one still runs; this one leaving must not unhook it.
    kavro::BaseEffect::effectCount[kavro::NORMAL_EXPLODE] = 42;
    GameScene* next = GameScene::create();
    // Building a scene already resets the shared effect counts, here from 42 to 0, before that
    // scene is entered and while the old one is still running.
    EXPECT_EQ(kavro::BaseEffect::effectCount[kavro::NORMAL_EXPLODE], 0);
    engine::Director::getInstance()->replaceScene(next);
    step(1);
    // The old scene leaves during this switch. Its exit clears the registration only if it still
    // points to itself, so the new scene's registration survives whichever of the two steps comes
    // first.
    EXPECT_EQ(kavro::GameUtils::gameScene, next);
    EXPECT_EQ(kavro::GameWorld::current(), next);

    // A bare engine scene registers no world, so this time the leaving scene finds itself
    // registered and clears the pointers to null.
    engine::Director::getInstance()->replaceScene(engine::Scene::create());
    step(1);
    EXPECT_EQ(kavro::GameUtils::gameScene, nullptr);
    EXPECT_EQ(kavro::GameModel::getInstance()->gameScene, nullptr);
    EXPECT_EQ(kavro::GameWorld::current(), nullptr);
}

TEST_F(GameSceneTest, EnemySeekersAlwaysGetThePlayersPlane) {
    GameObject* seeker = spawn(1, {540.f, 1500.f}, GameObject::TEAM_ENEMY);
    // With no character in the scene the answer is null, so an enemy's targeting code must cope
    // with having no target.
    EXPECT_EQ(scene()->findTarget(kavro::TARGET_NEAREST, seeker, false, 0.f, 1000.f, 1000.f), nullptr);
    // The plane is 2000 units below the seeker, at y -500 against 1500, and is marked off screen
    // next. It must still be returned, since an enemy gets the scene's character without a search.
    GameObject* plane = spawn(kavro::OBJ_CHARACTER, {540.f, -500.f}, GameObject::TEAM_PLAYER);
    plane->inScene = false;  // off screen still counts
    ASSERT_EQ(scene()->character, plane);
    EXPECT_EQ(scene()->findTarget(kavro::TARGET_NEAREST, seeker, false, 0.f, 1000.f, 1000.f), plane);
    // A player-side seeker searches the list.
    GameObject* near = spawn(1, {540.f, 800.f}, GameObject::TEAM_ENEMY);
    // The new enemy is 200 units from the hunter and the first seeker is 900 away, so the nearest
    // is unambiguous.
    GameObject* hunter = spawn(1, {540.f, 600.f}, GameObject::TEAM_PLAYER);
    EXPECT_EQ(scene()->findTarget(kavro::TARGET_NEAREST, hunter, false, 0.f, 1000.f, 1000.f), near);
}

TEST_F(GameSceneTest, EffectsGoToTheEffectLayerOfTheSourcesLayerSet) {
    GameObject* high = spawn();
    GameObject* low = spawn();
    // Only the field changes; the object remains a child of the air layer. The effect must follow
    // the field, not the actual parent.
    low->layer = kavro::MAP_LAYERS;
    kavro::BaseEffect* a = scene()->createEffect(kavro::SMALL_EXPLODE, high, {100.f, 200.f}, 30.f, 50.f, 0, nullptr);
    kavro::BaseEffect* b = scene()->createEffect(kavro::SMALL_EXPLODE, low, {100.f, 200.f}, 30.f, 50.f, 0, nullptr);
    // With no source object the effect falls back to the air set.
    kavro::BaseEffect* c = scene()->createEffect(kavro::SMALL_EXPLODE, nullptr, {100.f, 200.f}, 30.f, 50.f, 0, nullptr);
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(a->getParent(), scene()->airLayers->effectLayer);
    EXPECT_EQ(b->getParent(), scene()->mapLayers->effectLayer);
    EXPECT_EQ(c->getParent(), scene()->airLayers->effectLayer);
    EXPECT_FLOAT_EQ(a->getRotation(), 30.f);

    // A big explosion hands its source's shake to the scene, so the strength depends on the object
    // that blew up and not on the effect.
    high->shakeAmount = 12.f;
    scene()->createEffect(kavro::BIG_EXPLODE, high, {100.f, 200.f}, 0.f, 50.f, 0, nullptr);
    EXPECT_FLOAT_EQ(scene()->shakeAmount, 12.f);
}

// The collision visit keeps each body's battlefield transform between pairs; it must never go stale.
TEST_F(GameSceneTest, KeptBodyTransformsFollowEveryChangeOnTheWayToTheBattlefield) {
    GameObject* carrier = spawn(1, {300.f, 900.f});
    GameObject* part = scene()->createGameObj("part_", kavro::OBJ_COMPONENT, airLayer(), kavro::AIR_LAYERS);
    part->removeFromParent();
    carrier->addComponent(part);
    // Rebuilds the transform by walking the parents and compares it with the kept one, in both
    // directions. The comparison is exact, with no tolerance: a kept value has to be the very
    // result a fresh computation gives.
    auto expectFresh = [](GameObject* o) {
        const engine::AffineTransform want = kavro::GameUtils::battlefieldTransform(o->getBodyNode());
        EXPECT_EQ(o->bodyToBattlefield(), want);
        EXPECT_EQ(o->battlefieldToBody(), want.inverse());
    };
    // One named step that alters a single link between a body and the battlefield; the name is
    // reported when a check fails.
    struct Change {
        const char* what;
        std::function<void()> apply;
    };
    // Two of the changes take the carrier out of its parent before adding it elsewhere. This
    // reference keeps it alive in between, when no layer owns it.
    engine::RefPtr<GameObject> keep(carrier);
    // The changes pile up, each starting from the state the previous one left, so their order is
    // part of the case. Together they touch the part's body, the part, the carrier's body, the
    // carrier and the slot above it, and a keeper of transforms has to notice a change at any of
    // these links.
    const Change changes[] = {
        {"as built", [] {}},
        {"carrier moves", [&] { carrier->setPosition(310.f, 880.f); }},
        {"carrier turns", [&] { carrier->setRotation(33.f); }},
        {"carrier's body scales", [&] { carrier->getBodyNode()->setScale(0.5f); }},
        {"part moves on the carrier", [&] { part->setPosition(4.f, 60.f); }},
        {"part's body turns", [&] { part->getBodyNode()->setRotation(-20.f); }},
        {"carrier goes to a helicopter slot",
         [&] {
             carrier->removeFromParentAndCleanup(false);
             scene()->airLayers->getHeliSlot(6)->addChild(carrier);
         }},
        {"the slot's scale changes", [&] { scene()->airLayers->getHeliSlot(6)->setScale(0.8f); }},
        {"carrier back in a layer",
         [&] {
             carrier->removeFromParentAndCleanup(false);
             scene()->airLayers->bulletLayer->addChild(carrier);
         }},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        c.apply();
        expectFresh(carrier);
        // The part sits deepest in the chain, so a change to the carrier or its slot must make the
        // part's transforms fresh too, although nothing on the part itself changed.
        expectFresh(part);
        // Asked again without a change: the same values.
        expectFresh(part);
    }
}

// --- frame clock ----------------------------------------------------------------------

TEST_F(GameSceneTest, SharedTimersRunInRealTimeAndTheScenesInGameTime) {
    int shared = 0, own = 0;
    kcom::KTimerManager::getInstance()->setTimeout(
        0.5f, [&] { ++shared; }, nullptr);
    // Same delay as the shared timer, so the only difference between the two is the clock that
    // drives them.
    scene()->getTimers()->setTimeout(
        0.5f, [&] { ++own; }, nullptr);
    setTimeScale(0.2f);
    step(40);  // 0.67 s real, 0.13 s of game
    EXPECT_EQ(shared, 1);
    EXPECT_EQ(own, 0);
    // 40 frames of 1/60 s at a fifth of normal speed: 40 / 300 = 0.133 s of stage time.
    EXPECT_NEAR(scene()->stageTime, 40.f / 300.f, 1e-4f);
    setTimeScale(1.f);
    step(20);  // 0.47 s of game
    EXPECT_EQ(own, 0);
    step(5);  // due at 0.5 s, run at the update after
    EXPECT_EQ(own, 1);
}

TEST_F(GameSceneTest, ShakeSwingsInRealTimeDampsAndSettlesAtZero) {
    // The same figures are expected at normal speed and in slow motion, which shows that the shake
    // ignores the time scale. The second pass also needs the first to have ended at exactly zero.
    for (float scale : {1.f, 0.2f}) {
        SCOPED_TRACE(scale);
        setTimeScale(scale);
        engine::Node* run = scene()->getStageRun();
        scene()->shakeAmount = 10.f;
        step(1);
        // Each frame moves the stage by 0.7 of the shake amount: 0 + 7 = 7, then 7 + 7 = 14. After
        // the second frame the amount turns round and loses a fifth, 10 becoming -8, so the third
        // frame gives 14 - 5.6 = 8.4.
        EXPECT_NEAR(run->getPositionX(), 7.f, 1e-4f);
        EXPECT_FLOAT_EQ(scene()->shakeAmount, 10.f);
        step(1);
        EXPECT_NEAR(run->getPositionX(), 14.f, 1e-4f);
        EXPECT_FLOAT_EQ(scene()->shakeAmount, -8.f);
        step(1);
        EXPECT_NEAR(run->getPositionX(), 8.4f, 1e-4f);
        int frames = 0;
        // The first swing's 14 is the widest, so no later frame may exceed it. The limit of 600
        // frames ends the loop if the shake never reaches exactly zero.
        while (scene()->shakeAmount != 0.f && frames < 600) {
            step(1);
            ++frames;
            ASSERT_LE(std::fabs(run->getPositionX()), 14.f + 1e-3f);
        }
        EXPECT_LT(frames, 600);
        EXPECT_EQ(run->getPositionX(), 0.f);
    }
}

TEST_F(GameSceneTest, EndingZoomGrowsAboutTheCentreForHalfASecond) {
    engine::Node* run = scene()->getStageRun();
    step(5);
    EXPECT_EQ(run->getScale(), 1.f);
    scene()->endZoom = true;
    step(15);
    // 15 frames are 0.25 s, and the zoom grows by 0.3 per second: 1 + 0.075.
    EXPECT_NEAR(run->getScale(), 1.f + 0.3f * 0.25f, 1e-4f);
    step(30);
    // The clock may pass 0.5 s by part of a frame before it stops, so the expected growth is taken
    // from its real value instead of a fixed 0.15.
    const float k = 0.3f * scene()->zoomClock;
    EXPECT_GE(scene()->zoomClock, 0.5f);
    EXPECT_NEAR(run->getScale(), 1.f + k, 1e-5f);
    // The node scales about its origin, so it has to shift by half the growth to keep the centre
    // still. With k = 0.15 that is -81 across, and 540 * 1.15 - 81 is 540 again.
    EXPECT_NEAR(run->getPositionX(), -0.5f * k * 1080.f, 1e-3f);
    EXPECT_NEAR(run->getPositionY(), -0.5f * k * 1920.f, 1e-3f);
    const float settled = run->getScale();
    step(30);
    EXPECT_EQ(run->getScale(), settled);
}

// --- pause ----------------------------------------------------------------------------

TEST_F(GameSceneTest, PauseFreezesTheStageButNotTheScenesOtherChildren) {
    GameObject* mover = spawn(1, {540.f, 1800.f});
    kavro::PathUtils::straight(mover, {540.f, 1800.f}, {540.f, 0.f}, 600.f);
    int fired = 0;
    scene()->getTimers()->setTimeout(
        0.2f, [&] { ++fired; }, nullptr);
    int hudFrames = 0;
    engine::Node* hud = engine::Node::create();
    // Attached to the scene and not to the stage run, which is what lets it go on ticking during a
    // pause.
    scene()->addChild(hud);
    hud->schedule([&](float) { ++hudFrames; }, "hud");
    step(2);

    scene()->setPause(true);
    const Vec2 at = mover->getPosition();
    const float clock = scene()->stageTime;
    // Cleared because two frames have already been counted before the pause; from here the count
    // covers paused frames only.
    hudFrames = 0;
    // Half a second, well past the timer's 0.2 s, so a timer that kept running would have fired by
    // now.
    step(30);
    EXPECT_EQ(mover->getPosition(), at);
    EXPECT_EQ(scene()->stageTime, clock);
    EXPECT_EQ(fired, 0);
    EXPECT_EQ(hudFrames, 30);
    // The pause has to reach the body node inside the object as well as the object itself, or the
    // body's own animation would carry on.
    EXPECT_TRUE(mover->getBodyNode()->isPaused());

    scene()->setPause(false);
    step(30);
    EXPECT_LT(mover->getPositionY(), at.y);
    EXPECT_EQ(fired, 1);
    EXPECT_FALSE(mover->getBodyNode()->isPaused());
}

TEST_F(GameSceneTest, PausedTimeDoesNotCountOnTheBossClockNorFadeTheSlots) {
    kavro::GameInfoCon* clock = scene()->infoCon;
    ASSERT_NE(clock, nullptr);
    scene()->startTimeCount();
    step(60);
    const float before = clock->getElapsed();
    EXPECT_NEAR(before, 1.f, 0.02f);
    // Sets the fade state to 1 with its time at 0. Two paused seconds must leave both untouched,
    // and one running second is enough to finish the fade and return the state to 0.
    scene()->inventory->fadeIn();

    scene()->setPause(true);
    step(120);
    EXPECT_EQ(clock->getElapsed(), before);
    EXPECT_EQ(scene()->inventory->fadeState, 1);
    EXPECT_FLOAT_EQ(scene()->inventory->fadeTime, 0.f);

    scene()->setPause(false);
    step(60);
    // Counting resumes from the stored value: about 2 s, not the 4 s that have really passed.
    EXPECT_NEAR(clock->getElapsed(), before + 1.f, 0.02f);
    EXPECT_EQ(scene()->inventory->fadeState, 0);
}

TEST_F(GameSceneTest, PreOnExitStopsTheScenesUpdateAndTheSharedTimeouts) {
    int fired = 0;
    kcom::KTimerManager::getInstance()->setTimeout(
        0.1f, [&] { ++fired; }, nullptr);
    // After this call the scene still exists but no longer advances. The shared timeout, due after
    // 0.1 s, must not fire in the next 0.33 s, since its callback could reach into a stage that is
    // being torn down.
    scene()->preOnExit();
    const float clock = scene()->stageTime;
    step(20);
    EXPECT_EQ(fired, 0);
    EXPECT_EQ(scene()->stageTime, clock);
}

// --- end of the stage -----------------------------------------------------------------

// Counts what the ending asks of the stage run and the head-up display.
struct EndingRecorder : kavro::StageServices {
    // Counts rather than flags, so that a case can tell a popup shown once from one shown twice.
    int clockStops = 0, losePopups = 0, winPopups = 0;
    void stopTimeCount() override { ++clockStops; }
    void showLosePopup() override { ++losePopups; }
    void showWinPopup() override { ++winPopups; }
};

// Adds a living player plane and the recorder to the scene fixture, because a win needs a plane
// and the popups go through the stage services. Also offers both ways of winning and a step
// measured in real seconds.
class GameSceneEndingTest : public GameSceneTest {
protected:
    void SetUp() override {
        GameSceneTest::SetUp();
        scene()->setStageServices(&stage);
        plane = static_cast<kavro::Character*>(spawn(kavro::OBJ_CHARACTER, {540.f, 300.f}, GameObject::TEAM_PLAYER));
        keepPlane = plane;  // a plane marked dead leaves the scene; the cases still read it
    }
    void TearDown() override {
        // The scene holds a plain pointer to the recorder, so it is unhooked while the recorder
        // still exists. The plane's reference goes next, before the base class takes the scene
        // down.
        scene()->setStageServices(nullptr);
        keepPlane.reset();
        GameSceneTest::TearDown();
    }
    bool flewOut() const { return plane->endingPhase != kavro::Character::ENDING_NONE; }
    // The two ways a stage is won: the boss fight's last enemy goes down, or the script's clear task.
    void lastEnemyDies() {
        // The end check counts only during the boss fight, so the flag comes before the kill. The
        // stage is won by this kill only if no other enemy is still holding it.
        scene()->getStageRun()->isBossFight = true;
        spawn(1, {400.f, 1500.f}, GameObject::TEAM_ENEMY, 10.f)->setHp(0);
    }
    void clearTask() {
        kavro::BaseJsonTaskObject clear;
        clear.type = kavro::InGameTasks::CLEAR_STAGE;
        scene()->getStageRun()->doTaskObj(clear);
    }
    // Frames of 1/60 s: the frame clock runs scaled, the ending's timeouts count real time.
    void realSeconds(float s) { step(static_cast<int>(s * 60.f + 0.5f), 1.f / 60.f); }
    kavro::Character* plane = nullptr;
    engine::RefPtr<kavro::Character> keepPlane;
    EndingRecorder stage;
    // Short names for the recorder's counters. They are references, so the cases read current
    // values; they must stay declared after the recorder they bind to.
    int& clockStops = stage.clockStops;
    int& losePopups = stage.losePopups;
    int& winPopups = stage.winPopups;
};

TEST_F(GameSceneEndingTest, LastEnemyOfTheBossFightStartsSlowMotionThenFlyOutAndTheWinPopup) {
    scene()->getStageRun()->isBossFight = true;
    GameObject* a = spawn(1, {400.f, 1500.f}, GameObject::TEAM_ENEMY, 10.f);
    GameObject* b = spawn(1, {700.f, 1500.f}, GameObject::TEAM_ENEMY, 10.f);
    a->setHp(0);
    // The second enemy still lives, so the first death changes neither the plane nor the speed.
    EXPECT_FALSE(plane->stageCleared);
    EXPECT_EQ(engine::Director::getInstance()->getTimeScale(), 1.f);
    b->setHp(0);
    // The win is decided inside setHp, without waiting for a frame: the plane is marked, the clock
    // stopped and slow motion begun in the same call.
    EXPECT_TRUE(plane->stageCleared);
    EXPECT_EQ(clockStops, 1);
    EXPECT_FLOAT_EQ(engine::Director::getInstance()->getTimeScale(), 0.2f);

    // The frame clock runs scaled; the timeouts count real time.
    auto realFrames = [this](int n) { step(n, 1.f / 60.f); };
    // The frame counts add up from the win, and each deadline is bracketed by 0.1 s on both sides:
    // normal speed returns at 2 s, the fly-out begins at 5 s and the popup comes at 9 s.
    realFrames(114);  // 1.9 s
    EXPECT_FLOAT_EQ(engine::Director::getInstance()->getTimeScale(), 0.2f);
    realFrames(12);  // 2.1 s
    EXPECT_FLOAT_EQ(engine::Director::getInstance()->getTimeScale(), 1.f);
    realFrames(168);  // 4.9 s
    EXPECT_FALSE(flewOut());
    realFrames(12);  // 5.1 s
    EXPECT_TRUE(flewOut());
    realFrames(228);  // 8.9 s
    EXPECT_EQ(winPopups, 0);
    realFrames(12);  // 9.1 s
    EXPECT_EQ(winPopups, 1);
    EXPECT_EQ(losePopups, 0);
}

// An enemy of the boss fight holds the end while it lives, wherever it is: still to come on screen, gone past an
// edge without being removed, or on screen. A jet formation with jets still to launch holds it too.
struct HolderCase {
    const char* name;
    Vec2 at;
    bool cameOn;  // has been on screen (as every object the catalogue makes has not, at first)
    bool stays;   // autoRemove off: leaving the screen does not destroy it
    // No enemy is spawned for this row; the launch count in the stage run is what holds the end.
    bool jetPending;
};
// GoogleTest finds this by argument-dependent lookup and prints the case's name in failure
// messages. It has to stay in the namespace of the struct to be found.
void PrintTo(const HolderCase& c, std::ostream* os) {
    *os << c.name;
}

class EndHeldTest : public GameSceneEndingTest, public testing::WithParamInterface<HolderCase> {};

TEST_P(EndHeldTest, TheStageIsWonOnlyOnceTheLastHolderIsGone) {
    const HolderCase& c = GetParam();
    scene()->getStageRun()->isBossFight = true;
    // One jet announced and none launched yet: the formation is unfinished, so the fight is too.
    scene()->getStageRun()->jetsToLaunch = c.jetPending ? 1 : 0;
    GameObject* holder = c.jetPending ? nullptr : spawn(1, c.at, GameObject::TEAM_ENEMY, 10.f);
    if (holder) {
        // Set by hand, so that a case can start as if the enemy had already been seen without
        // flying it across the screen.
        holder->inScene = c.cameOn;
        if (c.stays) holder->autoRemove = 0;
    }
    // Gives the scene two updates in which it might remove an enemy that is off screen. The
    // assertion then makes sure the holder is still alive, or the rest would prove nothing.
    step(2);
    if (holder) {
        ASSERT_TRUE(holder->active);
    }
    // Another enemy's death triggers the end check while the holder is present. Half a second
    // later there must still be no win.
    spawn(1, {400.f, 1500.f}, GameObject::TEAM_ENEMY, 10.f)->setHp(0);
    step(30);
    EXPECT_FALSE(plane->stageCleared);
    EXPECT_EQ(clockStops, 0);

    // The holder goes down (or the last jet comes in and is shot down): the stage is won.
    if (holder) {
        holder->setHp(0);
    } else {
        // The launch count now equals the number planned. The check itself is brought on by the
        // death of the enemy spawned next.
        scene()->getStageRun()->jetsLaunched = 1;
        spawn(1, {400.f, 1500.f}, GameObject::TEAM_ENEMY, 10.f)->setHp(0);
    }
    EXPECT_TRUE(plane->stageCleared);
    EXPECT_EQ(clockStops, 1);
}

INSTANTIATE_TEST_SUITE_P(Holders, EndHeldTest,
                         testing::Values(HolderCase{"AboveTheScreenNeverOnIt", {540.f, 2600.f}, false, false, false},
                                         HolderCase{"FarOffTheLeftNeverOnIt", {-600.f, 960.f}, false, false, false},
                                         HolderCase{"GonePastTheBottomButKept", {540.f, -700.f}, true, true, false},
                                         HolderCase{"OnScreen", {540.f, 1400.f}, true, false, false},
                                         HolderCase{"AJetStillToLaunch", {0.f, 0.f}, false, false, true}),
                         [](const testing::TestParamInfo<HolderCase>& info) { return std::string(info.param.name); });

TEST_F(GameSceneEndingTest, NothingEndsOutsideTheBossFightOrWithoutALivingPlane) {
    // Each row takes away one condition of the win and leaves the other two in place, so a failure
    // points at the condition that was ignored.
    struct Case {
        const char* what;
        bool bossFight;
        bool planeAlive;
        bool planeExists;
    };
    const Case cases[] = {
        {"before the boss fight", false, true, true},
        {"plane already destroyed", true, false, true},
        {"no plane", true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        scene()->getStageRun()->isBossFight = c.bossFight;
        plane->active = c.planeAlive;
        scene()->character = c.planeExists ? plane : nullptr;
        GameObject* last = spawn(1, {400.f, 1500.f}, GameObject::TEAM_ENEMY, 10.f);
        last->setHp(0);
        EXPECT_EQ(engine::Director::getInstance()->getTimeScale(), 1.f);
        // 600 frames are 10 s, past the 9 s at which a win would have shown its popup, so a
        // sequence begun late or silently would be seen too.
        step(600);
        EXPECT_EQ(winPopups, 0);
        EXPECT_FALSE(flewOut());
        EXPECT_EQ(clockStops, 0);
    }
}

TEST_F(GameSceneEndingTest, ALostStageShowsTheLosePopupAtOnce) {
    // True means the stage was lost. The clock stops and the popup appears within the call, with
    // no slow motion or fly-out before it.
    scene()->playEndingStageAnim(true);
    EXPECT_EQ(clockStops, 1);
    EXPECT_EQ(losePopups, 1);
    EXPECT_EQ(engine::Director::getInstance()->getTimeScale(), 1.f);
    step(600);
    EXPECT_EQ(winPopups, 0);
}

// The four pairings of the two ways to win, since the guard against a second win must work
// whichever way comes first.
struct EndTwiceCase {
    const char* name;
    bool firstByClearTask;
    bool againByClearTask;
};

class WinOnceTest : public GameSceneEndingTest, public testing::WithParamInterface<EndTwiceCase> {
protected:
    void end(bool byClearTask) { byClearTask ? clearTask() : lastEnemyDies(); }
};

TEST_P(WinOnceTest, AStageEndedAgainDuringTheWinSequenceKeepsOneSequenceAndOnePopup) {
    end(GetParam().firstByClearTask);
    EXPECT_FLOAT_EQ(engine::Director::getInstance()->getTimeScale(), 0.2f);
    // At 3 s the slow motion, which ends at 2 s, is over and the fly-out at 5 s is still ahead, so
    // a sequence started again here would show at once as a drop in speed.
    realSeconds(3.f);  // back to normal speed, the fly-out still to come
    ASSERT_FLOAT_EQ(engine::Director::getInstance()->getTimeScale(), 1.f);
    end(GetParam().againByClearTask);
    EXPECT_FLOAT_EQ(engine::Director::getInstance()->getTimeScale(), 1.f) << "no second slow motion";
    realSeconds(5.5f);  // 8.5 s: the first sequence's popup is still to come
    EXPECT_EQ(winPopups, 0);
    realSeconds(1.f);
    EXPECT_EQ(winPopups, 1);
    // This reaches 13.5 s. A second sequence begun at 3 s would show its popup at 12 s, so a count
    // that is still 1 rules it out.
    realSeconds(4.f);  // past where a second sequence would show its popup
    EXPECT_EQ(winPopups, 1);
    EXPECT_EQ(clockStops, 1);
    EXPECT_EQ(losePopups, 0);
}

INSTANTIATE_TEST_SUITE_P(Endings, WinOnceTest,
                         testing::Values(EndTwiceCase{"EndCheckTwice", false, false},
                                         EndTwiceCase{"ClearTaskThenEndCheck", true, false},
                                         EndTwiceCase{"EndCheckThenClearTask", false, true},
                                         EndTwiceCase{"ClearTaskTwice", true, true}),
                         [](const testing::TestParamInfo<EndTwiceCase>& info) { return std::string(info.param.name); });

// Seconds into the win sequence at which the plane takes a hit that would kill it.
class ClearedPlaneTest : public GameSceneEndingTest, public testing::WithParamInterface<float> {};

TEST_P(ClearedPlaneTest, AfterTheClearTaskAKillingHitLosesNothingAndThePlaneStillFliesOut) {
    clearTask();
    EXPECT_TRUE(plane->stageCleared);
    realSeconds(GetParam());
    // Once the stage is cleared, hit points below zero no longer destroy the plane; it stays
    // active and no loss is reported.
    plane->setHp(-5);
    EXPECT_TRUE(plane->active);
    EXPECT_EQ(losePopups, 0);
    // Whatever the time of the hit, the total comes to 10 s from the win, beyond both the fly-out
    // and the popup.
    realSeconds(10.f - GetParam());
    EXPECT_TRUE(flewOut());
    EXPECT_EQ(plane->endingPhase, kavro::Character::ENDING_FLY_OFF);
    EXPECT_EQ(winPopups, 1);
    EXPECT_EQ(losePopups, 0) << "the plane leaving the screen is no loss either";
}

// In slow motion, at normal speed just before the fly-out, and during it.
INSTANTIATE_TEST_SUITE_P(HitTimes, ClearedPlaneTest, testing::Values(0.5f, 3.f, 4.9f, 6.f),
                         [](const testing::TestParamInfo<float>& info) {
                             // Test names may not contain a dot, so the time is written in tenths:
                             // 0.5 becomes At5Tenths and 4.9 becomes At49Tenths.
                             return "At" + std::to_string(static_cast<int>(info.param * 10.f)) + "Tenths";
                         });

}  // namespace
