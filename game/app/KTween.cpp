/*
 * Moves node properties over time. A new tween writes its start value to the node and waits in a
 * pending list, which the next update joins to the active one. An update ages the active tweens,
 * writes their eased values to the nodes, runs their callbacks and finally drops what has ended.
 * Callbacks may add or remove tweens, because additions touch only the pending list and removals
 * during the pass only mark active entries.
 */
#include "game/app/KTween.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Node.h"
#include "game/app/GameUtils.h"

namespace kavro {

KTween KTween::_instance;

KTween::KTween() {
    activeTweens.reserve(64);
    pendingTweens.reserve(64);
}

void KTween::to(engine::Node* node, float duration, KTweenProps prop, float fromValue, float toValue, KEasing easing,
                KTweenCallback onComplete, KTweenCallback onUpdate, float delay) {
    if (!node) return;
    KTweenData t;
    t.node = node;
    t.duration = duration;
    t.delay = delay;
    t.prop = prop;
    t.fromValue = fromValue;
    t.toValue = toValue;
    t.easing = easing;
    t.hasComplete = static_cast<bool>(onComplete);
    t.hasUpdate = static_cast<bool>(onUpdate);
    t.onComplete = std::move(onComplete);
    t.onUpdate = std::move(onUpdate);
    t.elapsed = 0.f;
    // Earlier tweens of the same property are left running; the one later in the list writes last
    // and wins.
    apply(node, prop, fromValue);
    pendingTweens.push_back(std::move(t));
}

void KTween::removeTween(engine::Node* node) {
    auto match = [node](const KTweenData& t) { return t.node == node; };
    pendingTweens.erase(std::remove_if(pendingTweens.begin(), pendingTweens.end(), match), pendingTweens.end());
    if (updating_) {
        // The pass in progress holds positions in the list: mark, and let the update drop them.
        for (auto& t : activeTweens)
            if (t.node == node) t.removed = true;
    } else {
        activeTweens.erase(std::remove_if(activeTweens.begin(), activeTweens.end(), match), activeTweens.end());
    }
}

void KTween::removeAllTweens() {
    pendingTweens.clear();
    if (updating_) {
        for (auto& t : activeTweens) t.removed = true;
    } else {
        activeTweens.clear();
    }
}

size_t KTween::size() const {
    size_t n = pendingTweens.size();
    for (const auto& t : activeTweens)
        if (!t.removed) ++n;
    return n;
}

float KTween::valueOf(const KTweenData& t) {
    const float d = t.toValue - t.fromValue;
    if (t.duration == 0.f) {
        // Curves divide by the duration, so a tween of no length jumps to its end value; the linear curve
        // keeps its long-standing 1.0 instead.
        if (t.easing == LINEAR) return 1.0f;
        // An easing outside the enum gives 0, here and at the end of the function.
        if (t.easing > LINEAR && t.easing <= EASE_OUT_BOUNCE) return t.toValue;
        return 0.f;
    }
    const float p = t.elapsed / t.duration;
    switch (t.easing) {
        case LINEAR:
            return t.fromValue + d * t.elapsed / t.duration;
        case EASE_OUT_CUBIC: {
            // Halfway, p is 0.5 and u is -0.5, so the factor is already 0.875.
            const float u = p - 1.f;
            return t.fromValue + d * (u * u * u + 1.f);
        }
        case EASE_IN_CUBIC:
            // Halfway, the factor is only 0.125.
            return t.fromValue + d * p * p * p;
        case EASE_IN_OUT_CUBIC:
            return GameUtils::easeInOutCubic(t.elapsed, t.fromValue, t.toValue, t.duration);
        case EASE_OUT_BOUNCE:
            return GameUtils::easeOutBouce(t.elapsed, t.fromValue, t.toValue, t.duration);
    }
    return 0.f;
}

void KTween::apply(engine::Node* node, KTweenProps prop, float value) {
    switch (prop) {
        case POS_X:
            node->setPositionX(value);
            break;
        case POS_Y:
            node->setPositionY(value);
            break;
        case SCALE_X:
            node->setScaleX(value);
            break;
        case SCALE_Y:
            node->setScaleY(value);
            break;
        case SCALE:
            node->setScale(value);
            break;
        case OPACITY: {
            // Truncated to an integer, negatives (and NaN) to 0, then its low 8 bits.
            const double v = std::trunc(static_cast<double>(value) * 255.0);
            // A value of 0.5 gives 127; 1.2 gives 306, which wraps to 50.
            const double low = v > 0.0 ? std::fmod(v, 256.0) : 0.0;
            node->setOpacity(static_cast<uint8_t>(low));
            break;
        }
    }
}

void KTween::update(float dt) {
    for (auto& t : pendingTweens) activeTweens.push_back(std::move(t));
    pendingTweens.clear();

    updating_ = true;
    // Indexing, not iterators: callbacks may queue new tweens (into the pending list) or mark these removed.
    const size_t count = activeTweens.size();
    for (size_t i = 0; i < count; ++i) {
        // This reference stays valid through the callbacks, since to() and the remove methods do
        // not add to or erase from the active list during the pass.
        KTweenData& t = activeTweens[i];
        if (t.removed) continue;
        if (t.delay > 0.f) {
            // Time left over is not carried on: with a delay of 0.03 and a dt of 0.02, the third
            // update is the first to advance elapsed.
            t.delay -= dt;
            continue;
        }
        t.elapsed += dt;
        // Set to exactly the duration, so that the equality tests below recognise the end.
        if (t.elapsed > t.duration) t.elapsed = t.duration;
        apply(t.node, t.prop, valueOf(t));
        if (t.hasUpdate) t.onUpdate(t.node);
        // onUpdate may have removed this tween, and a removed tween must not call onComplete.
        if (t.removed) continue;
        if (t.elapsed == t.duration && t.hasComplete) t.onComplete(t.node);
    }
    updating_ = false;

    activeTweens.erase(std::remove_if(activeTweens.begin(), activeTweens.end(),
                                      [](const KTweenData& t) { return t.removed || t.elapsed == t.duration; }),
                       activeTweens.end());
}

}  // namespace kavro
