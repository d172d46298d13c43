/*
 * Turns raw touches into widget events, places widgets relative to their parent and makes deep
 * copies. A touch passes from the listener to the onTouch methods, then to the ancestors through
 * interceptTouchEvent(), and last to the widget's own handler and callbacks. touchId_ and
 * touchCancelled_ carry the state between these steps, and an ancestor can end the touch midway
 * with cancelTouch(). Size changes go through applyContentSize(), which informs the subclass and
 * then updates child widgets. Cloning builds an instance of the same class, copies its properties
 * and then its children.
 */
#include "engine/ui/Widget.h"

#include "engine/input/EventDispatcher.h"
#include "engine/input/TextInput.h"
#include "engine/ui/Helper.h"

namespace engine::ui {

Widget* Widget::create() {
    auto* w = new Widget();
    w->init();
    w->autorelease();
    return w;
}

Widget::Widget() = default;

Widget::~Widget() {
    // The listener's handlers hold a plain pointer to this widget, so it must not stay registered
    // past this point.
    unregisterListener();
}

bool Widget::init() {
    setAnchorPoint(Vec2(0.5f, 0.5f));
    return Node::init();
}

// --- touches -------------------------------------------------------------------

void Widget::setTouchEnabled(bool on) {
    if (on == touchEnabled_) return;
    touchEnabled_ = on;
    if (!on) {
        // Runs before the listener is removed, so the callbacks still learn that the touch is
        // over.
        cancelTouch();
        unregisterListener();
    } else if (isRunning()) {
        registerListener();
    }
}

void Widget::setSwallowTouches(bool on) {
    swallowTouches_ = on;
    if (listener_) listener_->setSwallowTouches(on);
}

void Widget::registerListener() {
    // Built once and reused each time the widget enters the scene again.
    if (!listener_) {
        listener_ = EventListenerTouchOneByOne::create();
        listener_->onTouchBegan = [this](Touch* t, Event* e) { return onTouchBegan(t, e); };
        listener_->onTouchMoved = [this](Touch* t, Event* e) { onTouchMoved(t, e); };
        listener_->onTouchEnded = [this](Touch* t, Event* e) { onTouchEnded(t, e); };
        listener_->onTouchCancelled = [this](Touch* t, Event* e) { onTouchCancelled(t, e); };
    }
    listener_->setSwallowTouches(swallowTouches_);
    // Both onEnter() and setTouchEnabled() lead here; the test keeps the listener from being added
    // twice.
    if (!listener_->isRegistered())
        EventDispatcher::getInstance().addEventListenerWithSceneGraphPriority(listener_.get(), this);
}

void Widget::unregisterListener() {
    if (listener_ && listener_->isRegistered()) EventDispatcher::getInstance().removeEventListener(listener_.get());
}

void Widget::onEnter() {
    Node::onEnter();
    if (touchEnabled_) registerListener();
}

void Widget::onExit() {
    // A touch in flight is over for this widget: its callbacks must not see it end later.
    cancelTouch();
    unregisterListener();
    Node::onExit();
}

void Widget::setEnabled(bool on) {
    if (on == enabled_) return;
    enabled_ = on;
    if (!on) cancelTouch();
    onPressStateChanged();
}

void Widget::setBright(bool on) {
    if (on == bright_) return;
    bright_ = on;
    onPressStateChanged();
}

void Widget::setHighlighted(bool on) {
    if (on == highlighted_) return;
    highlighted_ = on;
    onPressStateChanged();
}

bool Widget::hitTest(const Vec2& worldPoint) const {
    // Testing in the widget's own space takes its transform into account. The edges count as
    // inside: on a 100 by 40 widget the point (100, 40) is a hit.
    Vec2 p = convertToNodeSpace(worldPoint);
    return p.x >= 0.f && p.y >= 0.f && p.x <= contentSize_.width && p.y <= contentSize_.height;
}

bool Widget::isTouchable(const Vec2& worldPoint) const {
    for (const Node* n = this; n; n = n->getParent())
        if (!n->isVisible()) return false;
    if (!hitTest(worldPoint)) return false;
    // Starts at the parent, as a widget's own clipping only concerns its children.
    for (const Node* n = getParent(); n; n = n->getParent()) {
        auto* w = dynamic_cast<const Widget*>(n);
        if (w && w->clipsChildren() && !w->hitTest(worldPoint)) return false;
    }
    return true;
}

bool Widget::onTouchBegan(Touch* touch, Event* event) {
    (void)event;
    // One touch at a time: while touchId_ is set, a second finger is refused.
    if (touchId_ >= 0 || !enabled_ || !touchEnabled_ || !isTouchable(touch->getLocation())) return false;
    // Touching another widget ends typing in a text field.
    if (TextInputReceiver* typing = TextInput::current())
        if (dynamic_cast<TextInputReceiver*>(this) != typing) TextInput::submit();
    // Handlers may release the widget, and its members are still used after they return.
    RefPtr<Widget> keep(this);
    touchId_ = touch->getId();
    touchCancelled_ = false;
    touchBegan_ = touchMoved_ = touch->getLocation();
    setHighlighted(true);
    propagateTouchEvent(TouchEventType::BEGAN, touch);
    // An ancestor may have cancelled the touch just above; BEGAN is then left out. The touch is
    // still claimed, so its later phases keep arriving and the end can reset the state.
    if (!touchCancelled_) dispatchTouchEvent(TouchEventType::BEGAN);
    return true;
}

void Widget::onTouchMoved(Touch* touch, Event* event) {
    (void)event;
    if (touch->getId() != touchId_) return;
    RefPtr<Widget> keep(this);
    touchMoved_ = touch->getLocation();
    propagateTouchEvent(TouchEventType::MOVED, touch);
    // Ancestors were told first and keep getting the moves of a cancelled touch, which lets a
    // container carry on a drag it took over. The widget itself stays silent.
    if (touchCancelled_) return;
    setHighlighted(isTouchable(touchMoved_));
    dispatchTouchEvent(TouchEventType::MOVED);
}

void Widget::onTouchEnded(Touch* touch, Event* event) {
    (void)event;
    if (touch->getId() != touchId_) return;
    RefPtr<Widget> keep(this);
    touchEnded_ = touch->getLocation();
    propagateTouchEvent(TouchEventType::ENDED, touch);
    // The state is saved and reset before any callback. A handler then sees no touch in progress,
    // and a cancelTouch() from it does nothing instead of reporting CANCELED as well.
    bool cancelled = touchCancelled_;
    touchId_ = -1;
    touchCancelled_ = false;
    if (cancelled) return;
    setHighlighted(false);
    dispatchTouchEvent(isTouchable(touchEnded_) ? TouchEventType::ENDED : TouchEventType::CANCELED);
}

void Widget::onTouchCancelled(Touch* touch, Event* event) {
    (void)event;
    if (touch->getId() != touchId_) return;
    RefPtr<Widget> keep(this);
    touchEnded_ = touch->getLocation();
    propagateTouchEvent(TouchEventType::CANCELED, touch);
    bool cancelled = touchCancelled_;
    touchId_ = -1;
    touchCancelled_ = false;
    // cancelTouch() has already reported CANCELED, so it is not sent again.
    if (cancelled) return;
    setHighlighted(false);
    dispatchTouchEvent(TouchEventType::CANCELED);
}

void Widget::cancelTouch() {
    if (touchId_ < 0 || touchCancelled_) return;
    RefPtr<Widget> keep(this);
    // touchId_ is kept on purpose of matching: the remaining phases must still be recognised until
    // the finger lifts. Setting the flag before the callback makes a nested cancelTouch() return
    // at once.
    touchCancelled_ = true;
    setHighlighted(false);
    dispatchTouchEvent(TouchEventType::CANCELED);
}

// The caller must hold a reference to the widget, because clickCallback_ is read after the touch
// callback has run.
void Widget::dispatchTouchEvent(TouchEventType type) {
    onTouchEvent(type);
    // Copies: a callback may replace the callbacks or drop the last reference to the widget.
    if (touchCallback_) {
        TouchCallback cb = touchCallback_;
        cb(this, type);
    }
    if (type == TouchEventType::ENDED && clickCallback_) {
        ClickCallback cb = clickCallback_;
        cb(this);
    }
}

void Widget::propagateTouchEvent(TouchEventType type, Touch* touch) {
    if (!propagateTouches_) return;
    // Plain nodes in between are passed over, but the walk goes on to the root.
    for (Node* n = getParent(); n; n = n->getParent())
        if (auto* w = dynamic_cast<Widget*>(n)) w->interceptTouchEvent(type, this, touch);
}

void Widget::interceptTouchEvent(TouchEventType type, Widget* sender, Touch* touch) {
    (void)type;
    (void)sender;
    (void)touch;
}

// --- placement -----------------------------------------------------------------------

void Widget::setPosition(const Vec2& p) {
    // Code that applies a percent position calls Node::setPosition() instead, since this override
    // would end percent mode.
    positionType_ = PositionType::ABSOLUTE;
    Node::setPosition(p);
}

void Widget::setPositionPercent(const Vec2& fractions) {
    positionType_ = PositionType::PERCENT;
    positionPercent_ = fractions;
    // Without a parent the fractions are just stored; they take effect at a later
    // updateSizeAndPosition().
    if (getParent()) updateSizeAndPosition(getParent()->getContentSize());
}

void Widget::setContentSize(const Size& size) {
    sizeType_ = SizeType::ABSOLUTE;
    applyContentSize(size);
}

void Widget::setSizePercent(const Vec2& fractions) {
    sizeType_ = SizeType::PERCENT;
    sizePercent_ = fractions;
    if (getParent()) updateSizeAndPosition(getParent()->getContentSize());
}

void Widget::applyContentSize(const Size& size) {
    // Compared before the base call overwrites the old size.
    bool changed = size != contentSize_;
    Node::setContentSize(size);
    // Runs even when the size is the same, so a subclass can bring its content in line; the
    // children are skipped in that case.
    onSizeChanged();
    if (!changed) return;
    for (Node* child : getChildren())
        if (auto* w = dynamic_cast<Widget*>(child)) w->updateSizeAndPosition(size);
}

void Widget::updateSizeAndPosition() {
    if (getParent()) updateSizeAndPosition(getParent()->getContentSize());
}

void Widget::updateSizeAndPosition(const Size& parentSize) {
    // In a 400 by 200 parent, size fractions (0.5, 0.25) give 200 by 50, and position fractions
    // (0.5, 1) give (200, 200).
    if (sizeType_ == SizeType::PERCENT)
        applyContentSize(Size(parentSize.width * sizePercent_.x, parentSize.height * sizePercent_.y));
    if (positionType_ == PositionType::PERCENT)
        Node::setPosition(Vec2(parentSize.width * positionPercent_.x, parentSize.height * positionPercent_.y));
}

// --- clone ----------------------------------------------------------------------------

Widget* Widget::clone() const {
    Widget* copy = createCloneInstance();
    // Properties come before children, so the copy has its own settings when the children are
    // added.
    copy->copyProperties(this);
    copy->copyClonedChildren(this);
    return copy;
}

Widget* Widget::createCloneInstance() const {
    return Widget::create();
}

void Widget::copyProperties(const Widget* model) {
    Helper::copyNodeProperties(this, model);
    // A subclass's init() may have switched touch on, as TextField's does. Clearing the flag makes
    // the next call start from off instead of returning early.
    touchEnabled_ = false;
    setTouchEnabled(model->touchEnabled_);
    setSwallowTouches(model->swallowTouches_);
    propagateTouches_ = model->propagateTouches_;
    enabled_ = model->enabled_;
    bright_ = model->bright_;
    // The highlight belongs to a finger on the model, so the copy starts without it.
    highlighted_ = false;
    callbackName_ = model->callbackName_;
    // Written as fields because setPosition() and setContentSize() would switch to ABSOLUTE. They
    // must be in place before copySpecialProperties(), where Text and TextField consult the size
    // type.
    positionType_ = model->positionType_;
    positionPercent_ = model->positionPercent_;
    sizeType_ = model->sizeType_;
    sizePercent_ = model->sizePercent_;
    copySpecialProperties(model);
    // The flags above were set without their setters, so the subclass is told once, after its own
    // properties have arrived.
    onPressStateChanged();
}

void Widget::copySpecialProperties(const Widget* model) {
    (void)model;
}

void Widget::copyClonedChildren(const Widget* model) {
    // A child for which cloneNode() returns null is left out; the others keep their z-order.
    for (Node* child : model->getChildren())
        if (Node* c = Helper::cloneNode(child)) addChild(c, child->getLocalZOrder());
}

}  // namespace engine::ui
