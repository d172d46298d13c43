/*
 * Builds ready-to-show effects from a table with one row per kind. createEffect finds the row,
 * refuses when too many of that kind are live, and settles the parent before it takes an effect
 * from the pool, so a refusal leaves the pool untouched. It then copies the row's timing, sizes
 * the sprite, attaches and places it where the row says so, and counts it. Callers must expect
 * null.
 */
#include "game/world/EffectFactory.h"

#include <algorithm>

#include "engine/core/Node.h"
#include "engine/render/Sprite.h"
#include "game/app/GameUtils.h"
#include "game/app/GlobalVals.h"
#include "game/world/BaseEffect.h"
#include "game/world/GameObject.h"
#include "game/world/GameObjectPool.h"

namespace kavro {

namespace {

constexpr float EXPLODE_DELAY = 1.f / 30.f;
constexpr float TAIL_DELAY = GameUtils::ANIM_FRAME_DELAY;

// createEffect narrows the frame count to a char, so keep it at 127 or below. A kind listed here
// also indexes BaseEffect::effectCount and has to stay under KIND_COUNT.
const KEffectSpec SPECS[] = {
    {NORMAL_EXPLODE, "effects/explode_0/normal_explode_", 26, EXPLODE_DELAY, true, false, 0.3f, 100, true, true},
    {SMALL_EXPLODE, "effects/explode_small/frame_", 26, EXPLODE_DELAY, true, false, 0.3f, 150, true, true},
    {BIG_EXPLODE, "effects/explode_1/big_explode_", 48, EXPLODE_DELAY, true, false, 0.3f, 100, true, true},
    {BULLET_IMPACT, "effects/bullet_impact_2/bullet_impact_", 5, TAIL_DELAY, true, false, 0.3f, 100, true, false},
    {MISSILE_TAIL, "effects/missile_tail_1/missile_tail_", 8, TAIL_DELAY, false, true, 0.3f, 100, false, false},
    {MISSILE_SMOKE_1, "effects/missile_smoke_1/missile_smoke_", 8, TAIL_DELAY, true, false, 0.7f, 1000, true, true},
    {MISSILE_SMOKE_2, "effects/missile_smoke_2/missile_smoke_", 8, TAIL_DELAY, true, false, 0.7f, 1000, true, true},
};

PathObject* makeEffect() {
    return BaseEffect::create();
}

BaseEffect* takeEffect() {
    GameObjectPool* pool = GameObjectPool::getInstance();
    // Installed before every get, since the pool's maker for this slot can be replaced elsewhere.
    pool->setMaker(GameObjectPool::EFFECT, makeEffect);
    PathObject* obj = pool->get(GameObjectPool::EFFECT);
    if (auto* e = dynamic_cast<BaseEffect*>(obj)) return e;
    // Something other than an effect came back (a maker installed by someone else): use a fresh one.
    return BaseEffect::create();
}

}  // namespace

const KEffectSpec* EffectFactory::specOf(KEffectType kind) {
    for (const KEffectSpec& s : SPECS)
        if (s.kind == kind) return &s;
    return nullptr;
}

float EffectFactory::heightFor(KEffectType kind, float size) {
    switch (kind) {
        case NORMAL_EXPLODE:
            // Grows with the source up to a cap: size 100 gives 250, size 200 gives 450 instead of
            // 500.
            return std::min(2.5f * size, 450.f);
        case BIG_EXPLODE:
            // Here the screen-scaled value is a floor: with sr at 0.5, size 100 gives 450 rather
            // than 220.
            return std::max(2.2f * size, 900.f * GlobalVals::sr);
        default:
            return size;
    }
}

BaseEffect* EffectFactory::createEffect(const Stage& stage, KEffectType kind, GameObject* source,
                                        const engine::Vec2& position, float rotation, float size, char frames,
                                        engine::Node* parent) {
    const KEffectSpec* spec = specOf(kind);
    if (!spec) return nullptr;
    // Objects in the small helicopter slots get smaller effects.
    if (source && source->getParent()) size *= source->getParent()->getScale();
    if (BaseEffect::effectCount[kind] > spec->limit) return nullptr;
    if (!parent) {
        parent = source && source->layer == MAP_LAYERS ? stage.mapEffectLayer : stage.airEffectLayer;
        // A missing layer matters only for kinds attached here; for the others the parent stays
        // unused and attaching is left to the caller.
        if (!parent && spec->addToParent) return nullptr;
    }

    BaseEffect* e = takeEffect();
    if (!e) return nullptr;
    e->frameDelay = spec->frameDelay;
    e->removeWhenDone = spec->removeWhenDone;
    // A looping effect wraps to frame 0 before it can reach the fade, so it does not remove itself
    // and has to be ended from outside.
    e->loop = spec->loop;
    e->fadeDuration = spec->fadeDuration;
    e->initTexture(spec->framePrefix, frames != 0 ? frames : static_cast<char>(spec->frames), heightFor(kind, size),
                   ".png");
    // Pure light adds up over whatever is below; explosions keep their smoke and debris dark.
    e->getEffectSprite()->setBlendFunc(kind == BULLET_IMPACT || kind == MISSILE_TAIL ? engine::kBlendAdditive
                                                                                     : engine::kBlendAlpha);
    if (spec->addToParent) parent->addChild(e);
    if (spec->placed) {
        e->setPosition(position);
        e->setRotation(rotation);
    }
    // Taking the larger value keeps a weak explosion from cutting short a stronger shake already
    // set.
    if (kind == BIG_EXPLODE && source && stage.shakeAmount)
        *stage.shakeAmount = std::max(*stage.shakeAmount, source->shakeAmount);
    // The kind and the count change together, because uncount later lowers the counter that
    // effectKind names.
    e->effectKind = kind;
    ++BaseEffect::effectCount[kind];
    return e;
}

}  // namespace kavro
