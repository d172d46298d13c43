/*
 * Keeps a flame effect as a child node and drops smoke puffs into the world at a fixed interval.
 * initEffect() has to succeed before update() can leave smoke, because the flame's height sets
 * where a puff appears.
 */
#include "game/world/JetEngine.h"

#include "game/app/GameUtils.h"
#include "game/app/GlobalVals.h"
#include "game/world/BaseEffect.h"
#include "game/world/GameWorld.h"

namespace kavro {

JetEngine* JetEngine::create() {
    return engine::initAndAutorelease(new JetEngine());
}

bool JetEngine::init() {
    if (!Node::init()) return false;
    smokeSize = 50.f * GlobalVals::sr;
    maxSmokeSize = 50.f * GlobalVals::sr;
    return true;
}

void JetEngine::initEffect(float size) {
    GameWorld* world = GameWorld::current();
    if (!world) return;
    auto* e =
        dynamic_cast<BaseEffect*>(world->createEffect(MISSILE_TAIL, nullptr, getPosition(), 0.f, size, 0, nullptr));
    if (!e) return;
    addChild(e, -1);
    e->setPosition(1.f, -0.5f * e->getContentSize().height);
    e->setRotation(180.f);
    flame = e;
}

void JetEngine::update(float dt) {
    smokeTimer += dt;
    if (!flame || smokeTimer < smokeInterval) return;
    // The remainder stays in the timer, so uneven frames don't slow the average rate: 0.07 leaves
    // 0.0075. One call makes at most one puff.
    smokeTimer -= smokeInterval;
    GameWorld* world = GameWorld::current();
    if (!world) return;
    engine::Vec2 local(0.f, -0.5f * getContentSize().height - 0.7f * flame->getContentSize().height);
    engine::Vec2 at = GameUtils::convertGameObjectToWorldSpace(local, this);
    float rot = GameUtils::convertRotNodeToWorld(0.f, this);
    if (auto* puff =
            dynamic_cast<BaseEffect*>(world->createEffect(MISSILE_SMOKE_1, nullptr, at, rot, smokeSize, 4, nullptr)))
        puff->fadeDuration = 0.1f;
    // Both sizes start equal in init(), so puffs grow once the owner lowers smokeSize or raises
    // maxSmokeSize.
    if (smokeSize < maxSmokeSize) smokeSize += 5.f;
}

}  // namespace kavro
