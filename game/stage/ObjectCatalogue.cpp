/*
 * Makes the objects a stage asks for by kind. A table row per kind holds the class, place, look
 * and basic stats. Creation finds the row, picks the parent node, takes a parked object from the
 * pool or has the scene build a new one, and then applies the settings. Set-up has two halves: one
 * runs once for a new object, the other on each use, so a value that must be restored on reuse
 * belongs in the second. The warm-up goes through the same path ahead of time and then destroys
 * what it made.
 */
#include "game/stage/ObjectCatalogue.h"

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "game/app/GameConfig.h"
#include "game/app/GameUtils.h"
#include "game/app/GlobalVals.h"
#include "game/combat/AngleHeli.h"
#include "game/combat/Boomer.h"
#include "game/combat/HeliBoss.h"
#include "game/combat/HeliMob.h"
#include "game/combat/JetPlane.h"
#include "game/combat/RangePlane.h"
#include "game/combat/SimpleRangePlane.h"
#include "game/items/ItemObject.h"
#include "game/stage/KGameItemType.h"
#include "game/world/AngleObject.h"
#include "game/world/FixRotObject.h"
#include "game/world/GameObject.h"
#include "game/world/GameObjectPool.h"
#include "game/world/GameScene.h"
#include "game/world/KRect.h"

namespace kavro {

namespace {

using namespace InGameObjectTypes;

// Chooses the parent node in placeFor. Only HELI_SLOT and SLOT_OR_AIR look at the slot index.
enum class Place { AIR, HELI_SLOT, SLOT_OR_AIR, ITEM };

// Marks a table number that is not applied, so the object keeps the value its class gave it. The
// exact float comparison works because the rows store this same constant.
constexpr float CLASS_DEFAULT = -1.f;
// The jet, the helicopters and the bomber are put at this height on each creation, and the warm-up
// moves its objects here too.
constexpr float PARKED_Y = -1000.f;
constexpr const char* SUFFIX = ".png";

// One row per kind. Without a texture, the frames, height and hit rectangle are not used. Height
// and speed are relative and get multiplied when they are applied; the hit rectangle is passed on
// as it stands.
struct Entry {
    int32_t kind;
    const char* name;
    int32_t classKind;
    Place place;
    const char* texture;  // null: the factory or the pickup gives the look
    char frames;
    float height;  // times GlobalVals::sr
    float hitX, hitY, hitW, hitH;
    float hp;
    float speed;  // times SCREEN_H
    float contactDamage;
};

// clang-format off
const Entry ENTRIES[] = {
    {MOB_1,       "mob1_",       OBJ_ANGLE_OBJECT,       Place::AIR,         "aircrafts/A10/frame_",         29, 140.f, 0.2f, 0.1f, 0.6f, 0.8f,   5.f,           0.3f,          10.f},
    {MOB_2,       "mob2_",       OBJ_ANGLE_OBJECT,       Place::AIR,         "aircrafts/mirage_2000/frame_", 29, 220.f, 0.1f, 0.2f, 0.8f, 0.5f,  10.f,           0.4f,          20.f},
    {MOB_3,       "mob3_",       OBJ_RANGE_PLANE,        Place::AIR,         "aircrafts/F16/frame_",         29, 250.f, 0.1f, 0.3f, 0.8f, 0.4f,  20.f,           0.3f,          30.f},
    {MOB_4,       "mob4_",       OBJ_ARROW_PLANE,        Place::AIR,         "aircrafts/su37/frame_",         1, 300.f, 0.1f, 0.4f, 0.8f, 0.3f,  70.f,           0.6f,         100.f},
    {MOB_5,       "mob5_",       OBJ_SIMPLE_RANGE_PLANE, Place::AIR,         nullptr,                         0,   0.f, 0.f,  0.f,  0.f,  0.f,   90.f,           0.2f,          50.f},
    {JET,         "jet_",        OBJ_JET_PLANE,          Place::AIR,         "aircrafts/Mig29/frame_",       29, 250.f, 0.2f, 0.2f, 0.6f, 0.4f, 200.f,  CLASS_DEFAULT,         200.f},
    {HELI_1,      "heli_",       OBJ_HELI_BOSS,          Place::HELI_SLOT,   "aircrafts/heli_1/frame_",      29, 630.f, 0.3f, 0.1f, 0.4f, 0.8f, 400.f,  CLASS_DEFAULT, CLASS_DEFAULT},
    {HELI_2,      "heli_",       OBJ_HELI_BOSS,          Place::HELI_SLOT,   "aircrafts/heli_2/frame_",      29, 630.f, 0.3f, 0.1f, 0.4f, 0.8f, 600.f,  CLASS_DEFAULT, CLASS_DEFAULT},
    {HELI_MOB_1,  "heli_",       OBJ_HELI_MOB,           Place::HELI_SLOT,   "aircrafts/heli_1/frame_",      29, 480.f, 0.3f, 0.1f, 0.4f, 0.8f,  30.f,           0.2f, CLASS_DEFAULT},
    {HELI_MOB_2,  "heli_",       OBJ_HELI_BOSS,          Place::HELI_SLOT,   "aircrafts/heli_2/frame_",      29, 480.f, 0.3f, 0.1f, 0.4f, 0.8f,  50.f,  CLASS_DEFAULT, CLASS_DEFAULT},
    {ANGLE_HELI,  "heli_",       OBJ_ANGLE_HELI,         Place::HELI_SLOT,   "aircrafts/heli_1/frame_",      29, 480.f, 0.3f, 0.1f, 0.4f, 0.8f,  30.f,           0.2f, CLASS_DEFAULT},
    {BOOMER,      "boomer_",     OBJ_BOOMER,             Place::SLOT_OR_AIR, "aircrafts/B2/frame_",          29, 220.f, 0.2f, 0.2f, 0.6f, 0.4f, 500.f,  CLASS_DEFAULT,        1000.f},
    {ITEM_PLANE,  "item_plane_", OBJ_RANGE_PLANE,        Place::AIR,         "aircrafts/F16_orange/frame_",  29, 250.f, 0.1f, 0.3f, 0.8f, 0.4f,  20.f,           0.4f,          30.f},
    {ITEM_OBJECT, "item_obj_",   OBJ_ITEM,               Place::ITEM,        nullptr,                         0,   0.f, 0.f,  0.f,  0.f,  0.f, CLASS_DEFAULT,   0.3f, CLASS_DEFAULT},
};
// clang-format on

const Entry* entryFor(int32_t kind) {
    for (const Entry& e : ENTRIES)
        if (e.kind == kind) return &e;
    return nullptr;
}

// The factory chose the class by kind; anything else is a wiring mistake, not bad data.
template <typename T>
T& as(GameObject* obj, int32_t kind) {
    // Casting the pointer form gives null on a mismatch, which becomes an exception here, so
    // callers can use the returned reference without a check of their own.
    auto* t = dynamic_cast<T*>(obj);
    if (!t) throw std::logic_error("createInGameObject: the factory made the wrong class for " + nameOf(kind));
    return *t;
}

// Gives null when the scene has no air layer set or the slot does not exist, and creation then
// stops. Only the missing slot is logged.
engine::Node* placeFor(GameScene* scene, const Entry& e, int32_t slotIndex) {
    GameLayers* layers = scene->getLayers(AIR_LAYERS);
    if (!layers) return nullptr;
    switch (e.place) {
        case Place::AIR:
            return layers->airLayer;
        case Place::ITEM:
            return layers->itemLayer;
        case Place::SLOT_OR_AIR:
            // Index 0 means the air layer here, so such a kind cannot be put in helicopter slot 0;
            // index 1 goes on to slot 1 below.
            if (slotIndex == 0) return layers->airLayer;
            break;
        case Place::HELI_SLOT:
            break;
    }
    engine::Node* slot = layers->getHeliSlot(slotIndex);
    if (!slot)
        engine::Log::warning("createInGameObject: %s asks for helicopter slot %d, the stage has 0 to %d",
                             nameOf(e.kind).c_str(), static_cast<int>(slotIndex), GameLayers::HELI_SLOT_COUNT - 1);
    return slot;
}

// Boxes are x, y, width, height around the object's origin. The body spans y from -141 to 123
// (-141 + 264), so the tail box that starts at 123 touches it without a gap. Each call makes new
// shapes, so no two helicopters share them.
std::vector<std::shared_ptr<kcom::KShape>> heliShapes(bool withTail) {
    std::vector<std::shared_ptr<kcom::KShape>> shapes;
    if (withTail) shapes.push_back(std::make_shared<kcom::KRect>(-13.f, 123.f, 25.f, 32.f));
    shapes.push_back(std::make_shared<kcom::KRect>(-28.f, -141.f, 55.f, 264.f));
    shapes.push_back(std::make_shared<kcom::KRect>(-53.f, 36.f, 106.f, 41.f));
    return shapes;
}

// The two boxes meet at y = 0: the narrow one covers 0 to 44, the wide one -52 to 0.
std::vector<std::shared_ptr<kcom::KShape>> bomberShapes() {
    return {std::make_shared<kcom::KRect>(-57.f, 0.f, 118.f, 44.f),
            std::make_shared<kcom::KRect>(-142.f, -52.f, 285.f, 52.f)};
}

// Texture first: turrets take their default place from the body's size.
void setUpNew(GameObject* obj, const Entry& e) {
    // A floating pickup stays neutral, like a dropped one: on the enemies' side the player's bullets would
    // destroy it on its way down and the end of a boss fight would wait for it.
    obj->team = e.kind == ITEM_OBJECT ? GameObject::TEAM_NEUTRAL : GameObject::TEAM_ENEMY;
    // MOB_5 and the floating pickup have no texture in their rows and skip this.
    if (e.texture) {
        kcom::KRect hit(e.hitX, e.hitY, e.hitW, e.hitH);
        obj->initTexture(e.texture, e.frames, e.height * GlobalVals::sr, hit, SUFFIX);
    }
    switch (e.kind) {
        case MOB_1:
            obj->collisionKind = GameObject::COLLIDE_BODY;
            break;
        case MOB_3:
            as<RangePlane>(obj, e.kind).initComponents();
            break;
        case MOB_5:
            as<SimpleRangePlane>(obj, e.kind).initComponents();
            break;
        case JET:
            as<JetPlane>(obj, e.kind).initComponents();
            break;
        case HELI_1:
        case HELI_2:
            obj->setHitShapes(heliShapes(true));
            as<HeliBoss>(obj, e.kind).initComponents();
            break;
        // Same class as the two bosses, but with a height of 480 instead of 630 and no tail box.
        // Its gun settings are applied on each use, in setUpEveryTime.
        case HELI_MOB_2:
            obj->setHitShapes(heliShapes(false));
            as<HeliBoss>(obj, e.kind).initComponents();
            break;
        case HELI_MOB_1:
            obj->setHitShapes(heliShapes(false));
            as<HeliMob>(obj, e.kind).initComponents();
            break;
        case ANGLE_HELI:
            obj->setHitShapes(heliShapes(true));
            as<AngleHeli>(obj, e.kind).initComponents();
            break;
        case BOOMER:
            as<Boomer>(obj, e.kind).initComponents();
            obj->setHitShapes(bomberShapes());
            break;
        default:
            break;
    }
}

// Runs after setUpNew for a new object and alone for one from the pool. It must therefore set
// again whatever an earlier life may have changed, and must not add turrets or shapes, which a
// reused object already has.
void setUpEveryTime(GameObject* obj, const Entry& e, int32_t item, bool autoItem) {
    switch (e.kind) {
        case MOB_2:
            obj->collisionKind = GameObject::COLLIDE_BODY;
            as<AngleObject>(obj, e.kind).separateLeftFrames = true;
            break;
        case MOB_4:
            obj->collisionKind = GameObject::COLLIDE_BODY;
            as<AngleObject>(obj, e.kind).maxRoll = 0.f;
            break;
        case JET:
            as<AngleObject>(obj, e.kind).separateLeftFrames = true;
            obj->setPosition(0.f, PARKED_Y);
            obj->continuousDamage = true;
            // Its runs take it off screen and back.
            obj->autoRemove = 0.f;
            break;
        case HELI_1:
        case HELI_2:
        case HELI_MOB_1:
        case HELI_MOB_2:
        case ANGLE_HELI: {
            as<AngleObject>(obj, e.kind).separateLeftFrames = true;
            obj->setPosition(0.f, PARKED_Y);
            // This kind stops before the fixed rotation; the other helicopters are turned by 180
            // degrees and held there.
            if (e.kind == ANGLE_HELI) break;
            obj->setRotation(180.f);
            as<FixRotObject>(obj, e.kind).fixedRot = 180.f;
            // HELI_MOB_1 is a HeliMob, so the HeliBoss cast below would throw for it.
            if (e.kind == HELI_MOB_1) break;
            auto& boss = as<HeliBoss>(obj, e.kind);
            // Written for all three HeliBoss kinds, true for HELI_2 and false for HELI_1 and
            // HELI_MOB_2.
            boss.missileAttacks = e.kind == HELI_2;
            // Only the small one overrides the gun; the two bosses keep what their class set.
            if (e.kind == HELI_MOB_2) {
                boss.shakeAmount = 5.f * GlobalVals::sr;
                boss.bulletInfo.damage = GameConfig::enemyDamage_1;
                boss.bulletInfo.burstSize = 5;
                boss.bulletInfo.burstPause = 1.f;
                boss.bulletInfo.size = GameConfig::BULLET_SIZE_NORMAL * GlobalVals::sr;
            }
            break;
        }
        case BOOMER:
            obj->setPosition(0.f, PARKED_Y);
            obj->autoRemove = 0.f;
            obj->continuousDamage = true;
            break;
        case ITEM_PLANE:
            obj->dropItem = item;
            obj->dropItemFlag = autoItem;
            break;
        case ITEM_OBJECT:
            as<ItemObject>(obj, e.kind).initItem(item, autoItem);
            break;
        default:
            break;
    }
    // Applied on each use, so a reused enemy starts with its full row value again instead of what
    // was left when it was destroyed.
    if (e.hp != CLASS_DEFAULT) obj->setTotalHp(e.hp);
    // At a screen height of 1000, MOB_1 with 0.3 moves at 300.
    if (e.speed != CLASS_DEFAULT) obj->moveSpeed = e.speed * GameUtils::SCREEN_H;
    if (e.contactDamage != CLASS_DEFAULT) obj->contactDamage = static_cast<int32_t>(e.contactDamage);
}

}  // namespace

GameObject* ObjectCatalogue::createInGameObject(GameScene* scene, int32_t kind, int32_t item, bool autoItem,
                                                float scaleDur, float scaleDelay, float startScale, float endScale,
                                                int32_t zOrder, int32_t slotIndex) {
    const Entry* e = entryFor(kind);
    if (!e || !scene) return nullptr;
    // Found before the pool is touched, so a missing slot returns null without taking a parked
    // object out.
    engine::Node* parent = placeFor(scene, *e, slotIndex);
    if (!parent) return nullptr;

    const bool pooled = isPooledKind(kind);
    GameObjectPool* pool = GameObjectPool::getInstance();
    // A parked object comes back with its texture, hit shapes and turrets, which is why only the
    // other branch calls setUpNew.
    GameObject* obj = pooled ? pool->getFromInGamePool(kind) : nullptr;
    if (obj) {
        scene->addToScene(obj, parent, AIR_LAYERS);
    } else {
        obj = scene->createGameObj(e->name, e->classKind, parent, AIR_LAYERS);
        // Retaining marks an object for the pool, so the item carriers are left to the scene alone.
        if (pooled) pool->retainObj(obj);
        setUpNew(obj, *e);
    }
    setUpEveryTime(obj, *e, item, autoItem);

    if (pooled) obj->inGamePooled = true;
    obj->inGameType = kind;
    // Floating pickups are not enemies; everything else the catalogue makes is.
    obj->countsAsEnemy = kind != ITEM_OBJECT;
    // Counts reused enemies as well as new ones. The warm-up subtracts its own objects again.
    if (obj->countsAsEnemy) ++scene->stats.spawned;
    // Always set: a reused enemy still carries the low order its death animation gave it.
    obj->setLocalZOrder(zOrder);
    obj->scaleDelay = scaleDelay;
    obj->scaleDuration = scaleDur;
    obj->startScale = startScale;
    obj->endScale = endScale;
    // A start scale of 0 or less leaves the object's scale untouched; the warm-up passes 0.
    if (startScale > 0.f) obj->setScale(startScale);
    return obj;
}

void ObjectCatalogue::warmEnemyPools(GameScene* scene) {
    if (!scene) return;
    int total = 0;
    // The present counts add up to 50 + 30 + 30 + 30 + 10 + 10 + 20 = 180.
    for (const PoolFill& f : WARM_POOLS) total += f.count;
    std::vector<GameObject*> made;
    made.reserve(static_cast<size_t>(total));
    // Creation prefers parked objects, so a further call refills the pools instead of adding the
    // full counts: with 20 MOB_1 parked, 50 requests take those 20 and make 30.
    for (const PoolFill& f : WARM_POOLS)
        for (int i = 0; i < f.count; ++i)
            if (GameObject* o =
                    createInGameObject(scene, f.kind, KGameItemTypes::NONE, false, 0.f, 0.f, 0.f, 0.f, 0, 0)) {
                o->setPositionY(PARKED_Y);
                // Only objects really made are listed, so the correction of the spawn count below
                // stays right when a creation returns null.
                made.push_back(o);
            }
    // The parked ones never flew.
    scene->stats.spawned -= static_cast<int>(made.size());
    // Queued at once rather than after their death animations, so the pools are full before the first task runs.
    for (GameObject* o : made) {
        // Cleared before destroy(), so that the destruction already sees an object that is not
        // counted as an enemy.
        o->countsAsEnemy = false;
        o->destroy();
        scene->removeObj(o);
    }
}

}  // namespace kavro
