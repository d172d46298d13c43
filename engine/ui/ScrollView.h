#pragma once

#include <array>
#include <functional>

#include "engine/ui/Layout.h"

namespace engine::ui {

// A clipped window onto a larger inner container. Children added to the scroll view
// go into the inner container, whose position is the scroll offset: (0, 0) shows
// the content's lower-left corner, (viewW - innerW, viewH - innerH) its upper-right.
// A drag moves it within those bounds; with bounce on it may be pulled past them
// and springs back on release. A drag that starts on a widget inside (a button)
// is taken over once it moves far enough: that widget sees CANCELED.
class ScrollView : public Layout {
public:
    enum class Direction { NONE, VERTICAL, HORIZONTAL, BOTH };
    enum class EventType {
        SCROLLING_BEGAN,  // a drag started moving the content
        SCROLLING,        // the inner container moved
        SCROLLING_ENDED,  // the drag was released
        SCROLL_TO_TOP,    // reached an edge of the content
        SCROLL_TO_BOTTOM,
        SCROLL_TO_LEFT,
        SCROLL_TO_RIGHT,
        AUTOSCROLL_ENDED,  // a fling or spring-back came to rest
    };
    using EventCallback = std::function<void(Ref*, EventType)>;

    // How far a finger travels before a press becomes a drag.
    static constexpr float kDragThreshold = 12.f;
    // Spring-back duration, seconds.
    static constexpr float kBounceBackTime = 0.3f;

    static ScrollView* create();
    bool init() override;

    void setDirection(Direction d) { direction_ = d; }
    Direction getDirection() const { return direction_; }

    Layout* getInnerContainer() const { return inner_.get(); }
    // Never smaller than the view; the top edge of the content stays where it was.
    void setInnerContainerSize(const Size& size);
    const Size& getInnerContainerSize() const;
    // Placed as given (not clamped); stops any fling or spring-back.
    void setInnerContainerPosition(const Vec2& position);
    const Vec2& getInnerContainerPosition() const;
    // Bounds of the inner container's position.
    Vec2 getMinInnerPosition() const;
    Vec2 getMaxInnerPosition() const { return Vec2(0.f, 0.f); }

    void setBounceEnabled(bool on) { bounce_ = on; }
    bool isBounceEnabled() const { return bounce_; }
    // A released drag keeps moving and slows down.
    void setInertiaScrollEnabled(bool on) { inertia_ = on; }
    bool isInertiaScrollEnabled() const { return inertia_; }

    void jumpToTop();
    void jumpToBottom();
    void jumpToLeft();
    void jumpToRight();

    bool isDragging() const { return dragging_; }
    bool isAutoScrolling() const { return autoMode_ != AutoMode::NONE; }
    void stopAutoScroll();

    void addEventListener(EventCallback callback) { eventCallback_ = std::move(callback); }

    // Children live in the inner container.
    using Layout::addChild;
    void addChild(Node* child, int localZOrder) override;
    void removeChild(Node* child, bool cleanup = true) override;
    void removeAllChildren(bool cleanup = true) override;
    Node* getChildByName(const std::string& name) const;
    Node* getChildByTag(int tag) const;
    const std::vector<Node*>& getChildren() const;
    size_t getChildrenCount() const;

    void onEnter() override;
    void interceptTouchEvent(TouchEventType type, Widget* sender, Touch* touch) override;

protected:
    ScrollView() = default;
    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;
    void onTouchCancelled(Touch* touch, Event* event) override;
    void onSizeChanged() override;
    Widget* createCloneInstance() const override;
    void copySpecialProperties(const Widget* model) override;
    void copyClonedChildren(const Widget* model) override;

private:
    enum class AutoMode { NONE, BOUNCE_BACK, FLING };
    // One drag step: how far, and the time span it covered.
    struct Sample {
        Vec2 delta;
        float from = 0.f, to = 0.f;
    };

    void beginTrack(Touch* touch);
    void moveTrack(Touch* touch, Widget* sender);
    void endTrack();
    void scrollBy(Vec2 delta);
    void moveInner(const Vec2& position);
    void emit(EventType type);
    void step(float dt);
    void resizeInner();
    Vec2 clampToBounds(const Vec2& p) const;
    bool outOfBounds(const Vec2& p) const;
    Vec2 filterByDirection(const Vec2& v) const;

    RefPtr<Layout> inner_;
    Size requestedInner_;
    Direction direction_ = Direction::VERTICAL;
    bool bounce_ = true;
    bool inertia_ = true;
    EventCallback eventCallback_;

    bool tracking_ = false;
    bool dragging_ = false;
    int trackId_ = -1;
    Vec2 startLocal_, lastLocal_;
    float clock_ = 0.f;
    float lastMoveTime_ = 0.f;
    std::array<Sample, 8> samples_{};
    size_t sampleCount_ = 0, sampleNext_ = 0;

    AutoMode autoMode_ = AutoMode::NONE;
    Vec2 autoFrom_, autoTo_, velocity_;
    float autoElapsed_ = 0.f;
};

}  // namespace engine::ui
