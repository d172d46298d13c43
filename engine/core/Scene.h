#pragma once

#include "engine/core/Node.h"

namespace engine {

// A root of the scene graph, sized to the visible design area.
class Scene : public Node {
public:
    static Scene* create();
    bool init() override;

    // True for scenes that only animate the change between two others.
    virtual bool isTransition() const { return false; }
};

// Fades the outgoing scene to a colour over the first half of the duration,
// then the incoming scene from that colour over the second half.
class TransitionFade : public Scene {
public:
    static TransitionFade* create(float duration, Scene* inScene, const Color3B& color = Color3B::BLACK);

    bool isTransition() const override { return true; }
    Scene* getInScene() const { return inScene_.get(); }
    float getDuration() const { return duration_; }
    // Overlay opacity 0..1 at the current point of the fade.
    float overlayAlpha() const;

    void onEnter() override;
    void onExit() override;
    void visit(Renderer* renderer, const AffineTransform& parentTransform) override;

private:
    TransitionFade() = default;
    void step(float dt);
    void finish();

    RefPtr<Scene> inScene_;
    RefPtr<Scene> outScene_;
    Color3B color_;
    float duration_ = 0.f;
    float elapsed_ = 0.f;
    bool swapped_ = false;
    bool finished_ = false;
};

}  // namespace engine
