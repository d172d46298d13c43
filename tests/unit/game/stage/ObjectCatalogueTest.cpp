/*
 * Runs the object catalogue inside a live scene and compares what it makes with tables of expected
 * values. Most tests go through make, which fills in neutral arguments, then shootDown, which
 * kills the object and steps frames until the scene detaches it; a second make of a pooled kind
 * should then hand back the same pointer. The scene's list of live objects, its layers, the pool
 * singleton, the loaded atlases and GlobalVals::sr are shared state, so the fixture sets them up
 * in a fixed order. Tests that depend on reuse skip themselves when pools are disabled.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteFrameCache.h"
#include "game/app/GameConfig.h"
#include "game/app/GameUtils.h"
#include "game/app/GlobalVals.h"
#include "game/combat/AngleHeli.h"
#include "game/combat/ArrowPlane.h"
#include "game/combat/Boomer.h"
#include "game/combat/Bullet.h"
#include "game/combat/HeliBoss.h"
#include "game/combat/HeliMob.h"
#include "game/combat/JetPlane.h"
#include "game/combat/RangePlane.h"
#include "game/combat/SimpleRangePlane.h"
#include "game/items/GameItem.h"
#include "game/items/ItemObject.h"
#include "game/stage/InGameObjectType.h"
#include "game/stage/KGameItemType.h"
#include "game/stage/ObjectCatalogue.h"
#include "game/world/GameObjectPool.h"
#include "game/world/GameScene.h"
#include "game/world/KRect.h"
#include "game/world/MoveData.h"
#include "support/WorldFixture.h"

namespace {

using kavro::GameObject;
using kavro::GameObjectPool;
using kavro::ObjectCatalogue;
namespace T = kavro::InGameObjectTypes;
namespace I = kavro::KGameItemTypes;

// Speeds in the table are fractions of this height: 0.3 for MOB_1 means 0.3 * 1920 = 576.
constexpr float H = 1920.f;
// Marks a table value that is not checked. It is compared exactly, so a row cannot use -1 as a
// real expectation.
constexpr float CLASS_DEFAULT = -1.f;

// --- the name table ---------------------------------------------------------------------------

TEST(InGameObjectTypeTest, ScriptNamesMapToKindsAndUnknownNamesToNone) {
    struct Case {
        const char* name;
        int32_t kind;
    };
    const Case cases[] = {
        {"MOB_1", 1},
        {"MOB_2", 2},
        {"MOB_3", 3},
        {"MOB_4", 4},
        {"MOB_5", 5},
        {"JET", 6},
        {"HELI_1", 7},
        {"HELI_2", 8},
        {"HELI_MOB_1", 9},
        {"HELI_MOB_2", 10},
        {"ANGLE_HELI", 11},
        {"BOOMER", 12},
        {"ITEM_PLANE", 14},
        {"ITEM_OBJECT", 15},
        // Not kinds: case matters, no name for 13, nothing for near-misses.
        {"mob_1", 0},
        {"MOB_6", 0},
        {"", 0},
        {"HELI", 0},
        {" JET", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(T::fromName(c.name), c.kind) << c.name;
        // The rows expecting 0 are not names at all, so there is nothing to map back.
        if (c.kind != 0) {
            EXPECT_EQ(T::nameOf(c.kind), c.name);
        }
    }
    // Twelve names for 1 to 12 plus those for 14 and 15 make 14, so an entry added to the map
    // without a row above shows up here.
    EXPECT_EQ(T::initObjectMap().size(), 14u);
    // Kind 0 has no name in this table, whereas the item table calls its 0 NONE.
    for (int32_t unnamed : {0, 13, 16, -1}) EXPECT_EQ(T::nameOf(unnamed), "") << unnamed;
}

TEST(InGameObjectTypeTest, OnlyTheTwelveEnemyKindsArePooled) {
    // The range runs past both ends; 14 and 15 are real kinds yet must answer false, since item
    // planes and pickups are not pooled.
    for (int32_t k = -1; k <= 16; ++k) EXPECT_EQ(T::isPooledKind(k), k >= 1 && k <= 12) << k;
}

// --- the catalogue in a running scene -----------------------------------------------------------

enum class Place { AIR, SLOT_0, ITEM };

// Gives every class test the same function signature, so a table row can store it as a plain
// pointer. The cast also accepts derived classes, which is why rows hold an exact class kind as
// well.
template <typename C>
bool isA(GameObject* o) {
    return dynamic_cast<C*>(o) != nullptr;
}

// One expected outcome per kind. Several kinds share a class and differ in numbers alone, for
// example HELI_1 and HELI_2 with 400 and 600 hp, so the row has to hold both the class and its
// settings. A null texture switches off the checks of frames, size and hit rectangle.
struct KindRow {
    int32_t kind;
    // The object's name is this prefix followed by a number.
    const char* prefix;
    Place place;
    int32_t classKind;
    bool (*isClass)(GameObject*);
    const char* texture;  // null: no plane texture
    // Compared with textureType, which holds the frame count as its value.
    int frames;
    float height;
    float hit[4];  // x, y, width, height as fractions of the frame
    float hp;      // CLASS_DEFAULT: not given by the catalogue
    float speed;   // times H
    float damage;
    // Expected length of the object's components list.
    size_t turrets;
    size_t shapes;
};

// What each kind is, looked at from outside; every row is checked on a new object and on its reuse.
// clang-format off
const KindRow KINDS[] = {
    {T::MOB_1,       "mob1_",       Place::AIR,    kavro::OBJ_ANGLE_OBJECT,       isA<kavro::AngleObject>,      "aircrafts/A10/frame_",         29, 140.f, {0.2f, 0.1f, 0.6f, 0.8f},   5.f, 0.3f,  10.f, 0, 0},
    {T::MOB_2,       "mob2_",       Place::AIR,    kavro::OBJ_ANGLE_OBJECT,       isA<kavro::AngleObject>,      "aircrafts/mirage_2000/frame_", 29, 220.f, {0.1f, 0.2f, 0.8f, 0.5f},  10.f, 0.4f,  20.f, 0, 0},
    {T::MOB_3,       "mob3_",       Place::AIR,    kavro::OBJ_RANGE_PLANE,        isA<kavro::RangePlane>,       "aircrafts/F16/frame_",         29, 250.f, {0.1f, 0.3f, 0.8f, 0.4f},  20.f, 0.3f,  30.f, 1, 0},
    {T::MOB_4,       "mob4_",       Place::AIR,    kavro::OBJ_ARROW_PLANE,        isA<kavro::ArrowPlane>,       "aircrafts/su37/frame_",         1, 300.f, {0.1f, 0.4f, 0.8f, 0.3f},  70.f, 0.6f, 100.f, 0, 0},
    {T::MOB_5,       "mob5_",       Place::AIR,    kavro::OBJ_SIMPLE_RANGE_PLANE, isA<kavro::SimpleRangePlane>, "aircrafts/A130/frame_",         1, 350.f, {0.1f, 0.2f, 0.8f, 0.6f},  90.f, 0.2f,  50.f, 2, 2},
    {T::JET,         "jet_",        Place::AIR,    kavro::OBJ_JET_PLANE,          isA<kavro::JetPlane>,         "aircrafts/Mig29/frame_",       29, 250.f, {0.2f, 0.2f, 0.6f, 0.4f}, 200.f, CLASS_DEFAULT, 200.f, 1, 0},
    {T::HELI_1,      "heli_",       Place::SLOT_0, kavro::OBJ_HELI_BOSS,          isA<kavro::HeliBoss>,         "aircrafts/heli_1/frame_",      29, 630.f, {0.3f, 0.1f, 0.4f, 0.8f}, 400.f, CLASS_DEFAULT, CLASS_DEFAULT, 5, 3},
    {T::HELI_2,      "heli_",       Place::SLOT_0, kavro::OBJ_HELI_BOSS,          isA<kavro::HeliBoss>,         "aircrafts/heli_2/frame_",      29, 630.f, {0.3f, 0.1f, 0.4f, 0.8f}, 600.f, CLASS_DEFAULT, CLASS_DEFAULT, 5, 3},
    {T::HELI_MOB_1,  "heli_",       Place::SLOT_0, kavro::OBJ_HELI_MOB,           isA<kavro::HeliMob>,          "aircrafts/heli_1/frame_",      29, 480.f, {0.3f, 0.1f, 0.4f, 0.8f},  30.f, 0.2f, CLASS_DEFAULT, 1, 2},
    {T::HELI_MOB_2,  "heli_",       Place::SLOT_0, kavro::OBJ_HELI_BOSS,          isA<kavro::HeliBoss>,         "aircrafts/heli_2/frame_",      29, 480.f, {0.3f, 0.1f, 0.4f, 0.8f},  50.f, CLASS_DEFAULT, CLASS_DEFAULT, 5, 2},
    {T::ANGLE_HELI,  "heli_",       Place::SLOT_0, kavro::OBJ_ANGLE_HELI,         isA<kavro::AngleHeli>,        "aircrafts/heli_1/frame_",      29, 480.f, {0.3f, 0.1f, 0.4f, 0.8f},  30.f, 0.2f, CLASS_DEFAULT, 1, 3},
    {T::BOOMER,      "boomer_",     Place::AIR,    kavro::OBJ_BOOMER,             isA<kavro::Boomer>,           "aircrafts/B2/frame_",          29, 220.f, {0.2f, 0.2f, 0.6f, 0.4f}, 500.f, CLASS_DEFAULT, 1000.f, 2, 2},
    {T::ITEM_PLANE,  "item_plane_", Place::AIR,    kavro::OBJ_RANGE_PLANE,        isA<kavro::RangePlane>,       "aircrafts/F16_orange/frame_",  29, 250.f, {0.1f, 0.3f, 0.8f, 0.4f},  20.f, 0.4f,  30.f, 0, 0},
    {T::ITEM_OBJECT, "item_obj_",   Place::ITEM,   kavro::OBJ_ITEM,               isA<kavro::ItemObject>,       nullptr,                         0,   0.f, {0.f, 0.f, 0.f, 0.f}, CLASS_DEFAULT, 0.3f, CLASS_DEFAULT, 0, 0},
};
// clang-format on

class ObjectCatalogueTest : public testing_support::GameSceneFixture {
protected:
    static constexpr const char* ATLASES[] = {
        "aircrafts_1.plist", "aircrafts_2.plist", "aircrafts_3.plist", "aircrafts_5.plist",
        "aircrafts_6.plist", "aircrafts_7.plist", "aircrafts_8.plist", "aircrafts_9.plist",
        "game_items.plist",  "common.plist",      "ui.plist",
    };

    // Runs once for the whole suite, because the atlases do not change between tests. A failed
    // load stops the loop with the loader's own error text.
    static void SetUpTestSuite() {
        for (const char* atlas : ATLASES) {
            // Reloaded whole: a test elsewhere may have taken single frames of it out of the cache.
            engine::SpriteFrameCache::getInstance().removeSpriteFramesFromFile(atlas);
            std::string error;
            ASSERT_TRUE(engine::SpriteFrameCache::getInstance().addSpriteFramesWithFile(atlas, &error)) << error;
        }
    }
    static void TearDownTestSuite() {
        for (const char* atlas : ATLASES) engine::SpriteFrameCache::getInstance().removeSpriteFramesFromFile(atlas);
    }

    // sr is fixed at 1 before the base fixture builds the scene, so sizes in the tables hold as
    // written. TearDown goes the other way round: the scene is taken down first and sr restored
    // last.
    void SetUp() override {
        savedSr_ = GlobalVals::sr;
        GlobalVals::sr = 1.f;
        GameSceneFixture::SetUp();
        kavro::GameConfig::init();
    }
    void TearDown() override {
        GameSceneFixture::TearDown();
        GlobalVals::sr = savedSr_;
    }

    // Creates an object with no grow-in: duration, delay and both scales are 0, and a start scale
    // of 0 leaves the object at scale 1. The item comes before the slot in the catalogue's
    // argument list but after it here, so take care when moving a call from one to the other.
    GameObject* make(int32_t kind, int32_t slot = 0, int32_t item = I::NONE, bool autoItem = false,
                     float startScale = 0.f, int32_t zOrder = 0) {
        return ObjectCatalogue::createInGameObject(scene(), kind, item, autoItem, 0.f, 0.f, startScale, 0.f, zOrder,
                                                   slot);
    }

    kavro::GameLayers* layers() const { return scene()->getLayers(kavro::AIR_LAYERS); }
    // Answers with the node the scene itself holds, so tests compare parents by identity.
    engine::Node* placeNode(Place p) const {
        switch (p) {
            case Place::AIR:
                return layers()->airLayer;
            case Place::SLOT_0:
                return layers()->getHeliSlot(0);
            case Place::ITEM:
                return layers()->itemLayer;
        }
        return nullptr;
    }

    // Asks for exactly one entry, so an object registered twice fails as well as one that is
    // absent.
    bool isLive(GameObject* o) const { return std::count(live().begin(), live().end(), o) == 1; }
    // Looks in the pool list of the object's own kind, so the object must still be alive when this
    // is called.
    static bool isParked(GameObject* o) {
        const std::vector<GameObject*>& parked = GameObjectPool::getInstance()->inGamePool[o->inGameType];
        return std::count(parked.begin(), parked.end(), o) == 1;
    }

    // Shot down as in play; runs frames until the scene has detached it (false if it never did).
    bool shootDown(GameObject* o) {
        // Zero hp starts the death, but the object leaves the scene some frames later, after its
        // death animation. The loop steps one frame at a time and gives up after 600. The pointer
        // is still read after the detach, so a caller must hold a reference to an object that no
        // pool keeps.
        o->setHp(0);
        for (int i = 0; i < 600 && o->getParent(); ++i) step(1);
        return o->getParent() == nullptr;
    }

    // Compares one object with its row. The assertions inside return from this helper alone, not
    // from the calling test, so callers still have to deal with a null object themselves.
    void expectRow(const KindRow& r, GameObject* o, const char* when) {
        SCOPED_TRACE(std::string(T::nameOf(r.kind)) + " " + when);
        ASSERT_NE(o, nullptr);
        const std::string name = o->getName();
        // A search backwards from position 0 can match nowhere but at the start, so this is a
        // prefix test.
        EXPECT_EQ(name.rfind(r.prefix, 0), 0u) << name;
        // At least one digit must follow the prefix: mob1_12 passes, mob1_ fails on length and
        // mob1_x on the digit check.
        EXPECT_TRUE(name.size() > std::string(r.prefix).size() &&
                    std::all_of(name.begin() + static_cast<std::ptrdiff_t>(std::string(r.prefix).size()), name.end(),
                                [](char ch) { return ch >= '0' && ch <= '9'; }))
            << name;
        EXPECT_EQ(o->getParent(), placeNode(r.place));
        EXPECT_TRUE(isLive(o));
        EXPECT_EQ(o->objectType, r.classKind);
        EXPECT_TRUE(r.isClass(o));
        EXPECT_EQ(o->inGameType, r.kind);
        EXPECT_EQ(o->inGamePooled, T::isPooledKind(r.kind));
        // The pickup alone is neutral; the item plane counts as an enemy.
        EXPECT_EQ(o->team, r.kind == T::ITEM_OBJECT ? GameObject::TEAM_NEUTRAL : GameObject::TEAM_ENEMY);
        if (r.texture) {
            EXPECT_EQ(o->texturePrefix, r.texture);
            EXPECT_EQ(o->textureSuffix, ".png");
            EXPECT_EQ(static_cast<int>(o->textureType), r.frames);
            EXPECT_FLOAT_EQ(o->getContentSize().height, r.height);
            const engine::Size frame = o->getSprite()->getContentSize();
            // With an empty frame all the products below would be 0 and the hit rectangle would
            // seem right.
            ASSERT_GT(frame.height, 0.f) << "frame missing from the atlases";
            EXPECT_NEAR(o->rect.width, r.hit[2] * frame.width, 0.01f);
            EXPECT_NEAR(o->rect.height, r.hit[3] * frame.height, 0.01f);
            // The rectangle is measured from the middle of the frame, the fractions from its
            // corner. For MOB_1 on a frame 100 wide, x is -(0.5 - 0.2) * 100 = -30 and the width
            // 60, so it spans -30 to 30.
            EXPECT_NEAR(o->rect.x, -(0.5f - r.hit[0]) * frame.width, 0.01f);
            EXPECT_NEAR(o->rect.y, -(0.5f - r.hit[1]) * frame.height, 0.01f);
        }
        if (r.hp != CLASS_DEFAULT) {
            EXPECT_FLOAT_EQ(o->hp, r.hp);
            EXPECT_EQ(static_cast<int>(o->maxHp), static_cast<int>(r.hp)) << "the score of a kill";
        }
        if (r.speed != CLASS_DEFAULT) {
            EXPECT_FLOAT_EQ(o->moveSpeed, r.speed * H);
        }
        if (r.damage != CLASS_DEFAULT) {
            EXPECT_EQ(o->contactDamage, static_cast<int32_t>(r.damage));
        }
        EXPECT_EQ(o->components.size(), r.turrets);
        // A gun left at its default place sits at the nose, which needs the body's size first.
        const bool noseGun = r.turrets == 1 || r.classKind == kavro::OBJ_HELI_BOSS;
        // Kinds with a single turret keep it at the default place, and so does the first of the
        // five on a boss. The kinds with two turrets are left out of this check.
        if (noseGun && !o->components.empty() && r.texture) {
            const engine::Size frame = o->getSprite()->getContentSize();
            // Half the frame height less 10, so a frame 200 high puts the gun at 90 above the
            // centre.
            EXPECT_NEAR(o->components[0]->getPositionY(), 0.5f * frame.height - 10.f, 0.01f);
            EXPECT_FLOAT_EQ(o->components[0]->getPositionX(), 0.f);
        }
        EXPECT_EQ(o->hitShapes.size(), r.shapes);
        EXPECT_TRUE(o->active);
    }

private:
    float savedSr_ = 1.f;
};

TEST_F(ObjectCatalogueTest, EveryKindIsMadeAsItsTableSaysAndComesBackFromThePoolTheSame) {
    for (const KindRow& r : KINDS) {
        GameObject* first = make(r.kind);
        expectRow(r, first, "new");
        // The helper has already recorded the failure; this moves on to the next row without
        // touching the null pointer.
        if (!first) continue;
        // Held here so that an object the scene lets go of cannot come back at the same address.
        engine::RefPtr<GameObject> held(first);
        // Taken after the first object exists, so that a reuse which retained it again would raise
        // the count.
        const size_t retained = GameObjectPool::getInstance()->retained.size();
        ASSERT_TRUE(shootDown(first)) << T::nameOf(r.kind);
        EXPECT_FALSE(isLive(first));

        GameObject* again = make(r.kind);
        // Both conditions matter: a pooled kind is still made anew when pools are disabled.
        if (T::isPooledKind(r.kind) && GameObjectPool::reuseEnabled()) {
            EXPECT_EQ(again, first) << T::nameOf(r.kind);
            EXPECT_EQ(GameObjectPool::getInstance()->retained.size(), retained)
                << "a reused enemy is not retained twice";
        } else {
            // Meaningful because the first object is still held, so its address cannot have been
            // given to the new one.
            EXPECT_NE(again, first) << T::nameOf(r.kind) << " is never pooled";
        }
        // The full row is checked again, since a reused object must not show traces of its earlier
        // life.
        expectRow(r, again, "again");
    }
}

// What a reset for the pool clears must be set again on every use.
TEST_F(ObjectCatalogueTest, EveryTimeSettingsHoldOnReusedObjects) {
    if (!GameObjectPool::reuseEnabled()) GTEST_SKIP() << "built without object pools";
    struct Case {
        int32_t kind;
        bool parkedOffScreen;
        bool staysOffScreen;  // autoRemove 0
        bool continuous;
        bool leftFrames;
        bool facesDown;         // rotation and fixed rotation 180
        int32_t collisionKind;  // ANY: the class's own
    };
    // Tells the loop to leave the collision kind unchecked.
    constexpr int32_t ANY = -1;
    const Case cases[] = {
        {T::MOB_1, false, false, false, false, false, GameObject::COLLIDE_BODY},
        {T::MOB_2, false, false, false, true, false, GameObject::COLLIDE_BODY},
        {T::MOB_4, false, false, false, false, false, GameObject::COLLIDE_BODY},
        {T::JET, true, true, true, true, false, GameObject::COLLIDE_BODY},
        {T::HELI_1, true, false, false, true, true, ANY},
        {T::HELI_2, true, false, false, true, true, ANY},
        {T::HELI_MOB_1, true, false, false, true, true, ANY},
        {T::HELI_MOB_2, true, false, false, true, true, ANY},
        {T::ANGLE_HELI, true, false, false, true, false, ANY},
        {T::BOOMER, true, true, true, false, false, GameObject::COLLIDE_BODY},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(T::nameOf(c.kind));
        GameObject* o = make(c.kind);
        ASSERT_NE(o, nullptr);
        // Moved and turned by its last life, as a path would leave it.
        ASSERT_TRUE(shootDown(o));
        // Neither value matches what a fresh object has, so a setting the catalogue fails to write
        // again stands out below.
        o->setPosition(300.f, 700.f);
        o->setRotation(33.f);
        // Fixes that this is the reused object; otherwise the checks below would say nothing about
        // the pool.
        ASSERT_EQ(make(c.kind), o);
        if (c.parkedOffScreen) {
            // Waits below the screen until something moves it into view.
            EXPECT_EQ(o->getPosition(), engine::Vec2(0.f, -1000.f));
        }
        // Compares two truth values, so rows with false also prove that autoRemove is not 0.
        EXPECT_EQ(o->autoRemove == 0.f, c.staysOffScreen);
        EXPECT_EQ(o->continuousDamage, c.continuous);
        if (c.collisionKind != ANY) {
            EXPECT_EQ(o->collisionKind, c.collisionKind);
        }
        auto* body = dynamic_cast<kavro::AngleObject*>(o);
        ASSERT_NE(body, nullptr);
        EXPECT_EQ(body->separateLeftFrames, c.leftFrames);
        if (c.facesDown) {
            EXPECT_FLOAT_EQ(o->getRotation(), 180.f);
            // The cast is unchecked and relies on the rows: facesDown is set for helicopter kinds
            // only, and a row of another class must not set it.
            EXPECT_FLOAT_EQ(static_cast<kavro::FixRotObject*>(o)->fixedRot, 180.f);
        }
        // MOB_4 has one texture frame in the table above, and its roll is held at 0.
        if (c.kind == T::MOB_4) {
            EXPECT_FLOAT_EQ(body->maxRoll, 0.f);
        }
        // Its death animation sank it below the others; a reused enemy starts level with new ones.
        EXPECT_EQ(o->getLocalZOrder(), 0);
        EXPECT_FLOAT_EQ(o->getScale(), 1.f);
        EXPECT_EQ(o->getOpacity(), 255);
    }
}

// Three kinds share the boss class. HELI_2 adds missile attacks to the gun of HELI_1, and
// HELI_MOB_2 has no missiles but a weaker gun and half the shake.
TEST_F(ObjectCatalogueTest, BossKindsDifferInMissilesAndGun) {
    struct Case {
        int32_t kind;
        bool missiles;
        bool smallGun;
    };
    const Case cases[] = {{T::HELI_1, false, false}, {T::HELI_2, true, false}, {T::HELI_MOB_2, false, true}};
    // A copy of the gun of a HELI_1 in slot 1, kept as the yardstick for the full-size bosses in
    // the loop, which go to slot 0.
    kavro::KBulletInfo plain = static_cast<kavro::HeliBoss*>(make(T::HELI_1, 1))->bulletInfo;
    for (const Case& c : cases) {
        SCOPED_TRACE(T::nameOf(c.kind));
        auto* boss = dynamic_cast<kavro::HeliBoss*>(make(c.kind));
        ASSERT_NE(boss, nullptr);
        EXPECT_EQ(boss->missileAttacks, c.missiles);
        const kavro::KBulletInfo& gun = boss->bulletInfo;
        if (c.smallGun) {
            EXPECT_FLOAT_EQ(gun.damage, kavro::GameConfig::enemyDamage_1);
            EXPECT_EQ(gun.burstSize, 5);
            EXPECT_FLOAT_EQ(gun.burstPause, 1.f);
            EXPECT_FLOAT_EQ(gun.size, kavro::GameConfig::BULLET_SIZE_NORMAL);
            EXPECT_FLOAT_EQ(boss->shakeAmount, 5.f);
        } else {
            EXPECT_FLOAT_EQ(gun.damage, plain.damage);
            EXPECT_EQ(gun.burstSize, plain.burstSize);
            EXPECT_FLOAT_EQ(gun.size, plain.size);
            EXPECT_FLOAT_EQ(boss->shakeAmount, 10.f);
        }
    }
}

TEST_F(ObjectCatalogueTest, HelicoptersAndTheBomberAreHitOnTheirBodyShapes) {
    using R = std::array<float, 4>;
    // Each array is x, y, width, height. The fuselage runs from y -141 to -141 + 264 = 123, just
    // where the tail begins, and the stubs reach from x -53 to 53, wider than the fuselage on both
    // sides.
    const R tail{-13.f, 123.f, 25.f, 32.f}, fuselage{-28.f, -141.f, 55.f, 264.f}, stubs{-53.f, 36.f, 106.f, 41.f};
    struct Case {
        int32_t kind;
        std::vector<R> shapes;
    };
    // The small boss goes without the tail. The bomber's two boxes meet at y 0, since -52 + 52 =
    // 0.
    const Case cases[] = {
        {T::HELI_1, {tail, fuselage, stubs}},
        {T::HELI_MOB_2, {fuselage, stubs}},
        {T::ANGLE_HELI, {tail, fuselage, stubs}},
        {T::BOOMER, {R{-57.f, 0.f, 118.f, 44.f}, R{-142.f, -52.f, 285.f, 52.f}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(T::nameOf(c.kind));
        GameObject* o = make(c.kind);
        ASSERT_NE(o, nullptr);
        // Stops on a different count, so the loop below cannot index past the end.
        ASSERT_EQ(o->hitShapes.size(), c.shapes.size());
        for (size_t i = 0; i < c.shapes.size(); ++i) {
            auto* r = dynamic_cast<kcom::KRect*>(o->hitShapes[i].get());
            ASSERT_NE(r, nullptr);
            // Array comparison is exact and also fixes the order of the shapes. That works because
            // the numbers are whole and a float holds them without rounding.
            EXPECT_EQ((R{r->x, r->y, r->width, r->height}), c.shapes[i]) << "shape " << i;
        }
    }
}

TEST_F(ObjectCatalogueTest, SizesFollowTheDisplayRatio) {
    // Changed after the config was set up at sr 1, so the halved values below come from the ratio
    // at the moment each object is made. The heights go from 480 to 240 and from 140 to 70, the
    // shake from 5 to 2.5. TearDown restores the ratio.
    GlobalVals::sr = 0.5f;
    GameObject* heli = make(T::HELI_MOB_2);
    ASSERT_NE(heli, nullptr);
    EXPECT_FLOAT_EQ(heli->getContentSize().height, 240.f);
    EXPECT_FLOAT_EQ(heli->shakeAmount, 2.5f);
    EXPECT_FLOAT_EQ(static_cast<kavro::HeliBoss*>(heli)->bulletInfo.size, 50.f);
    GameObject* mob = make(T::MOB_1);
    ASSERT_NE(mob, nullptr);
    EXPECT_FLOAT_EQ(mob->getContentSize().height, 70.f);
}

// The kinds treat the slot in three ways: helicopters use it as given, including 0; the bomber
// takes 0 to mean the air layer and other numbers as slots; MOB_1 and JET fly in the air layer
// whatever the slot.
TEST_F(ObjectCatalogueTest, SlotIndexPicksTheLayerOfEachCall) {
    struct Case {
        int32_t kind;
        int32_t slot;
        int expectSlot;  // -1: the air layer
    };
    const Case cases[] = {
        {T::BOOMER, 0, -1},    {T::BOOMER, 2, 2}, {T::HELI_1, 0, 0}, {T::HELI_MOB_1, 9, 9},
        {T::ANGLE_HELI, 4, 4}, {T::MOB_1, 5, -1}, {T::JET, 3, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(T::nameOf(c.kind) + " slot " + std::to_string(c.slot));
        GameObject* o = make(c.kind, c.slot);
        ASSERT_NE(o, nullptr);
        // A negative expectation must not reach getHeliSlot, so it selects the air layer instead.
        EXPECT_EQ(o->getParent(), c.expectSlot < 0 ? layers()->airLayer : layers()->getHeliSlot(c.expectSlot));
    }
}

TEST_F(ObjectCatalogueTest, PooledHelicopterGoesToTheSlotOfTheNewCall) {
    if (!GameObjectPool::reuseEnabled()) GTEST_SKIP() << "built without object pools";
    // One of each way into a slot: a small helicopter, a boss and the bomber.
    for (int32_t kind : {T::HELI_MOB_1, T::HELI_2, T::BOOMER}) {
        SCOPED_TRACE(T::nameOf(kind));
        GameObject* o = make(kind, 3);
        ASSERT_NE(o, nullptr);
        ASSERT_EQ(o->getParent(), layers()->getHeliSlot(3));
        ASSERT_TRUE(shootDown(o));
        // Without a parked object the next call would build a new one and the slot change on reuse
        // would go untested.
        ASSERT_TRUE(isParked(o));
        ASSERT_EQ(make(kind, 7), o);
        EXPECT_EQ(o->getParent(), layers()->getHeliSlot(7));
        // Taking an object out must also remove it from the parked list, or a later call could
        // hand out the same one while it is flying.
        EXPECT_FALSE(isParked(o));
    }
    // The bomber back from the pool with slot 0 flies in the air layer.
    GameObject* bomber = make(T::BOOMER, 7);
    // The bomber from the loop is still alive in slot 7, so this is a second one.
    ASSERT_NE(bomber, nullptr);
    ASSERT_TRUE(shootDown(bomber));
    ASSERT_EQ(make(T::BOOMER, 0), bomber);
    EXPECT_EQ(bomber->getParent(), layers()->airLayer);
}

TEST_F(ObjectCatalogueTest, SlotOutsideTheLayerSetMakesNothing) {
    // Slot 9 is accepted in the test above, so 10 is the first number past the end and -1 the last
    // before the start.
    for (int32_t slot : {-1, 10, 99}) {
        for (int32_t kind : {T::HELI_1, T::HELI_MOB_1, T::BOOMER}) {
            SCOPED_TRACE(T::nameOf(kind) + " slot " + std::to_string(slot));
            const size_t before = live().size();
            // Each capture needs its matching GetCapturedStderr before the next one starts.
            testing::internal::CaptureStderr();
            EXPECT_EQ(make(kind, slot), nullptr);
            const std::string message = testing::internal::GetCapturedStderr();
            // A refusal writes one line that contains both the kind's name and the slot number;
            // the newline count makes sure it is not reported twice.
            EXPECT_NE(message.find(T::nameOf(kind)), std::string::npos) << message;
            EXPECT_NE(message.find(std::to_string(slot)), std::string::npos) << message;
            EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << message;
            // The refused object must not have been registered with the scene on the way.
            EXPECT_EQ(live().size(), before);
        }
    }
    // A parked helicopter stays parked when the slot is refused.
    if (!GameObjectPool::reuseEnabled()) GTEST_SKIP() << "built without object pools: nothing is parked";
    GameObject* heli = make(T::HELI_MOB_1, 1);
    ASSERT_TRUE(shootDown(heli));
    testing::internal::CaptureStderr();
    // The slot has to be checked before an object leaves the pool; otherwise the helicopter would
    // be neither parked nor in the scene.
    EXPECT_EQ(make(T::HELI_MOB_1, 12), nullptr);
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(isParked(heli));
}

TEST_F(ObjectCatalogueTest, KindsWithoutAnEntryMakeNothing) {
    const size_t retained = GameObjectPool::getInstance()->retained.size();
    // 0, 13 and 16 have no name in the kind table; the others lie further outside it.
    for (int32_t kind : {0, 13, 16, 19, -1, 100}) {
        EXPECT_EQ(make(kind), nullptr) << kind;
        EXPECT_EQ(ObjectCatalogue::createInGameObject(nullptr, kind, 0, false, 0.f, 0.f, 0.f, 0.f, 0, 0), nullptr);
    }
    // A valid kind this time, so the null scene alone has to be the reason for the refusal.
    EXPECT_EQ(ObjectCatalogue::createInGameObject(nullptr, T::MOB_1, 0, false, 0.f, 0.f, 0.f, 0.f, 0, 0), nullptr);
    EXPECT_TRUE(live().empty());
    // Refused calls must not leave objects held by the pool, where they would never be used.
    EXPECT_EQ(GameObjectPool::getInstance()->retained.size(), retained);
}

// What a pickup carries: its item's kind number (weapons keep 2) and icon, and the badge of an item used at once.
struct Carried {
    int32_t item;
    bool autoItem;
    // Can differ from item: BULLET_ITEM_2 is number 3 but its data says 2, while MISSILE_ITEM_1 is
    // 6 in both.
    int32_t type;
    const char* icon;
};

// Compares a pickup with the row it was made from. A null pickup ends this helper but not the test
// that called it.
void expectCarries(kavro::ItemObject* pickup, const Carried& c) {
    ASSERT_NE(pickup, nullptr);
    ASSERT_NE(pickup->getGameItem(), nullptr);
    EXPECT_EQ(pickup->getGameItem()->getData()->type, c.type);
    EXPECT_EQ(pickup->getGameItem()->getData()->icon, c.icon);
    // The badge must be hidden as well as shown, so both values of autoItem are compared.
    EXPECT_EQ(pickup->getAutoIcon()->isVisible(), c.autoItem);
}

TEST_F(ObjectCatalogueTest, ItemPlaneDropsItsItemWhenShotDown) {
    const Carried cases[] = {{I::HP_ITEM_3, true, I::HP_ITEM_3, "items/item_hp.png"},
                             {I::BULLET_ITEM_2, false, 2, "items/item_bullet_2.png"}};
    for (const Carried& c : cases) {
        SCOPED_TRACE(I::nameOf(c.item));
        GameObject* plane = make(T::ITEM_PLANE, 0, c.item, c.autoItem);
        ASSERT_NE(plane, nullptr);
        // Item planes are not pooled, and the plane is still read after the scene has dropped it.
        engine::RefPtr<GameObject> held(plane);
        plane->setPosition(540.f, 1200.f);
        // Counted before the kill, so exactly one added child proves that the plane dropped a
        // single pickup.
        const size_t before = layers()->itemLayer->getChildrenCount();
        ASSERT_TRUE(shootDown(plane));
        ASSERT_EQ(layers()->itemLayer->getChildrenCount(), before + 1);
        // The new pickup is taken to be the last child of the layer.
        expectCarries(dynamic_cast<kavro::ItemObject*>(layers()->itemLayer->getChildren().back()), c);
        EXPECT_FALSE(isParked(plane));
    }
    // The other kinds ignore the item.
    GameObject* mob = make(T::MOB_3, 0, I::HP_ITEM_3, true);
    ASSERT_NE(mob, nullptr);
    // MOB_3 is of the same class as the item plane, so what it drops depends on the kind and not
    // on the class.
    EXPECT_EQ(mob->dropItem, 0);
    EXPECT_FALSE(mob->dropItemFlag);
}

TEST_F(ObjectCatalogueTest, FloatingPickupHoldsTheItemItIsGiven) {
    // None of these is a bullet item, so each type equals the item number.
    const Carried cases[] = {{I::MISSILE_ITEM_1, false, I::MISSILE_ITEM_1, "items/item_missile_1.png"},
                             {I::HP_ITEM_0, true, I::HP_ITEM_0, "items/item_hp.png"},
                             {I::MILITARY_CALL_2, false, I::MILITARY_CALL_2, "items/item_military_2.png"}};
    for (const Carried& c : cases) {
        SCOPED_TRACE(I::nameOf(c.item));
        auto* pickup = dynamic_cast<kavro::ItemObject*>(make(T::ITEM_OBJECT, 0, c.item, c.autoItem));
        expectCarries(pickup, c);
        // Repeated because the helper's own null check does not leave this test.
        ASSERT_NE(pickup, nullptr);
        EXPECT_FALSE(pickup->inGamePooled);
    }
}

TEST_F(ObjectCatalogueTest, FloatingPickupIsNotShotDownByThePlayersBullets) {
    GameObject* pickup = make(T::ITEM_OBJECT, 0, I::HP_ITEM_0, false);
    GameObject* mob = make(T::MOB_1);
    ASSERT_NE(pickup, nullptr);
    ASSERT_NE(mob, nullptr);
    // Both stand at the same height, 400 apart, so each shot fired straight up from below can meet
    // just one of them.
    pickup->setPosition(300.f, 900.f);
    mob->setPosition(700.f, 900.f);
    kavro::KBulletInfo b;
    b.texture = "bullets/bullet";
    b.speed = 2000.f;
    b.damage = 2.f;
    b.size = 80.f;
    for (float x : {300.f, 700.f}) {
        kavro::Bullet* shot = scene()->createBullet(b);
        ASSERT_NE(shot, nullptr);
        // The team decides whom the shot can hurt, so it is set before the bullet is started.
        shot->team = GameObject::TEAM_PLAYER;
        shot->initialize(b, {x, 500.f}, 0.f);
        shot->startMoving();
    }
    // From 500 to 900 is 400, which a speed of 2000 covers in 0.2 seconds, or 12 frames at 60 a
    // second.
    step(30);
    // The same fire that hits the plane flies through the pickup.
    EXPECT_LT(mob->hp, 5.f);
    EXPECT_TRUE(pickup->active);
    EXPECT_TRUE(isLive(pickup));
}

TEST_F(ObjectCatalogueTest, GrowInAndDrawingOrderComeFromTheCall) {
    struct Case {
        float startScale;
        int32_t zOrder;
        float scaleNow;
    };
    // A start scale of 0 means no grow-in and leaves the object at full size, as in the first and
    // last rows; any other value here is its scale at once. The drawing order is independent of it
    // and may be negative.
    const Case cases[] = {{0.f, 0, 1.f}, {0.5f, 0, 0.5f}, {0.25f, 7, 0.25f}, {0.f, -3, 1.f}};
    for (const Case& c : cases) {
        SCOPED_TRACE("start scale " + std::to_string(c.startScale));
        // The five numbers after the item flag are duration 1.5, delay 0.25, start scale, end
        // scale 1 and drawing order. The values differ, so two swapped arguments show in the
        // checks below.
        GameObject* o = ObjectCatalogue::createInGameObject(scene(), T::MOB_2, 0, false, 1.5f, 0.25f, c.startScale, 1.f,
                                                            c.zOrder, 0);
        ASSERT_NE(o, nullptr);
        EXPECT_FLOAT_EQ(o->getScale(), c.scaleNow);
        EXPECT_EQ(o->getLocalZOrder(), c.zOrder);
        EXPECT_FLOAT_EQ(o->scaleDuration, 1.5f);
        EXPECT_FLOAT_EQ(o->scaleDelay, 0.25f);
        EXPECT_FLOAT_EQ(o->startScale, c.startScale);
        EXPECT_FLOAT_EQ(o->endScale, 1.f);
    }
    // The grow-in runs: after its delay and duration the plane is at full size.
    GameObject* o = ObjectCatalogue::createInGameObject(scene(), T::MOB_1, 0, false, 0.5f, 0.f, 0.2f, 1.f, 0, 0);
    ASSERT_NE(o, nullptr);
    kavro::MoveData* hover = kavro::MoveData::create();
    // Standing still for 5 seconds outlasts the frames stepped below, so the plane is still there
    // when its scale is read.
    hover->kind = kavro::MoveData::STAND;
    hover->duration = 5.f;
    o->setMoveDatas({hover});
    o->startMoving();
    // At 60 frames a second this is one second, twice the grow-in of 0.5 with no delay.
    step(60);
    EXPECT_NEAR(o->getScale(), 1.f, 1e-4f);
}

TEST_F(ObjectCatalogueTest, WarmUpParksEveryListedEnemyInThePool) {
    if (!GameObjectPool::reuseEnabled()) GTEST_SKIP() << "built without object pools";
    GameObjectPool* pool = GameObjectPool::getInstance();
    ObjectCatalogue::warmEnemyPools(scene());
    step(1);
    size_t total = 0;
    for (const ObjectCatalogue::PoolFill& f : ObjectCatalogue::WARM_POOLS) {
        SCOPED_TRACE(T::nameOf(f.kind));
        const std::vector<GameObject*>& parked = pool->inGamePool[f.kind];
        // Each kind's list must hold exactly the listed number, so a kind entered twice in
        // WARM_POOLS would fail too.
        EXPECT_EQ(parked.size(), static_cast<size_t>(f.count));
        for (GameObject* o : parked) {
            // A parked object hangs on no layer and keeps its position below the screen.
            EXPECT_EQ(o->getParent(), nullptr);
            EXPECT_FLOAT_EQ(o->getPositionY(), -1000.f);
            EXPECT_EQ(o->inGameType, f.kind);
        }
        total += parked.size();
    }
    EXPECT_EQ(total, 180u);
    // As many retained as parked: each object is held by the pool once.
    EXPECT_EQ(pool->retained.size(), 180u);
    // Warming builds the objects in the scene, so they must all have left its live list again.
    EXPECT_TRUE(live().empty());

    // Play takes them from the pool instead of making new ones.
    GameObject* heli = make(T::HELI_MOB_2, 4);
    ASSERT_NE(heli, nullptr);
    // No new object was retained, so this helicopter came out of the warmed stock.
    EXPECT_EQ(pool->retained.size(), 180u);
    // One of the 20 parked helicopters of this kind is now in use.
    EXPECT_EQ(pool->inGamePool[T::HELI_MOB_2].size(), 19u);
    // Five turrets and 50 hp, the same as its row in the table: a warmed helicopter is fully set
    // up when play takes it.
    EXPECT_EQ(heli->components.size(), 5u);
    EXPECT_FLOAT_EQ(heli->hp, 50.f);
}

}  // namespace
