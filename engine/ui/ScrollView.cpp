/*
 * Moves an inner container behind a clipped view as a finger drags, then lets it coast or spring
 * back after release. Touches come from the view itself or, through interceptTouchEvent, from a
 * widget inside; both feed beginTrack, moveTrack and endTrack, which follow one finger by its id.
 * moveTrack records timed samples, and endTrack turns them into the motion that step advances.
 * Scrolling goes through moveInner, which raises the events, while resizing and cloning set the
 * position directly. Times come from clock_, which advances only in step.
 */
#include "engine/ui/ScrollView.h"

#include <algorithm>
#include <cmath>

#include "engine/ui/Helper.h"

namespace engine::ui {

namespace {
constexpr float kOverscrollResistance = 0.5f;  // a pull past the end moves the content half as far
constexpr float kMaxOverscroll = 0.25f;        // of the view's size
constexpr float kFlingFriction = 4.f;          // per second: speed falls to 1/e in a quarter second
constexpr float kMinFlingSpeed = 60.f;         // units per second
constexpr float kVelocityWindow = 0.1f;        // seconds of drag samples used for the release speed
}  // namespace

ScrollView* ScrollView::create() {
    auto* s = new ScrollView();
    s->init();
    s->autorelease();
    return s;
}

bool ScrollView::init() {
    if (!Layout::init()) return false;
    inner_ = Layout::create();
    // A zero anchor makes the position the container's lower-left corner, which the offset
    // arithmetic below relies on.
    inner_->setAnchorPoint(Vec2(0.f, 0.f));
    Layout::addChild(inner_.get(), 0);
    setClippingEnabled(true);
    setTouchEnabled(true);
    return true;
}

// --- children ----------------------------------------------------------------------

void ScrollView::addChild(Node* child, int localZOrder) {
    // The container itself goes to the view directly; once it exists, other children become
    // scrolled content.
    if (!inner_ || child == inner_.get()) {
        Layout::addChild(child, localZOrder);
        return;
    }
    inner_->addChild(child, localZOrder);
}

void ScrollView::removeChild(Node* child, bool cleanup) {
    if (child == inner_.get()) return;
    inner_->removeChild(child, cleanup);
}

void ScrollView::removeAllChildren(bool cleanup) {
    inner_->removeAllChildren(cleanup);
}

Node* ScrollView::getChildByName(const std::string& name) const {
    return inner_->getChildByName(name);
}

Node* ScrollView::getChildByTag(int tag) const {
    return inner_->getChildByTag(tag);
}

const std::vector<Node*>& ScrollView::getChildren() const {
    return inner_->getChildren();
}

size_t ScrollView::getChildrenCount() const {
    return inner_->getChildrenCount();
}

// --- geometry ----------------------------------------------------------------------

const Size& ScrollView::getInnerContainerSize() const {
    return inner_->getContentSize();
}

const Vec2& ScrollView::getInnerContainerPosition() const {
    return inner_->getPosition();
}

// Y grows upward, so a 400-high view over 1000-high content gives -600, the offset that shows the
// top. Content smaller than the view gives 0, which keeps the minimum at or below the maximum, as
// std::clamp requires.
Vec2 ScrollView::getMinInnerPosition() const {
    const Size& in = inner_->getContentSize();
    return Vec2(std::min(0.f, contentSize_.width - in.width), std::min(0.f, contentSize_.height - in.height));
}

Vec2 ScrollView::clampToBounds(const Vec2& p) const {
    Vec2 lo = getMinInnerPosition(), hi = getMaxInnerPosition();
    return Vec2(std::clamp(p.x, lo.x, hi.x), std::clamp(p.y, lo.y, hi.y));
}

bool ScrollView::outOfBounds(const Vec2& p) const {
    return clampToBounds(p) != p;
}

Vec2 ScrollView::filterByDirection(const Vec2& v) const {
    switch (direction_) {
        case Direction::VERTICAL:
            return Vec2(0.f, v.y);
        case Direction::HORIZONTAL:
            return Vec2(v.x, 0.f);
        case Direction::BOTH:
            return v;
        // A zero vector never passes the drag threshold, so no drag starts.
        case Direction::NONE:
            break;
    }
    return Vec2();
}

void ScrollView::setInnerContainerSize(const Size& size) {
    // The request is kept apart from the size in use: 300 in a 400 view yields 400 now, and 300
    // once the view shrinks to 200.
    requestedInner_ = size;
    resizeInner();
}

void ScrollView::resizeInner() {
    if (!inner_) return;
    const Size old = inner_->getContentSize();
    const Size view = contentSize_;
    Size next(std::max(requestedInner_.width, view.width), std::max(requestedInner_.height, view.height));
    Vec2 pos = inner_->getPosition();
    // Keep the content's top edge where it was on screen.
    pos.y += old.height - next.height;
    // The size goes first because clampToBounds reads it. Growing 1000 to 1500 in a 400 view at y
    // -600 gives -1100, again the top.
    inner_->setContentSize(next);
    inner_->setPosition(clampToBounds(pos));
}

void ScrollView::onSizeChanged() {
    Layout::onSizeChanged();
    resizeInner();
}

void ScrollView::setInnerContainerPosition(const Vec2& position) {
    stopAutoScroll();
    moveInner(position);
}

// An edge event fires only on the move that reaches the edge: with a minimum of -600, going from
// -590 to -600 reports the top, and pulling on to -620 does not.
void ScrollView::moveInner(const Vec2& position) {
    Vec2 before = inner_->getPosition();
    if (position == before) return;
    inner_->setPosition(position);
    emit(EventType::SCROLLING);
    Vec2 lo = getMinInnerPosition(), hi = getMaxInnerPosition();
    if (position.y <= lo.y && before.y > lo.y) emit(EventType::SCROLL_TO_TOP);
    if (position.y >= hi.y && before.y < hi.y) emit(EventType::SCROLL_TO_BOTTOM);
    if (position.x >= hi.x && before.x < hi.x) emit(EventType::SCROLL_TO_LEFT);
    if (position.x <= lo.x && before.x > lo.x) emit(EventType::SCROLL_TO_RIGHT);
}

void ScrollView::jumpToTop() {
    setInnerContainerPosition(Vec2(inner_->getPositionX(), getMinInnerPosition().y));
}

void ScrollView::jumpToBottom() {
    setInnerContainerPosition(Vec2(inner_->getPositionX(), 0.f));
}

void ScrollView::jumpToLeft() {
    setInnerContainerPosition(Vec2(0.f, inner_->getPositionY()));
}

void ScrollView::jumpToRight() {
    setInnerContainerPosition(Vec2(getMinInnerPosition().x, inner_->getPositionY()));
}

void ScrollView::emit(EventType type) {
    if (!eventCallback_) return;
    // A copy is called because the handler may replace eventCallback_ through addEventListener,
    // which would otherwise destroy the function while it runs.
    EventCallback cb = eventCallback_;
    cb(this, type);
}

// --- dragging ----------------------------------------------------------------------

bool ScrollView::onTouchBegan(Touch* touch, Event* event) {
    // One finger at a time: a second touch is refused while the first is tracked.
    if (tracking_) return false;
    if (!Widget::onTouchBegan(touch, event)) return false;
    if (!tracking_) beginTrack(touch);
    return true;
}

void ScrollView::onTouchMoved(Touch* touch, Event* event) {
    Widget::onTouchMoved(touch, event);
    if (tracking_ && touch->getId() == trackId_) moveTrack(touch, nullptr);
}

void ScrollView::onTouchEnded(Touch* touch, Event* event) {
    Widget::onTouchEnded(touch, event);
    if (tracking_ && touch->getId() == trackId_) endTrack();
}

void ScrollView::onTouchCancelled(Touch* touch, Event* event) {
    Widget::onTouchCancelled(touch, event);
    if (tracking_ && touch->getId() == trackId_) endTrack();
}

void ScrollView::interceptTouchEvent(TouchEventType type, Widget* sender, Touch* touch) {
    switch (type) {
        case TouchEventType::BEGAN:
            if (!tracking_ && isEnabled() && isTouchEnabled() && isTouchable(touch->getLocation())) beginTrack(touch);
            break;
        case TouchEventType::MOVED:
            if (tracking_ && touch->getId() == trackId_) moveTrack(touch, sender);
            break;
        case TouchEventType::ENDED:
        case TouchEventType::CANCELED:
            if (tracking_ && touch->getId() == trackId_) endTrack();
            break;
    }
}

void ScrollView::beginTrack(Touch* touch) {
    stopAutoScroll();
    tracking_ = true;
    dragging_ = false;
    trackId_ = touch->getId();
    startLocal_ = lastLocal_ = convertToNodeSpace(touch->getLocation());
    sampleCount_ = sampleNext_ = 0;
    lastMoveTime_ = clock_;
}

void ScrollView::moveTrack(Touch* touch, Widget* sender) {
    Vec2 local = convertToNodeSpace(touch->getLocation());
    if (!dragging_) {
        // Below the threshold lastLocal_ and lastMoveTime_ stay at the press, so the first drag
        // step covers the whole distance so far and the time it took.
        if (filterByDirection(local - startLocal_).length() <= kDragThreshold) return;
        dragging_ = true;
        emit(EventType::SCROLLING_BEGAN);
        if (sender) sender->cancelTouch();
    }
    Vec2 delta = filterByDirection(local - lastLocal_);
    lastLocal_ = local;
    samples_[sampleNext_] = Sample{delta, lastMoveTime_, clock_};
    lastMoveTime_ = clock_;
    sampleNext_ = (sampleNext_ + 1) % samples_.size();
    sampleCount_ = std::min(sampleCount_ + 1, samples_.size());
    scrollBy(delta);
}

void ScrollView::scrollBy(Vec2 delta) {
    Vec2 pos = inner_->getPosition();
    Vec2 lo = getMinInnerPosition(), hi = getMaxInnerPosition();
    Vec2 next = pos + delta;
    if (!bounce_) {
        next = clampToBounds(next);
    } else {
        // In a 400-high view the limit is 100. At y 0 a pull of 20 moves the content 10; at 95 the
        // same pull would reach 105 and stops at 100.
        auto pull = [](float p, float d, float low, float high, float limit) {
            // Past an end, and pulling further out: resist, and stop at the limit.
            if ((p >= high && d > 0.f) || (p <= low && d < 0.f)) d *= kOverscrollResistance;
            return std::clamp(p + d, low - limit, high + limit);
        };
        next = Vec2(pull(pos.x, delta.x, lo.x, hi.x, contentSize_.width * kMaxOverscroll),
                    pull(pos.y, delta.y, lo.y, hi.y, contentSize_.height * kMaxOverscroll));
    }
    moveInner(next);
}

void ScrollView::endTrack() {
    bool wasDragging = dragging_;
    tracking_ = false;
    dragging_ = false;
    trackId_ = -1;
    if (!wasDragging) return;
    emit(EventType::SCROLLING_ENDED);

    // Read after the handler ran, since it may have moved the content. A spring-back takes
    // precedence over a fling.
    Vec2 pos = inner_->getPosition();
    if (outOfBounds(pos)) {
        autoMode_ = AutoMode::BOUNCE_BACK;
        autoFrom_ = pos;
        autoTo_ = clampToBounds(pos);
        autoElapsed_ = 0.f;
        return;
    }
    if (!inertia_ || sampleCount_ == 0) return;
    // Release speed from the drag's last tenth of a second; a finger held still before
    // lifting counts as slow.
    Vec2 sum;
    float oldest = clock_;
    for (size_t i = 0; i < sampleCount_; ++i) {
        // Walks the ring from the newest sample back. Adding the size before subtracting keeps the
        // unsigned index from wrapping: with sampleNext_ at 0, the first slot read is 7.
        const Sample& s = samples_[(sampleNext_ + samples_.size() - 1 - i) % samples_.size()];
        if (clock_ - s.to > kVelocityWindow) break;
        sum += s.delta;
        oldest = s.from;
    }
    // Time runs up to now, not to the last sample, so a pause lowers the speed. Two steps of 10
    // units over 1/60 s each give 600 units per second. The floor avoids dividing by zero when
    // clock_ has not advanced.
    float span = std::max(clock_ - oldest, 1.f / 60.f);
    Vec2 v = sum / span;
    if (v.length() < kMinFlingSpeed) return;
    autoMode_ = AutoMode::FLING;
    velocity_ = v;
}

void ScrollView::stopAutoScroll() {
    bool was = autoMode_ != AutoMode::NONE;
    // Cleared before the event goes out, so a handler that calls this again does not raise it
    // twice.
    autoMode_ = AutoMode::NONE;
    velocity_ = Vec2();
    if (was) emit(EventType::AUTOSCROLL_ENDED);
}

void ScrollView::onEnter() {
    Layout::onEnter();
    schedule([this](float dt) { step(dt); }, "ui.scrollview");
}

void ScrollView::step(float dt) {
    clock_ += dt;
    if (autoMode_ == AutoMode::BOUNCE_BACK) {
        autoElapsed_ += dt;
        float t = std::min(1.f, autoElapsed_ / kBounceBackTime);
        // At half time, 1 - 0.5 * 0.5 * 0.5 = 0.875 of the way is already covered.
        float k = 1.f - (1.f - t) * (1.f - t) * (1.f - t);  // ease out
        moveInner(autoFrom_ + (autoTo_ - autoFrom_) * k);
        if (t >= 1.f) stopAutoScroll();
    } else if (autoMode_ == AutoMode::FLING) {
        Vec2 next = inner_->getPosition() + velocity_ * dt;
        // A fling stops at the edge instead of overshooting, and meeting an edge on either axis
        // ends it on both.
        Vec2 clamped = clampToBounds(next);
        moveInner(clamped);
        // The exponential makes the decay rate independent of the frame rate: 600 units per second
        // falls to 60 in about 0.58 s.
        velocity_ *= std::exp(-kFlingFriction * dt);
        if (clamped != next || velocity_.length() < kMinFlingSpeed) stopAutoScroll();
    }
}

// --- clone -------------------------------------------------------------------------

Widget* ScrollView::createCloneInstance() const {
    return ScrollView::create();
}

void ScrollView::copySpecialProperties(const Widget* model) {
    Layout::copySpecialProperties(model);
    auto* s = dynamic_cast<const ScrollView*>(model);
    if (!s) return;
    // Only settings are taken over; the listener, a drag in progress and a running fling are not.
    direction_ = s->direction_;
    bounce_ = s->bounce_;
    inertia_ = s->inertia_;
    requestedInner_ = s->requestedInner_;
    resizeInner();
}

void ScrollView::copyClonedChildren(const Widget* model) {
    auto* s = dynamic_cast<const ScrollView*>(model);
    if (!s) {
        Layout::copyClonedChildren(model);
        return;
    }
    // The clone starts at the model's scroll offset, and a child for which cloneNode returns null
    // is left out.
    inner_->setContentSize(s->inner_->getContentSize());
    inner_->setPosition(s->inner_->getPosition());
    for (Node* child : s->inner_->getChildren())
        if (Node* c = Helper::cloneNode(child)) inner_->addChild(c, child->getLocalZOrder());
}

}  // namespace engine::ui
