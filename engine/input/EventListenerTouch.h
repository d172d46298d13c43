#pragma once

#include <functional>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/input/Touch.h"

namespace engine {

class Node;

// Takes touches one at a time: a touch whose began callback returns true is
// claimed, and its moved/ended/cancelled go to this listener. With swallowing,
// a claimed touch reaches no listener below.
class EventListenerTouchOneByOne : public Ref {
public:
    static EventListenerTouchOneByOne* create();

    std::function<bool(Touch*, Event*)> onTouchBegan;
    std::function<void(Touch*, Event*)> onTouchMoved;
    std::function<void(Touch*, Event*)> onTouchEnded;
    std::function<void(Touch*, Event*)> onTouchCancelled;

    void setSwallowTouches(bool on) { swallow_ = on; }
    bool isSwallowTouches() const { return swallow_; }
    void setEnabled(bool on) { enabled_ = on; }
    bool isEnabled() const { return enabled_; }

    Node* getTarget() const { return target_; }
    bool isRegistered() const { return registered_; }
    bool claims(int touchId) const;

private:
    friend class EventDispatcher;
    EventListenerTouchOneByOne() = default;

    Node* target_ = nullptr;  // not retained: the node removes its listeners when it goes
    bool swallow_ = false;
    bool enabled_ = true;
    bool registered_ = false;
    bool paused_ = false;
    std::vector<int> claimed_;
};

}  // namespace engine
