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
    if (!listener || !target || listener->registered_) return;
    listener->retain();
    listener->target_ = target;
    listener->registered_ = true;
    listener->paused_ = target->isPaused();
    listeners_.push_back(listener);
}

void EventDispatcher::removeEventListener(EventListenerTouchOneByOne* listener) {
    auto it = std::find(listeners_.begin(), listeners_.end(), listener);
    if (it == listeners_.end()) return;
    listeners_.erase(it);
    listener->registered_ = false;
    listener->target_ = nullptr;
    listener->claimed_.clear();
    listener->release();
}

void EventDispatcher::removeEventListenersForTarget(Node* target) {
    for (size_t i = listeners_.size(); i-- > 0;) {
        EventListenerTouchOneByOne* l = listeners_[i];
        if (l->target_ != target) continue;
        listeners_.erase(listeners_.begin() + static_cast<std::ptrdiff_t>(i));
        l->registered_ = false;
        l->target_ = nullptr;
        l->claimed_.clear();
        l->release();
    }
}

void EventDispatcher::removeAllEventListeners() {
    std::vector<EventListenerTouchOneByOne*> all;
    all.swap(listeners_);
    for (auto* l : all) {
        l->registered_ = false;
        l->target_ = nullptr;
        l->claimed_.clear();
        l->release();
    }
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

namespace {
void assignDrawOrder(Node* node, uint32_t& counter, std::unordered_map<const Node*, uint32_t>& order) {
    node->sortAllChildren();
    const auto& children = node->getChildren();
    size_t i = 0;
    for (; i < children.size() && children[i]->getLocalZOrder() < 0; ++i) assignDrawOrder(children[i], counter, order);
    order[node] = counter++;
    for (; i < children.size(); ++i) assignDrawOrder(children[i], counter, order);
}
}  // namespace

void EventDispatcher::sortListeners() {
    drawOrder_.clear();
    Scene* scene = Director::getInstance()->getRunningScene();
    if (scene && scene->isTransition()) scene = nullptr;
    uint32_t counter = 1;
    if (scene) assignDrawOrder(scene, counter, drawOrder_);
    scratch_.clear();
    for (auto* l : listeners_) {
        if (!l->enabled_ || l->paused_ || !l->target_) continue;
        if (drawOrder_.find(l->target_) == drawOrder_.end()) continue;
        scratch_.push_back(l);
    }
    // Top-most first; among listeners of one node, the one added last first.
    std::stable_sort(scratch_.begin(), scratch_.end(),
                     [this](const EventListenerTouchOneByOne* a, const EventListenerTouchOneByOne* b) {
                         return drawOrder_[a->target_] > drawOrder_[b->target_];
                     });
}

void EventDispatcher::touchBegan(int id, const Vec2& location) {
    if (!enabled_) return;
    if (touches_.count(id)) touchCancelled(id, location);
    Touch& touch = touches_[id];
    touch = Touch(id, location);
    sortListeners();
    std::vector<EventListenerTouchOneByOne*> order(scratch_);
    for (auto* l : order) l->retain();
    for (auto* l : order) {
        if (!l->registered_ || !l->onTouchBegan) continue;
        Event ev(TouchPhase::BEGAN);
        bool taken = l->onTouchBegan(&touch, &ev);
        if (taken && l->registered_) {
            l->claimed_.push_back(id);
            if (l->swallow_ || ev.isStopped()) break;
        }
        if (ev.isStopped()) break;
    }
    for (auto* l : order) l->release();
}

void EventDispatcher::dispatchFollowUp(Touch& touch, TouchPhase phase) {
    sortListeners();
    std::vector<EventListenerTouchOneByOne*> order;
    for (auto* l : listeners_)
        if (l->claims(touch.getId())) order.push_back(l);
    // Claimed listeners keep scene-graph order; ones no longer in the scene still hear the end.
    std::stable_sort(order.begin(), order.end(), [this](auto* a, auto* b) {
        auto ia = drawOrder_.find(a->target_), ib = drawOrder_.find(b->target_);
        uint32_t oa = ia == drawOrder_.end() ? 0 : ia->second, ob = ib == drawOrder_.end() ? 0 : ib->second;
        return oa > ob;
    });
    for (auto* l : order) l->retain();
    for (auto* l : order) {
        if (!l->registered_) continue;
        Event ev(phase);
        bool ending = phase == TouchPhase::ENDED || phase == TouchPhase::CANCELLED;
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
}

void EventDispatcher::touchMoved(int id, const Vec2& location) {
    auto it = touches_.find(id);
    if (it == touches_.end()) return;
    it->second.moveTo(location);
    dispatchFollowUp(it->second, TouchPhase::MOVED);
}

void EventDispatcher::touchEnded(int id, const Vec2& location) {
    auto it = touches_.find(id);
    if (it == touches_.end()) return;
    it->second.moveTo(location);
    Touch touch = it->second;
    touches_.erase(it);
    dispatchFollowUp(touch, TouchPhase::ENDED);
}

void EventDispatcher::touchCancelled(int id, const Vec2& location) {
    auto it = touches_.find(id);
    if (it == touches_.end()) return;
    it->second.moveTo(location);
    Touch touch = it->second;
    touches_.erase(it);
    dispatchFollowUp(touch, TouchPhase::CANCELLED);
}

void EventDispatcher::cancelAllTouches() {
    std::vector<std::pair<int, Vec2>> ids;
    for (auto& [id, t] : touches_) ids.emplace_back(id, t.getLocation());
    for (auto& [id, loc] : ids) touchCancelled(id, loc);
}

}  // namespace engine
