/*
 * Delivers touches to the listeners of scene nodes, top-most node first. A began touch is offered
 * to the enabled, unpaused listeners in the running scene, and those that accept record its id as
 * a claim; moves and endings then go only to claimants. Both paths first bring the cached draw
 * orders up to date, then work on a retained copy of the listener list, so callbacks may add or
 * remove listeners while a touch is being delivered.
 */
#include "engine/input/EventDispatcher.h"

#include <algorithm>

#include "engine/core/Director.h"
#include "engine/core/Node.h"
#include "engine/core/Scene.h"

namespace engine {

EventListenerTouchOneByOne* EventListenerTouchOneByOne::create() {
    auto* l = new EventListenerTouchOneByOne();
    l->autorelease();
    return l;
}

bool EventListenerTouchOneByOne::claims(int touchId) const {
    return std::find(claimed_.begin(), claimed_.end(), touchId) != claimed_.end();
}

EventDispatcher& EventDispatcher::getInstance() {
    // Never destroyed: nodes released during static destruction still call in.
    static EventDispatcher* instance = new EventDispatcher();
    return *instance;
}

void EventDispatcher::addEventListenerWithSceneGraphPriority(EventListenerTouchOneByOne* listener, Node* target) {
    // A listener serves one target at a time; adding it again while registered changes nothing,
    // not even the target.
    if (!listener || !target || listener->registered_) return;
    listener->retain();
    listener->target_ = target;
    listener->registered_ = true;
    // Takes over the node's present state; from here on the flag changes only through
    // setTargetPaused().
    listener->paused_ = target->isPaused();
    listeners_.push_back(listener);
    listenersChanged_ = true;
}

void EventDispatcher::removeEventListener(EventListenerTouchOneByOne* listener) {
    auto it = std::find(listeners_.begin(), listeners_.end(), listener);
    if (it == listeners_.end()) return;
    listeners_.erase(it);
    listenersChanged_ = true;
    listener->registered_ = false;
    listener->target_ = nullptr;
    listener->claimed_.clear();
    // Comes last because it may drop the final reference and destroy the listener.
    listener->release();
}

void EventDispatcher::removeEventListenersForTarget(Node* target) {
    // Walks from the back so that erasing an entry does not shift the ones still to be looked at.
    for (size_t i = listeners_.size(); i-- > 0;) {
        EventListenerTouchOneByOne* l = listeners_[i];
        if (l->target_ != target) continue;
        listeners_.erase(listeners_.begin() + static_cast<std::ptrdiff_t>(i));
        listenersChanged_ = true;
        l->registered_ = false;
        l->target_ = nullptr;
        l->claimed_.clear();
        l->release();
    }
}

void EventDispatcher::removeAllEventListeners() {
    std::vector<EventListenerTouchOneByOne*> all;
    // The list is emptied before the first release, so a call back into the dispatcher from a
    // listener's destruction finds no half-cleared entries.
    all.swap(listeners_);
    listenersChanged_ = true;
    for (auto* l : all) {
        l->registered_ = false;
        l->target_ = nullptr;
        l->claimed_.clear();
        l->release();
    }
    // Touches in flight are forgotten without a cancelled event, as no listener is left to hear
    // one.
    touches_.clear();
}

void EventDispatcher::setTargetPaused(Node* target, bool paused) {
    for (auto* l : listeners_)
        if (l->target_ == target) l->paused_ = paused;
}

const Touch* EventDispatcher::findTouch(int id) const {
    auto it = touches_.find(id);
    return it == touches_.end() ? nullptr : &it->second;
}

// Numbers the subtree in drawing order: children with negative z first, then the node, then its
// other children. A parent with children at z -1 and 0 gives the first child 1, itself 2 and the
// second child 3. Sorting the children first is what lets one index split them at zero.
void EventDispatcher::assignDrawOrder(Node* node, uint32_t& counter) {
    node->sortAllChildren();
    const auto& children = node->getChildren();
    size_t i = 0;
    for (; i < children.size() && children[i]->getLocalZOrder() < 0; ++i) assignDrawOrder(children[i], counter);
    const uint32_t order = counter++;
    // Each visited node uses up a number, but only nodes with listeners are stored. The search
    // relies on targets_ being sorted already.
    if (std::binary_search(targets_.begin(), targets_.end(), node)) drawOrder_.emplace_back(node, order);
    for (; i < children.size(); ++i) assignDrawOrder(children[i], counter);
}

uint32_t EventDispatcher::drawOrderOf(const Node* node) const {
    auto it = std::lower_bound(drawOrder_.begin(), drawOrder_.end(), node,
                               [](const std::pair<const Node*, uint32_t>& e, const Node* n) { return e.first < n; });
    return it != drawOrder_.end() && it->first == node ? it->second : 0;
}

void EventDispatcher::sortListeners() {
    // Runs on every touch event, drags included, so it works the orders out again only when the scene graph,
    // the running scene or the listeners changed; with reused buffers, and draw orders kept just for the
    // nodes that have listeners.
    Scene* scene = Director::getInstance()->getRunningScene();
    // During a transition no node gets a draw order, so new touches reach no listener.
    if (scene && scene->isTransition()) scene = nullptr;
    const uint64_t generation = Node::graphGeneration();
    if (!listenersChanged_ && generation == sortedGeneration_ && scene == sortedScene_) return;
    listenersChanged_ = false;
    sortedGeneration_ = generation;
    sortedScene_ = scene;
    targets_.clear();
    for (auto* l : listeners_)
        if (l->target_) targets_.push_back(l->target_);
    std::sort(targets_.begin(), targets_.end());
    targets_.erase(std::unique(targets_.begin(), targets_.end()), targets_.end());
    drawOrder_.clear();
    // Starts at 1 because drawOrderOf() returns 0 for a node outside the scene.
    uint32_t counter = 1;
    if (scene) assignDrawOrder(scene, counter);
    // Pairs compare by node pointer first, which is the order the binary search in drawOrderOf()
    // needs.
    std::sort(drawOrder_.begin(), drawOrder_.end());
}

void EventDispatcher::orderByDrawOrder(std::vector<EventListenerTouchOneByOne*>& out) {
    // Top-most first; listeners of one node in the order they were added (ties keep listeners_ order).
    ranked_.clear();
    // The index breaks ties, since std::sort alone does not keep equal elements in order.
    // Listeners of nodes outside the scene rank 0 and so come last.
    for (uint32_t i = 0; i < out.size(); ++i) ranked_.push_back({drawOrderOf(out[i]->target_), i, out[i]});
    std::sort(ranked_.begin(), ranked_.end(), [](const Ranked& a, const Ranked& b) {
        return a.order != b.order ? a.order > b.order : a.index < b.index;
    });
    for (size_t i = 0; i < ranked_.size(); ++i) out[i] = ranked_[i].listener;
}

void EventDispatcher::touchBegan(int id, const Vec2& location) {
    // The filter is asked before enabled_ is looked at, so it sees began touches even while the
    // dispatcher is off.
    if (!admits(TouchPhase::BEGAN, id, location) || !enabled_) return;
    // An id that begins again while still in flight has its old touch cancelled first, so its
    // claimants hear an end before the new touch starts.
    if (touches_.count(id)) cancelTouch(id, location);
    Touch& touch = touches_[id];
    touch = Touch(id, location);
    sortListeners();
    // A callback may dispatch again; it then gets a fresh buffer instead of this one.
    std::vector<EventListenerTouchOneByOne*> order;
    order.swap(dispatchBuffer_);
    order.clear();
    for (auto* l : listeners_)
        if (l->enabled_ && !l->paused_ && l->target_ && drawOrderOf(l->target_) != 0) order.push_back(l);
    orderByDrawOrder(order);
    // A callback may remove listeners further down this list. The extra reference keeps those
    // pointers valid, and registered_ tells the loop to skip them.
    for (auto* l : order) l->retain();
    for (auto* l : order) {
        if (!l->registered_ || !l->onTouchBegan) continue;
        Event ev(TouchPhase::BEGAN);
        bool taken = l->onTouchBegan(&touch, &ev);
        // Removal clears the claims, so a listener that removed itself in its callback must not be
        // given a new one. Its swallow flag does not count then either; only stopPropagation()
        // still ends the loop.
        if (taken && l->registered_) {
            l->claimed_.push_back(id);
            if (l->swallow_ || ev.isStopped()) break;
        }
        if (ev.isStopped()) break;
    }
    for (auto* l : order) l->release();
    order.clear();
    dispatchBuffer_.swap(order);
}

// Sends a move or an ending to the claimants. Neither the listener's enabled_ nor the dispatcher's
// is checked, so switching either off stops new touches but not those already claimed. A paused
// listener stays in the list but its callbacks are not called.
void EventDispatcher::dispatchFollowUp(Touch& touch, TouchPhase phase) {
    sortListeners();
    std::vector<EventListenerTouchOneByOne*> order;
    order.swap(dispatchBuffer_);
    order.clear();
    for (auto* l : listeners_)
        if (l->claims(touch.getId())) order.push_back(l);
    // Claimed listeners keep scene-graph order; ones no longer in the scene still hear the end.
    orderByDrawOrder(order);
    for (auto* l : order) l->retain();
    for (auto* l : order) {
        if (!l->registered_) continue;
        Event ev(phase);
        bool ending = phase == TouchPhase::ENDED || phase == TouchPhase::CANCELLED;
        // The claim goes before the pause check and the callback: a paused listener gives it up as
        // well, and claims() is already false inside the callback.
        if (ending)
            l->claimed_.erase(std::remove(l->claimed_.begin(), l->claimed_.end(), touch.getId()), l->claimed_.end());
        if (!l->paused_) {
            switch (phase) {
                case TouchPhase::MOVED:
                    if (l->onTouchMoved) l->onTouchMoved(&touch, &ev);
                    break;
                case TouchPhase::ENDED:
                    if (l->onTouchEnded) l->onTouchEnded(&touch, &ev);
                    break;
                case TouchPhase::CANCELLED:
                    if (l->onTouchCancelled) l->onTouchCancelled(&touch, &ev);
                    break;
                case TouchPhase::BEGAN:
                    break;
            }
        }
        if (ev.isStopped() || l->swallow_) break;
    }
    for (auto* l : order) l->release();
    order.clear();
    dispatchBuffer_.swap(order);
}

void EventDispatcher::touchMoved(int id, const Vec2& location) {
    if (!admits(TouchPhase::MOVED, id, location)) return;
    auto it = touches_.find(id);
    if (it == touches_.end()) return;
    it->second.moveTo(location);
    dispatchFollowUp(it->second, TouchPhase::MOVED);
}

void EventDispatcher::touchEnded(int id, const Vec2& location) {
    if (!admits(TouchPhase::ENDED, id, location)) return;
    auto it = touches_.find(id);
    if (it == touches_.end()) return;
    it->second.moveTo(location);
    // The touch is copied out and erased before dispatch, so callbacks no longer find it through
    // findTouch() and may begin a new one with the same id.
    Touch touch = it->second;
    touches_.erase(it);
    dispatchFollowUp(touch, TouchPhase::ENDED);
}

void EventDispatcher::touchCancelled(int id, const Vec2& location) {
    if (admits(TouchPhase::CANCELLED, id, location)) cancelTouch(id, location);
}

void EventDispatcher::cancelTouch(int id, const Vec2& location) {
    auto it = touches_.find(id);
    if (it == touches_.end()) return;
    it->second.moveTo(location);
    Touch touch = it->second;
    touches_.erase(it);
    dispatchFollowUp(touch, TouchPhase::CANCELLED);
}

void EventDispatcher::cancelAllTouches() {
    // Works from a copy because each cancel erases from touches_. The cancels go through
    // touchCancelled(), so the filter is asked about them too.
    std::vector<std::pair<int, Vec2>> ids;
    for (auto& [id, t] : touches_) ids.emplace_back(id, t.getLocation());
    // In id order, not the hash table's: what a listener does on a cancel may depend on which comes first.
    std::sort(ids.begin(), ids.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& [id, loc] : ids) touchCancelled(id, loc);
}

}  // namespace engine
