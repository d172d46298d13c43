// The in-game scene's turret side: the projectile factory, new turrets and the two support calls.
#include <memory>
#include <string>
#include <vector>

#include "engine/render/DrawNode.h"
#include "game/app/GameConfig.h"
#include "game/app/GameUtils.h"
#include "game/app/GlobalVals.h"
#include "game/combat/Bullet.h"
#include "game/combat/GameComponent.h"
#include "game/combat/KBulletInfo.h"
#include "game/combat/LinearBullet.h"
#include "game/combat/Missile.h"
#include "game/combat/StraightMissile.h"
#include "game/world/GameObjectPool.h"
#include "game/world/GameScene.h"
#include "game/world/HpObject.h"
#include "game/world/KRect.h"
#include "game/world/MoveData.h"

namespace kavro {

namespace {

constexpr int DEBUG_PATH_RED = 0xFF0000;
constexpr int MISSILE_CARPET_SIZE = 32;
constexpr float CARPET_BAND = 324.f;

// Typed as PathObject* because the pool takes a maker of that type and get() hands back the same
// base type.
PathObject* makeLinearBullet() {
    return LinearBullet::create();
}

// A pooled linear bullet; the maker goes in first so the pool never hands out anything else.
LinearBullet* takeLinearBullet() {
    GameObjectPool* pool = GameObjectPool::getInstance();
    pool->setMaker(GameObjectPool::BULLET, makeLinearBullet);
    PathObject* obj = pool->get(GameObjectPool::BULLET);
    // The cast also fails on null, so an empty result and an object of another class both fall
    // through to the fresh bullet below.
    if (auto* b = dynamic_cast<LinearBullet*>(obj)) return b;
    // Made before the maker was in: let it go and use a fresh, unpooled one.
    if (obj && obj->poolManaged) {
        // The flag is cleared first because the object may be gone once release() returns.
        obj->poolManaged = false;
        obj->release();
    }
    return LinearBullet::create();
}

}  // namespace

// Only linear bullets come from the pool; straight missiles are created anew, and every other kind
// falls to the default and becomes a Missile. If creation fails it returns null before the
// counter, the layer or the registers are touched, so callers must check the result.
Bullet* GameScene::createBullet(KBulletInfo& info) {
    Bullet* b = nullptr;
    switch (info.bulletKind) {
        case KBulletInfo::LINEAR_BULLET:
            b = takeLinearBullet();
            break;
        case KBulletInfo::STRAIGHT_MISSILE:
            b = StraightMissile::create();
            break;
        default:
            b = Missile::create();
            break;
    }
    if (!b) return nullptr;
    if (info.bulletKind == KBulletInfo::LINEAR_BULLET) b->objectType = OBJ_BULLET;
    b->checkInSceneOn = true;
    ++objectCounter;
    b->setName("bullet_" + std::to_string(objectCounter));
    b->setTotalHp(info.hp);
    airLayers->bulletLayer->addChild(b);
    if (info.hitClass == GameObject::COLLIDE_BODY) {
        // It can be hit, so collision tests and target searches must see it.
        objects.push_back(b);
        // The list and the grid must both get the projectile: collision visits ask the grid while
        // useContactGrid is on and scan objects when it is off.
        contactGrid_.add(b);
        GameObjectData data;
        data.object = b;
        data.drawNode = engine::DrawNode::create();
        data.drawNode->setVisible(false);
        data.colour = DEBUG_PATH_RED;
        airLayers->bulletLayer->addChild(data.drawNode);
        // The entry is keyed by the object's name, so renaming an object later means moving its
        // entry too, as createMilitary2() does.
        debugPaths[b->getName()] = data;
    }
    return b;
}

// Tags the turret with its kind and nothing more: unlike createBullet(), it gives it no parent, no
// name and no place among the live objects.
GameComponent* GameScene::createComponent() {
    GameComponent* c = GameComponent::create();
    if (c) c->objectType = OBJ_COMPONENT;
    return c;
}

void GameScene::createMilitary1() {
    const float w = GameUtils::SCREEN_W;
    // What remains of the width beside the middle band, half of it on each side. With a width of
    // 1080 that is 756: left 0 to 378, middle 378 to 702, right 702 to 1080.
    const float band = w - CARPET_BAND;
    for (int i = 0; i < MISSILE_CARPET_SIZE; ++i) {
        KBulletInfo spec;
        spec.bulletKind = KBulletInfo::STRAIGHT_MISSILE;
        spec.speed = GameUtils::SCREEN_H;
        spec.damage = GameConfig::missileDamage_2;
        spec.size = 100.f * GlobalVals::sr;
        spec.texture = "bullets/missile_5";
        spec.firstDelay = 0.4f;
        spec.fireInterval = 0.5f;
        spec.shotCount = 1;

        // The cast relies on bulletKind above, for which createBullet() makes a StraightMissile;
        // changing the kind means changing the cast.
        auto* m = static_cast<StraightMissile*>(createBullet(spec));
        // A failed missile leaves a gap in the carpet and the rest still launch.
        if (!m) continue;
        m->puffLife = 0.1f;
        m->smokeInterval = 0.025f;
        m->team = GameObject::TEAM_PLAYER;
        m->pointCollider = 1;

        // Middle band, left part and right part in turn, each missile further below the screen.
        const float u = GameUtils::random();
        float x = 0.f;
        // Even indices take the middle, so it gets 16 of the 32 missiles and each side 8. The
        // order starts middle (0), right (1), middle (2), left (3) and then repeats.
        if (i % 2 == 0)
            x = band * 0.5f + CARPET_BAND * u;
        else if (i & 2)
            x = band * u * 0.5f;
        else
            x = band * 0.5f + CARPET_BAND + band * u * 0.5f;
        // The step of 300 exceeds the largest random shift of 200, so with u between 0 and 1 each
        // missile starts at least 100 scaled units below the one before and the launch order
        // holds.
        const float y = -0.1f * w - (300.f * static_cast<float>(i) + 200.f * u) * GlobalVals::sr;
        m->initialize(spec, engine::Vec2(x, y), 0.f);
        m->startMoving();
    }
}

// Builds the bomber in steps: create and rename it, set its combat values, give it a texture and
// hit shapes, start its climb, then mount two turrets that share one gun specification.
void GameScene::createMilitary2() {
    GameObject* obj = createGameObj("military_", OBJ_HP_OBJECT, airLayers->airLayer, AIR_LAYERS);
    auto* bomber = static_cast<HpObject*>(obj);
    const std::string oldName = bomber->getName();
    const std::string name = "military_3_" + std::to_string(objectCounter);
    bomber->setName(name);
    auto path = debugPaths.find(oldName);
    if (path != debugPaths.end()) {
        // Copied before the erase, which invalidates the iterator; the entry then goes back under
        // the new name so the path can still be found by it.
        GameObjectData data = path->second;
        debugPaths.erase(path);
        debugPaths[name] = data;
    }

    bomber->barBelow = true;
    bomber->continuousDamage = true;
    bomber->contactDamage = 700;
    bomber->team = GameObject::TEAM_PLAYER;
    bomber->explodeEffect = BIG_EXPLODE;
    bomber->pointCollider = 0;
    bomber->collisionKind = GameObject::COLLIDE_BODY;
    bomber->setTotalHp(8600.f);
    bomber->shakeAmount = 30.f * GlobalVals::sr;
    bomber->destroyDuration = 3.f;
    bomber->randomExplode = true;
    bomber->maxExplodeCount = 6;

    kcom::KRect hit(0.f, 0.3f, 1.f, 0.4f);
    bomber->initTexture("military/military_1", 1, 600.f, hit, ".png");
    // Two boxes form a cross: a tall body from x -50 to 50 and wide wings from x -345 to 343.
    bomber->setHitShapes({std::make_shared<kcom::KRect>(-50.f, -257.f, 100.f, 472.f),
                          std::make_shared<kcom::KRect>(-345.f, -135.45f, 688.f, 200.f)});

    // A straight climb up the middle of the screen, from 300 below the bottom edge to a full
    // screen height above the top.
    LinearMoveData* climb = LinearMoveData::create();
    climb->hasStartPos = true;
    climb->startPos = engine::Vec2(0.5f * GameUtils::SCREEN_W, -300.f);
    climb->endPos = engine::Vec2(0.5f * GameUtils::SCREEN_W, 2.f * GameUtils::SCREEN_H);
    climb->easing = MoveData::EASE_LINEAR;
    climb->speed = 0.05f * GameUtils::SCREEN_H;
    bomber->setMoveDatas(std::vector<MoveData*>{climb});
    bomber->startMoving();

    KBulletInfo gun;
    gun.impactEffect = SMALL_EXPLODE;
    gun.impactEffectSize = 128.f * GlobalVals::sr;
    gun.bulletKind = KBulletInfo::LINEAR_BULLET;
    gun.speed = 1.4f * GameUtils::SCREEN_H;
    gun.damage = 4.f;
    gun.firstDelay = 0.f;
    gun.fireInterval = 0.05f;
    gun.shotCount = -1;
    gun.texture = "bullets/bullet";
    gun.size = GameConfig::BULLET_SIZE_BIG * GlobalVals::sr;

    // Left turret then right; each aims within its own sector.
    const float signs[2] = {-1.f, 1.f};
    // The sectors mirror each other, -70 to 30 and -30 to 70, so they overlap between -30 and 30,
    // where both turrets can aim at the same target.
    const float fromRotation[2] = {-70.f, -30.f};
    const float toRotation[2] = {30.f, 70.f};
    for (int k = 0; k < 2; ++k) {
        GameComponent* turret = GameComponent::attachNew(bomber);
        turret->setLocalZOrder(-1);
        turret->pointCollider = 1;
        const engine::Vec2 at(signs[k] * 209.f, 15.f);
        // Position, restPos and tiltPos start out equal, at (-209, 15) for the left turret and
        // (209, 15) for the right.
        turret->setPosition(at);
        turret->restPos = at;
        turret->tiltPos = at;
        turret->setDefaultInfo(gun);
        turret->minTargetDistance = 150.f;
        turret->retargetEachFrame = true;
        // Each turret needs its own move data because the sector limits differ.
        TargetMoveData* aim = TargetMoveData::create();
        aim->speed = 0.f;
        aim->targetType = TARGET_NEAREST;
        aim->turnRate = 120.f;
        aim->fromRotation = fromRotation[k];
        aim->toRotation = toRotation[k];
        turret->setMoveDatas(std::vector<MoveData*>{aim});
        turret->startMoving();
    }
}

}  // namespace kavro
