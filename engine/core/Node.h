#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Ref.h"

namespace engine {

class Renderer;
class Scheduler;

// A scene-graph node. Rotation is in degrees and positive turns clockwise;
// the y axis points up. A node retains its children.
class Node : public Ref {
public:
    static Node* create();
    // Grows whenever any node gains or loses a child or a child's z-order changes: what was worked out from
    // the shape of the scene graph still holds while it stays the same.
    static uint64_t graphGeneration();

    virtual bool init();

    // --- transform ---------------------------------------------------------
    virtual void setPosition(const Vec2& p);
    void setPosition(float x, float y) { setPosition(Vec2(x, y)); }
    const Vec2& getPosition() const { return position_; }
    void setPositionX(float x) { setPosition(Vec2(x, position_.y)); }
    void setPositionY(float y) { setPosition(Vec2(position_.x, y)); }
    float getPositionX() const { return position_.x; }
    float getPositionY() const { return position_.y; }

    virtual void setRotation(float degrees);
    float getRotation() const { return rotation_; }

    virtual void setScale(float s);
    void setScale(float sx, float sy);
    virtual void setScaleX(float sx);
    virtual void setScaleY(float sy);
    float getScale() const { return scaleX_; }
    float getScaleX() const { return scaleX_; }
    float getScaleY() const { return scaleY_; }

    virtual void setAnchorPoint(const Vec2& anchor);
    const Vec2& getAnchorPoint() const { return anchor_; }
    Vec2 getAnchorPointInPoints() const { return {anchor_.x * contentSize_.width, anchor_.y * contentSize_.height}; }

    virtual void setContentSize(const Size& size);
    const Size& getContentSize() const { return contentSize_; }

    // Axis-aligned box of the content rectangle in the parent's space.
    Rect getBoundingBox() const;

    const AffineTransform& getNodeToParentTransform() const;
    AffineTransform getParentToNodeTransform() const;
    AffineTransform getNodeToWorldTransform() const;
    AffineTransform getWorldToNodeTransform() const;
    Vec2 convertToNodeSpace(const Vec2& worldPoint) const;
    Vec2 convertToWorldSpace(const Vec2& nodePoint) const;
    // Same, measured from the anchor point.
    Vec2 convertToNodeSpaceAR(const Vec2& worldPoint) const;
    Vec2 convertToWorldSpaceAR(const Vec2& nodePoint) const;

    // --- appearance --------------------------------------------------------
    virtual void setVisible(bool v) { visible_ = v; }
    bool isVisible() const { return visible_; }

    virtual void setOpacity(uint8_t opacity);
    uint8_t getOpacity() const { return opacity_; }
    uint8_t getDisplayedOpacity() const { return displayedOpacity_; }
    void setCascadeOpacityEnabled(bool on);
    bool isCascadeOpacityEnabled() const { return cascadeOpacity_; }

    virtual void setColor(const Color3B& color);
    const Color3B& getColor() const { return color_; }
    const Color3B& getDisplayedColor() const { return displayedColor_; }
    void setCascadeColorEnabled(bool on);
    bool isCascadeColorEnabled() const { return cascadeColor_; }

    // --- hierarchy ---------------------------------------------------------
    virtual void addChild(Node* child);
    virtual void addChild(Node* child, int localZOrder);
    virtual void addChild(Node* child, int localZOrder, const std::string& name);
    virtual void addChild(Node* child, int localZOrder, int tag);
    virtual void removeChild(Node* child, bool cleanup = true);
    virtual void removeAllChildren(bool cleanup = true);
    void removeFromParent() { removeFromParentAndCleanup(true); }
    virtual void removeFromParentAndCleanup(bool cleanup);
    Node* getParent() const { return parent_; }
    const std::vector<Node*>& getChildren() const { return children_; }
    size_t getChildrenCount() const { return children_.size(); }
    Node* getChildByName(const std::string& name) const;
    Node* getChildByTag(int tag) const;
    template <typename T>
    T getChildByName(const std::string& name) const {
        return dynamic_cast<T>(getChildByName(name));
    }
    // Depth-first search of the whole subtree, this node included.
    Node* findByName(const std::string& name);

    void setLocalZOrder(int z);
    int getLocalZOrder() const { return localZOrder_; }
    void sortAllChildren();

    void setName(const std::string& name) { name_ = name; }
    const std::string& getName() const { return name_; }
    void setTag(int tag) { tag_ = tag; }
    int getTag() const { return tag_; }
    void setUserData(void* data) { userData_ = data; }
    void* getUserData() const { return userData_; }

    // --- life cycle --------------------------------------------------------
    virtual void onEnter();
    virtual void onEnterTransitionDidFinish();
    virtual void onExitTransitionDidStart();
    virtual void onExit();
    // Stops everything scheduled on the node and its subtree, drops its touch listeners.
    virtual void cleanup();
    bool isRunning() const { return running_; }

    // --- scheduling --------------------------------------------------------
    // Per-frame update(dt); lower priorities run first.
    void scheduleUpdate() { scheduleUpdateWithPriority(0); }
    void scheduleUpdateWithPriority(int priority);
    void unscheduleUpdate();
    bool isUpdateScheduled() const;
    virtual void update(float dt) { (void)dt; }

    // A keyed callback every `interval` seconds (0 = every frame), `repeat` extra times
    // (kRepeatForever for no end), first after `delay`.
    static constexpr unsigned kRepeatForever = 0xffffffffu;
    void schedule(std::function<void(float)> callback, float interval, unsigned repeat, float delay,
                  const std::string& key);
    void schedule(std::function<void(float)> callback, const std::string& key) {
        schedule(std::move(callback), 0.f, kRepeatForever, 0.f, key);
    }
    void scheduleOnce(std::function<void(float)> callback, float delay, const std::string& key) {
        schedule(std::move(callback), 0.f, 0, delay, key);
    }
    void unschedule(const std::string& key);
    void unscheduleAllCallbacks();

    // Pauses or resumes this node's scheduled work (not the children's).
    virtual void pause();
    virtual void resume();
    bool isPaused() const { return paused_; }

    // --- drawing -----------------------------------------------------------
    virtual void visit(Renderer* renderer, const AffineTransform& parentTransform);
    virtual void draw(Renderer* renderer, const AffineTransform& transform) {
        (void)renderer;
        (void)transform;
    }

    // Position among siblings with the same z order: later arrivals draw on top.
    uint32_t getOrderOfArrival() const { return orderOfArrival_; }

protected:
    Node();
    ~Node() override;

    virtual void updateDisplayedOpacity(uint8_t parentOpacity);
    virtual void updateDisplayedColor(const Color3B& parentColor);
    // Called after the displayed colour or opacity changed.
    virtual void onDisplayedColorChanged() {}
    // Called after the position, rotation, scale, anchor or content size was set: what keeps something worked
    // out from the node's place hears of it here, whichever setter was used.
    virtual void onTransformChanged() {}
    void markTransformDirty() { transformDirty_ = true; }

    Scheduler* scheduler() const;

    Vec2 position_;
    float rotation_ = 0.f;
    float scaleX_ = 1.f, scaleY_ = 1.f;
    Vec2 anchor_;
    Size contentSize_;
    bool visible_ = true;
    uint8_t opacity_ = 255, displayedOpacity_ = 255;
    Color3B color_, displayedColor_;
    bool cascadeOpacity_ = true, cascadeColor_ = false;

private:
    void insertChild(Node* child, int z);
    void detachChild(Node* child, size_t index, bool doCleanup);

    Node* parent_ = nullptr;
    std::vector<Node*> children_;

    // Calls f on each child as the list stood at the call: the callbacks may add or remove children. Each
    // child is held for the call. Small child lists are copied on the stack, so entering and leaving the
    // scene does not allocate.
    template <typename F>
    void forEachChildSnapshot(F&& f) {
        constexpr size_t INLINE = 16;
        Node* onStack[INLINE];
        std::vector<Node*> onHeap;
        Node** snapshot = onStack;
        const size_t n = children_.size();
        if (n > INLINE) {
            onHeap.assign(children_.begin(), children_.end());
            snapshot = onHeap.data();
        } else {
            std::copy(children_.begin(), children_.end(), onStack);
        }
        for (size_t i = 0; i < n; ++i) snapshot[i]->retain();
        for (size_t i = 0; i < n; ++i) {
            f(snapshot[i]);
            snapshot[i]->release();
        }
    }
    bool childrenDirty_ = false;
    int localZOrder_ = 0;
    uint32_t orderOfArrival_ = 0;
    std::string name_;
    int tag_ = -1;
    void* userData_ = nullptr;
    bool running_ = false;
    bool paused_ = false;
    bool hasUpdate_ = false;
    int updatePriority_ = 0;
    mutable bool transformDirty_ = true;
    mutable AffineTransform transform_;
};

}  // namespace engine
