#pragma once

#include <functional>
#include <string>

#include "engine/core/Node.h"
#include "engine/input/EventListenerTouch.h"

namespace engine::ui {

// A node that takes touches on its content rectangle. While it is in the running
// scene and touch-enabled it owns one one-by-one listener; a touch that begins
// inside is claimed, reported as BEGAN / MOVED and finally ENDED (lifted inside,
// followed by the click callback) or CANCELED (lifted outside, or cancelled).
class Widget : public Node {
public:
    enum class TouchEventType { BEGAN, MOVED, ENDED, CANCELED };
    enum class TextureResType { LOCAL = 0, PLIST = 1 };  // a file, or a frame of a loaded atlas
    enum class PositionType { ABSOLUTE, PERCENT };
    enum class SizeType { ABSOLUTE, PERCENT };

    using TouchCallback = std::function<void(Ref*, TouchEventType)>;
    using ClickCallback = std::function<void(Ref*)>;

    static Widget* create();
    bool init() override;

    // --- touches -------------------------------------------------------------
    void setTouchEnabled(bool on);
    bool isTouchEnabled() const { return touchEnabled_; }
    void setSwallowTouches(bool on);
    bool isSwallowTouches() const { return swallowTouches_; }
    // Touches of this widget are also shown to the widgets around it (a scroll view
    // takes a drag over from a button inside it).
    void setPropagateTouchEvents(bool on) { propagateTouches_ = on; }
    bool isPropagateTouchEvents() const { return propagateTouches_; }

    void addTouchEventListener(TouchCallback callback) { touchCallback_ = std::move(callback); }
    void addClickEventListener(ClickCallback callback) { clickCallback_ = std::move(callback); }

    // A disabled widget takes no touches.
    virtual void setEnabled(bool on);
    bool isEnabled() const { return enabled_; }
    // Not bright = drawn in its disabled look.
    void setBright(bool on);
    bool isBright() const { return bright_; }
    // True while a finger is down on the widget and inside it.
    void setHighlighted(bool on);
    bool isHighlighted() const { return highlighted_; }

    // The point (design space) lies on the content rectangle.
    virtual bool hitTest(const Vec2& worldPoint) const;
    // hitTest, and the widget and its ancestors are visible, and no clipping ancestor hides the point.
    bool isTouchable(const Vec2& worldPoint) const;
    // Ends the touch in progress now: CANCELED is reported and the rest of the touch is ignored.
    void cancelTouch();
    bool isTouchInProgress() const { return touchId_ >= 0; }

    const Vec2& getTouchBeganPosition() const { return touchBegan_; }
    const Vec2& getTouchMovePosition() const { return touchMoved_; }
    const Vec2& getTouchEndPosition() const { return touchEnded_; }

    // Name of the handler the layout file asked for; the game decides what it means.
    void setCallbackName(const std::string& name) { callbackName_ = name; }
    const std::string& getCallbackName() const { return callbackName_; }

    // --- placement relative to the parent ---------------------------------------
    void setPosition(const Vec2& p) override;  // switches to ABSOLUTE positioning
    using Node::setPosition;
    void setPositionPercent(const Vec2& fractions);  // switches to PERCENT positioning
    const Vec2& getPositionPercent() const { return positionPercent_; }
    PositionType getPositionType() const { return positionType_; }

    void setContentSize(const Size& size) override;  // switches to ABSOLUTE size
    void setSizePercent(const Vec2& fractions);      // switches to PERCENT size
    const Vec2& getSizePercent() const { return sizePercent_; }
    SizeType getSizeType() const { return sizeType_; }
    // Re-applies percent size and position against the parent's content size.
    void updateSizeAndPosition();
    void updateSizeAndPosition(const Size& parentSize);

    // A deep copy: properties and children (widgets, sprites, labels, plain nodes);
    // callbacks are not copied. Autoreleased.
    Widget* clone() const;

    void onEnter() override;
    void onExit() override;

    // Called on every widget ancestor of `sender` for each phase of its touches.
    virtual void interceptTouchEvent(TouchEventType type, Widget* sender, Touch* touch);

protected:
    Widget();
    ~Widget() override;

    virtual bool onTouchBegan(Touch* touch, Event* event);
    virtual void onTouchMoved(Touch* touch, Event* event);
    virtual void onTouchEnded(Touch* touch, Event* event);
    virtual void onTouchCancelled(Touch* touch, Event* event);
    // onTouchEvent, the touch callback and, for ENDED, the click callback.
    void dispatchTouchEvent(TouchEventType type);
    // The widget's own reaction to a touch phase, before the callbacks.
    virtual void onTouchEvent(TouchEventType type) { (void)type; }
    void propagateTouchEvent(TouchEventType type, Touch* touch);

    // Children of a clipping widget are hidden (and not hit) outside its rectangle.
    virtual bool clipsChildren() const { return false; }
    // Enabled, bright or highlighted changed.
    virtual void onPressStateChanged() {}
    // The content size changed (pictures follow it).
    virtual void onSizeChanged() {}
    // Sets the size without leaving the current size type; children follow.
    void applyContentSize(const Size& size);

    // clone(): a fresh instance of the same class, then the properties, then the children.
    virtual Widget* createCloneInstance() const;
    virtual void copySpecialProperties(const Widget* model);
    virtual void copyClonedChildren(const Widget* model);

private:
    void registerListener();
    void unregisterListener();
    void copyProperties(const Widget* model);

    RefPtr<EventListenerTouchOneByOne> listener_;
    TouchCallback touchCallback_;
    ClickCallback clickCallback_;
    bool touchEnabled_ = false;
    bool swallowTouches_ = true;
    bool propagateTouches_ = true;
    bool enabled_ = true;
    bool bright_ = true;
    bool highlighted_ = false;
    int touchId_ = -1;
    bool touchCancelled_ = false;
    Vec2 touchBegan_, touchMoved_, touchEnded_;
    std::string callbackName_;
    PositionType positionType_ = PositionType::ABSOLUTE;
    SizeType sizeType_ = SizeType::ABSOLUTE;
    Vec2 positionPercent_, sizePercent_;
};

}  // namespace engine::ui
