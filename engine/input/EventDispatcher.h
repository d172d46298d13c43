#pragma once

#include <functional>
#include <unordered_map>
#include <vector>

#include "engine/core/Math.h"
#include "engine/input/EventListenerTouch.h"
#include "engine/input/Touch.h"

namespace engine {

class Node;
class Scene;

// Routes touches to listeners in scene-graph order: the node drawn on top is
// asked first. Only nodes in the running scene receive touches.
class EventDispatcher {
public:
    static EventDispatcher& getInstance();

    void addEventListenerWithSceneGraphPriority(EventListenerTouchOneByOne* listener, Node* target);
    void removeEventListener(EventListenerTouchOneByOne* listener);
    void removeEventListenersForTarget(Node* target);
    void removeAllEventListeners();
    void setTargetPaused(Node* target, bool paused);
    size_t listenerCount() const { return listeners_.size(); }

    // Off during scene transitions.
    void setEnabled(bool on) { enabled_ = on; }
    bool isEnabled() const { return enabled_; }

    // Sees every touch that comes in, before it is dispatched; returning false drops it. A recorder keeps what
    // it sees, a player shuts the live finger out while it feeds its own. One filter at a time; empty for none.
    using TouchFilter = std::function<bool(TouchPhase phase, int id, const Vec2& location)>;
    void setTouchFilter(TouchFilter filter) { filter_ = std::move(filter); }

    // Touch input, locations in design units.
    void touchBegan(int id, const Vec2& location);
    void touchMoved(int id, const Vec2& location);
    void touchEnded(int id, const Vec2& location);
    void touchCancelled(int id, const Vec2& location);
    // Cancels every touch in flight (used when the app goes to the background).
    void cancelAllTouches();

    const Touch* findTouch(int id) const;

private:
    EventDispatcher() = default;
    struct Ranked {
        uint32_t order;
        uint32_t index;
        EventListenerTouchOneByOne* listener;
    };
    void sortListeners();
    void assignDrawOrder(Node* node, uint32_t& counter);
    // 0 when the node is not in the running scene.
    uint32_t drawOrderOf(const Node* node) const;
    void orderByDrawOrder(std::vector<EventListenerTouchOneByOne*>& listeners);
    void dispatchFollowUp(Touch& touch, TouchPhase phase);
    bool admits(TouchPhase phase, int id, const Vec2& location) const {
        return !filter_ || filter_(phase, id, location);
    }
    void cancelTouch(int id, const Vec2& location);

    std::vector<EventListenerTouchOneByOne*> listeners_;  // each retained once
    std::unordered_map<int, Touch> touches_;
    // Reused on every touch event.
    std::vector<const Node*> targets_;                         // nodes with listeners, sorted
    std::vector<std::pair<const Node*, uint32_t>> drawOrder_;  // sorted by node
    std::vector<Ranked> ranked_;
    std::vector<EventListenerTouchOneByOne*> dispatchBuffer_;
    // What the draw orders were worked out from; while all three hold, they are kept.
    uint64_t sortedGeneration_ = 0;
    const Scene* sortedScene_ = nullptr;
    bool listenersChanged_ = true;
    bool enabled_ = true;
    TouchFilter filter_;
};

}  // namespace engine
