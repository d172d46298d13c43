/*
 * Flies a linear bullet that drags a flame at its tail and sheds growing smoke puffs. init sets
 * the smoke sizes, while the flame needs the bullet's height and so waits for onSizeInited. From
 * then on update measures that flame to place the puffs, and without a flame it leaves no smoke.
 */
#include "game/combat/StraightMissile.h"

#include "engine/core/Ref.h"
#include "engine/render/Sprite.h"
#include "game/app/GameUtils.h"
#include "game/app/GlobalVals.h"
#include "game/services/SoundManager.h"
#include "game/world/BaseEffect.h"
#include "game/world/GameWorld.h"

namespace kavro {

namespace {

// The flame's drawn height: its sprite is stretched beyond the effect's own size.
float flameHeight(PathObject* flame) {
    if (auto* e = dynamic_cast<BaseEffect*>(flame))
        if (engine::Sprite* s = e->getEffectSprite()) return s->getContentSize().height * s->getScaleY();
    return flame->getContentSize().height;
}

}  // namespace

StraightMissile* StraightMissile::create() {
    return engine::initAndAutorelease(new StraightMissile());
}

bool StraightMissile::init() {
    if (!LinearBullet::init()) return false;
    smokeSize = 20.f * GlobalVals::sr;
    maxSmokeSize = 60.f * GlobalVals::sr;
    explodeEffect = NORMAL_EXPLODE;
    return true;
}

void StraightMissile::onSizeInited() {
    LinearBullet::onSizeInited();
    const float h = getContentSize().height;
    explodeScale = 2.f * h;
    GameWorld* world = GameWorld::current();
    // A flame already in place is kept, so a repeated call adds no second one.
    if (!world || flame) return;
    PathObject* e = world->createEffect(MISSILE_TAIL, this, getPosition(), 0.f, h, 0, nullptr);
    if (!e) return;
    // Holds a reference while the effect changes parents, since removeFromParent may drop the last
    // one.
    engine::RefPtr<PathObject> keep(e);
    if (e->getParent()) e->removeFromParent();
    if (auto* fx = dynamic_cast<BaseEffect*>(e))
        if (engine::Sprite* s = fx->getEffectSprite()) s->setScaleY(s->getScaleY() * 1.2f);
    addChild(e, -1);
    e->setPosition(GlobalVals::sr, -80.f * GlobalVals::sr);
    e->setRotation(180.f);
    flame = e;
}

void StraightMissile::onEnteredScene() {
    LinearBullet::onEnteredScene();
    SoundManager::getInstance()->playSound(MISSILE, false);
}

void StraightMissile::update(float dt) {
    LinearBullet::update(dt);
    if (!active) return;
    smokeTimer += dt;
    if (!flame || smokeTimer < smokeInterval) return;
    // Subtracting keeps the remainder: two steps of 0.016 make 0.032, which drops one puff and
    // carries 0.007 on.
    smokeTimer -= smokeInterval;
    GameWorld* world = GameWorld::current();
    if (!world) return;
    // Half the bullet plus 0.7 of the flame: heights 100 and 50 give y = -50 - 35 = -85.
    engine::Vec2 local(0.f, -0.5f * getContentSize().height - 0.7f * flameHeight(flame));
    engine::Vec2 at = GameUtils::convertGameObjectToWorldSpace(local, this);
    float rot = GameUtils::convertRotNodeToWorld(getRotation(), this);
    if (auto* puff =
            dynamic_cast<BaseEffect*>(world->createEffect(MISSILE_SMOKE_1, this, at, rot, smokeSize, 0, nullptr)))
        puff->fadeDuration = puffLife;
    // With sr at 1, puffs grow from 20 to 60 in eight steps; the step itself is not scaled by sr.
    if (smokeSize < maxSmokeSize) smokeSize += 5.f;
}

}  // namespace kavro
