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
// then the incoming scene from that colour over the second half. Until it hands
// the incoming scene over to the director at its end, the fade owns the life
// cycle of both: left early (replaced, or faded out of by another transition),
// it holds its picture and exits and cleans up whichever of them it has entered.
class TransitionFade : public Scene {
public:
    static TransitionFade* create(float duration, Scene* inScene, const Color3B& color = Color3B::BLACK);

    bool isTransition() const override { return true; }
    Scene* getInScene() const { return inScene_.get(); }
    float getDuration() const { return duration_; }
    // Overlay opacity 0..1 at the current point of the fade.
    float overlayAlpha() const;

    void onEnter() override;
    void onExitTransitionDidStart() override;
    void onExit() override;
    void cleanup() override;
    void visit(Renderer* renderer, const AffineTransform& parentTransform) override;

    // The director takes the incoming scene at the end; from then on it is no longer this fade's to exit.
    Scene* handOverInScene();

private:
    TransitionFade() = default;
    void step(float dt);
    void swap();
    void finish();
    void releaseOutScene();
    bool holdsInScene() const { return inEntered_ && !inReleased_; }

    RefPtr<Scene> inScene_;
    RefPtr<Scene> outScene_;
    Color3B color_;
    float duration_ = 0.f;
    float elapsed_ = 0.f;
    bool swapped_ = false;
    bool finished_ = false;
    bool inEntered_ = false;   // entered by this fade at the middle
    bool inReleased_ = false;  // handed over or cleaned up
};

}  // namespace engine
