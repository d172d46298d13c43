#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace engine {
class Node;
}

namespace kavro {

// The node property a tween drives.
enum KTweenProps : int32_t {
    POS_X = 0,
    POS_Y = 1,
    SCALE_X = 2,
    SCALE_Y = 3,
    SCALE = 4,
    OPACITY = 5,  // 0..1, shown as value x 255
};

enum KEasing : int32_t {
    LINEAR = 0,
    EASE_OUT_CUBIC = 1,
    EASE_IN_CUBIC = 2,
    EASE_IN_OUT_CUBIC = 3,
    EASE_OUT_BOUNCE = 4,
};

using KTweenCallback = std::function<void(engine::Node*)>;

struct KTweenData {
    engine::Node* node = nullptr;  // not owned
    float duration = 0.f;
    float delay = 0.f;
    KTweenProps prop = POS_X;
    float fromValue = 0.f;
    float toValue = 0.f;
    KEasing easing = LINEAR;
    KTweenCallback onUpdate;
    KTweenCallback onComplete;
    bool hasComplete = false;
    bool hasUpdate = false;
    float elapsed = 0.f;
    // Removed while an update was running; dropped at its end.
    bool removed = false;
};

// Drives one float property of a node per tween. The engine keeps plain pointers: a node's tweens must be
// removed before the node dies (leaving a scene removes them all).
class KTween {
public:
    static KTween _instance;
    static KTween* getInstance() { return &_instance; }

    KTween();

    // Applies fromValue at once (also with a delay); the tween starts in the next update. A null node is
    // ignored. Callbacks may be empty (nullptr) for none.
    void to(engine::Node* node, float duration, KTweenProps prop, float fromValue, float toValue, KEasing easing,
            KTweenCallback onComplete = nullptr, KTweenCallback onUpdate = nullptr, float delay = 0.f);
    // Drop tweens, running or pending, without calling anything.
    void removeTween(engine::Node* node);
    void removeAllTweens();
    void update(float dt);

    // The value a tween shows at its current elapsed time.
    static float valueOf(const KTweenData& t);
    static void apply(engine::Node* node, KTweenProps prop, float value);

    const std::vector<KTweenData>& getActiveTweens() const { return activeTweens; }
    const std::vector<KTweenData>& getPendingTweens() const { return pendingTweens; }
    size_t size() const;

private:
    std::vector<KTweenData> activeTweens;
    std::vector<KTweenData> pendingTweens;
    bool updating_ = false;
};

}  // namespace kavro
