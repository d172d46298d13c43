/*
 * Keeps the scene tree: a node holds a reference to each child, places it relative to itself and
 * passes opacity, colour and life-cycle events down. The transform setters mark the cached matrix
 * dirty, and getNodeToParentTransform() rebuilds it when next asked. Children come and go through
 * insertChild() and detachChild(), which keep references, parent link and running state in step.
 * visit() sorts the children if needed and draws them around the node itself. Callbacks are kept
 * by the Scheduler under the node as target, and are registered paused while the node is not
 * running.
 */
#include "engine/core/Node.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "engine/core/Director.h"
#include "engine/core/Scheduler.h"
#include "engine/input/EventDispatcher.h"

namespace engine {

namespace {
// Counts insertions over the whole scene; among siblings with equal z it breaks the tie.
uint32_t g_globalOrderOfArrival = 1;
uint64_t g_graphGeneration = 0;
}  // namespace

Node* Node::create() {
    Node* n = new Node();
    n->init();
    n->autorelease();
    return n;
}

Node::Node() = default;

Node::~Node() {
    // A node destroyed without cleanup() must not leave dangling scheduler entries.
    if (Director* d = Director::peekInstance()) d->getScheduler()->unscheduleAllForTarget(this);
    EventDispatcher::getInstance().removeEventListenersForTarget(this);
    // A child retained elsewhere outlives this node, so its parent_ is cleared to leave no pointer
    // to a dead parent. That must precede release(), which may destroy the child.
    for (Node* child : children_) {
        child->parent_ = nullptr;
        child->release();
    }
}

bool Node::init() {
    return true;
}

Scheduler* Node::scheduler() const {
    return Director::getInstance()->getScheduler();
}

// --- transform ----------------------------------------------------------------

void Node::setPosition(const Vec2& p) {
    position_ = p;
    transformDirty_ = true;
    onTransformChanged();
}

void Node::setRotation(float degrees) {
    rotation_ = degrees;
    transformDirty_ = true;
    onTransformChanged();
}

void Node::setScale(float s) {
    scaleX_ = scaleY_ = s;
    transformDirty_ = true;
    onTransformChanged();
}

void Node::setScale(float sx, float sy) {
    scaleX_ = sx;
    scaleY_ = sy;
    transformDirty_ = true;
    onTransformChanged();
}

void Node::setScaleX(float sx) {
    scaleX_ = sx;
    transformDirty_ = true;
    onTransformChanged();
}

void Node::setScaleY(float sy) {
    scaleY_ = sy;
    transformDirty_ = true;
    onTransformChanged();
}

void Node::setAnchorPoint(const Vec2& anchor) {
    anchor_ = anchor;
    transformDirty_ = true;
    onTransformChanged();
}

void Node::setContentSize(const Size& size) {
    contentSize_ = size;
    transformDirty_ = true;
    onTransformChanged();
}

const AffineTransform& Node::getNodeToParentTransform() const {
    if (transformDirty_) {
        // T(position) * R(clockwise) * S * T(-anchor in points)
        float c = 1.f, s = 0.f;
        if (rotation_ != 0.f) {
            float rad = degreesToRadians(rotation_);
            c = std::cos(rad);
            s = std::sin(rad);
        }
        AffineTransform t;
        t.a = c * scaleX_;
        // The minus sign makes positive angles clockwise with y up: at 90 degrees c = 0 and s = 1,
        // so with unit scale the point (1, 0) turns to (0, -1).
        t.b = -s * scaleX_;
        t.c = s * scaleY_;
        t.d = c * scaleY_;
        Vec2 ap = getAnchorPointInPoints();
        // Chosen so that the anchor lands on position_. With position (100, 50), size 40 by 20,
        // anchor (0.5, 0.5) and no rotation or scaling, ap is (20, 10) and the node's origin goes
        // to (80, 40).
        t.tx = position_.x - (t.a * ap.x + t.c * ap.y);
        t.ty = position_.y - (t.b * ap.x + t.d * ap.y);
        transform_ = t;
        transformDirty_ = false;
    }
    return transform_;
}

AffineTransform Node::getParentToNodeTransform() const {
    return getNodeToParentTransform().inverse();
}

AffineTransform Node::getNodeToWorldTransform() const {
    AffineTransform t = getNodeToParentTransform();
    // Each ancestor is multiplied on the left, so the node's own transform applies first and the
    // root's last. The chain is walked on every call; only the single steps are cached.
    for (const Node* p = parent_; p; p = p->parent_) t = p->getNodeToParentTransform() * t;
    return t;
}

AffineTransform Node::getWorldToNodeTransform() const {
    return getNodeToWorldTransform().inverse();
}

Vec2 Node::convertToNodeSpace(const Vec2& worldPoint) const {
    return getWorldToNodeTransform().apply(worldPoint);
}

Vec2 Node::convertToWorldSpace(const Vec2& nodePoint) const {
    return getNodeToWorldTransform().apply(nodePoint);
}

Vec2 Node::convertToNodeSpaceAR(const Vec2& worldPoint) const {
    return convertToNodeSpace(worldPoint) - getAnchorPointInPoints();
}

Vec2 Node::convertToWorldSpaceAR(const Vec2& nodePoint) const {
    // The anchor offset is in the node's own units, so it is added before the conversion; added
    // afterwards it would miss the rotation and scale.
    return convertToWorldSpace(nodePoint + getAnchorPointInPoints());
}

Rect Node::getBoundingBox() const {
    return transformedBounds(getNodeToParentTransform(), contentSize_);
}

// --- appearance ---------------------------------------------------------------

void Node::setOpacity(uint8_t opacity) {
    opacity_ = opacity;
    // 255 is the neutral factor, used when there is no parent or the parent does not cascade.
    uint8_t parentOpacity = 255;
    if (parent_ && parent_->cascadeOpacity_) parentOpacity = parent_->displayedOpacity_;
    updateDisplayedOpacity(parentOpacity);
}

void Node::updateDisplayedOpacity(uint8_t parentOpacity) {
    // The product is computed as int and the division rounds down: 128 under a parent factor of
    // 128 gives 16384 / 255 = 64.
    displayedOpacity_ = static_cast<uint8_t>(opacity_ * parentOpacity / 255);
    onDisplayedColorChanged();
    if (cascadeOpacity_)
        for (Node* child : children_) child->updateDisplayedOpacity(displayedOpacity_);
}

void Node::setCascadeOpacityEnabled(bool on) {
    cascadeOpacity_ = on;
    // Switching off recomputes the children against the neutral 255; otherwise they would keep
    // this node's dimming.
    for (Node* child : children_) child->updateDisplayedOpacity(on ? displayedOpacity_ : 255);
}

void Node::setColor(const Color3B& color) {
    color_ = color;
    Color3B parentColor = Color3B::WHITE;
    if (parent_ && parent_->cascadeColor_) parentColor = parent_->displayedColor_;
    updateDisplayedColor(parentColor);
}

void Node::updateDisplayedColor(const Color3B& parentColor) {
    displayedColor_ = Color3B(static_cast<uint8_t>(color_.r * parentColor.r / 255),
                              static_cast<uint8_t>(color_.g * parentColor.g / 255),
                              static_cast<uint8_t>(color_.b * parentColor.b / 255));
    onDisplayedColorChanged();
    if (cascadeColor_)
        for (Node* child : children_) child->updateDisplayedColor(displayedColor_);
}

void Node::setCascadeColorEnabled(bool on) {
    cascadeColor_ = on;
    for (Node* child : children_) child->updateDisplayedColor(on ? displayedColor_ : Color3B::WHITE);
}

// --- hierarchy ----------------------------------------------------------------

void Node::addChild(Node* child) {
    addChild(child, child ? child->localZOrder_ : 0);
}

void Node::addChild(Node* child, int localZOrder) {
    if (!child) throw std::invalid_argument("Node::addChild: null child");
    if (child->parent_) throw std::logic_error("Node::addChild: child already has a parent");
    if (child == this) throw std::logic_error("Node::addChild: a node cannot be its own child");
    insertChild(child, localZOrder);
}

void Node::addChild(Node* child, int localZOrder, const std::string& name) {
    addChild(child, localZOrder);
    child->name_ = name;
}

void Node::addChild(Node* child, int localZOrder, int tag) {
    addChild(child, localZOrder);
    child->tag_ = tag;
}

void Node::insertChild(Node* child, int z) {
    // The child is retained, linked and given its displayed colour first, so its onEnter() finds
    // all of that in place. If this node is not running, the enter calls are left to its own
    // onEnter().
    child->retain();
    child->parent_ = this;
    child->localZOrder_ = z;
    child->orderOfArrival_ = g_globalOrderOfArrival++;
    children_.push_back(child);
    childrenDirty_ = true;
    ++g_graphGeneration;
    child->updateDisplayedOpacity(cascadeOpacity_ ? displayedOpacity_ : 255);
    child->updateDisplayedColor(cascadeColor_ ? displayedColor_ : Color3B::WHITE);
    if (running_) {
        child->onEnter();
        child->onEnterTransitionDidFinish();
    }
}

// The child hears of its exit while still linked to its parent, and release() comes last because
// it may destroy the child. Without doCleanup its callbacks stay registered, paused by onExit() if
// it was running, so the node can be added again and carry on.
void Node::detachChild(Node* child, size_t index, bool doCleanup) {
    if (running_) {
        child->onExitTransitionDidStart();
        child->onExit();
    }
    if (doCleanup) child->cleanup();
    child->parent_ = nullptr;
    children_.erase(children_.begin() + static_cast<std::ptrdiff_t>(index));
    ++g_graphGeneration;
    child->release();
}

void Node::removeChild(Node* child, bool cleanup) {
    if (!child) return;
    auto it = std::find(children_.begin(), children_.end(), child);
    if (it == children_.end()) return;
    detachChild(child, static_cast<size_t>(it - children_.begin()), cleanup);
}

void Node::removeAllChildren(bool cleanup) {
    while (!children_.empty()) detachChild(children_.back(), children_.size() - 1, cleanup);
}

void Node::removeFromParentAndCleanup(bool cleanup) {
    if (parent_) parent_->removeChild(this, cleanup);
}

Node* Node::getChildByName(const std::string& name) const {
    for (Node* child : children_)
        if (child->name_ == name) return child;
    return nullptr;
}

Node* Node::getChildByTag(int tag) const {
    for (Node* child : children_)
        if (child->tag_ == tag) return child;
    return nullptr;
}

Node* Node::findByName(const std::string& name) {
    if (name_ == name) return this;
    for (Node* child : children_)
        if (Node* found = child->findByName(name)) return found;
    return nullptr;
}

void Node::setLocalZOrder(int z) {
    if (z == localZOrder_) return;
    localZOrder_ = z;
    // Only marked here: the parent sorts at its next sortAllChildren(), so several changes cost
    // one sort.
    if (parent_) parent_->childrenDirty_ = true;
    ++g_graphGeneration;
}

uint64_t Node::graphGeneration() {
    return g_graphGeneration;
}

void Node::sortAllChildren() {
    if (!childrenDirty_) return;
    // Insertion sort: the list is almost always sorted already (a child was appended or one z-order
    // changed), and unlike a stable library sort it never allocates.
    auto before = [](const Node* a, const Node* b) {
        if (a->localZOrder_ != b->localZOrder_) return a->localZOrder_ < b->localZOrder_;
        return a->orderOfArrival_ < b->orderOfArrival_;
    };
    // Children before index i are already in order. For z values 0, 2, 1 the last child moves past
    // 2 and stops after 0.
    for (size_t i = 1; i < children_.size(); ++i) {
        Node* moving = children_[i];
        size_t j = i;
        for (; j > 0 && before(moving, children_[j - 1]); --j) children_[j] = children_[j - 1];
        children_[j] = moving;
    }
    childrenDirty_ = false;
}

// --- life cycle -----------------------------------------------------------------

void Node::onEnter() {
    // Set before the children are told, so a child added by one of their callbacks enters through
    // insertChild(). The running_ test below then keeps a child from entering twice, and the
    // parent_ test passes over one removed meanwhile.
    running_ = true;
    forEachChildSnapshot([this](Node* c) {
        if (c->parent_ == this && !c->running_) c->onEnter();
    });
    // Work scheduled before the node entered was registered paused and starts here, unless pause()
    // was called on the node.
    scheduler()->setTargetPaused(this, paused_);
}

void Node::onEnterTransitionDidFinish() {
    forEachChildSnapshot([this](Node* c) {
        if (c->parent_ == this) c->onEnterTransitionDidFinish();
    });
}

void Node::onExitTransitionDidStart() {
    forEachChildSnapshot([this](Node* c) {
        if (c->parent_ == this) c->onExitTransitionDidStart();
    });
}

void Node::onExit() {
    scheduler()->setTargetPaused(this, true);
    running_ = false;
    forEachChildSnapshot([this](Node* c) {
        if (c->parent_ == this && c->running_) c->onExit();
    });
}

void Node::cleanup() {
    scheduler()->unscheduleAllForTarget(this);
    hasUpdate_ = false;
    EventDispatcher::getInstance().removeEventListenersForTarget(this);
    for (Node* child : children_) child->cleanup();
}

// --- scheduling ---------------------------------------------------------------------

void Node::scheduleUpdateWithPriority(int priority) {
    hasUpdate_ = true;
    updatePriority_ = priority;
    // The callback captures this without retaining the node, so the entry must not outlive it;
    // cleanup() and the destructor both remove the target's entries.
    scheduler()->scheduleUpdate(this, priority, !running_ || paused_, [this](float dt) { update(dt); });
}

void Node::unscheduleUpdate() {
    hasUpdate_ = false;
    scheduler()->unscheduleUpdate(this);
}

bool Node::isUpdateScheduled() const {
    return hasUpdate_;
}

void Node::schedule(std::function<void(float)> callback, float interval, unsigned repeat, float delay,
                    const std::string& key) {
    scheduler()->schedule(std::move(callback), this, key, interval, repeat, delay, !running_ || paused_);
}

void Node::unschedule(const std::string& key) {
    scheduler()->unschedule(key, this);
}

void Node::unscheduleAllCallbacks() {
    scheduler()->unscheduleAllForTarget(this);
    hasUpdate_ = false;
}

void Node::pause() {
    paused_ = true;
    scheduler()->setTargetPaused(this, true);
    EventDispatcher::getInstance().setTargetPaused(this, true);
}

void Node::resume() {
    paused_ = false;
    // A node that is not running stays stopped in the scheduler; its onEnter() reads paused_ and
    // starts the work then.
    if (running_) scheduler()->setTargetPaused(this, false);
    EventDispatcher::getInstance().setTargetPaused(this, false);
}

// --- drawing ---------------------------------------------------------------------------

void Node::visit(Renderer* renderer, const AffineTransform& parentTransform) {
    if (!visible_) return;
    // Built from the parent's finished matrix, so each node costs one multiplication here instead
    // of a walk up to the root.
    AffineTransform world = parentTransform * getNodeToParentTransform();
    sortAllChildren();
    size_t i = 0;
    // Children with negative z draw below their parent.
    for (; i < children_.size() && children_[i]->localZOrder_ < 0; ++i) children_[i]->visit(renderer, world);
    // The index carries over from the loop above, which relies on the sorted list. With child z
    // values -1, 0 and 2, the first child is visited, then this node draws, then the other two
    // follow.
    draw(renderer, world);
    for (; i < children_.size(); ++i) children_[i]->visit(renderer, world);
}

}  // namespace engine
