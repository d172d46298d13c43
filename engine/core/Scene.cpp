/*
 * Sizes scenes to the visible area and runs a timed fade between two of them. Entering the fade
 * picks up the director's previous scene and schedules a step; the steps add up real time, swap
 * the running scene at the midpoint and hand over to the director at the end. Flags set on the way
 * tell exit and cleanup which scenes are still the fade's to shut down.
 */
#include "engine/core/Scene.h"

#include <algorithm>

#include "engine/core/Director.h"
#include "engine/render/Renderer.h"

namespace engine {

Scene* Scene::create() {
    Scene* s = new Scene();
    s->init();
    s->autorelease();
    return s;
}

bool Scene::init() {
    if (!Node::init()) return false;
    setContentSize(Director::getInstance()->getView()->getVisibleSize());
    return true;
}

TransitionFade* TransitionFade::create(float duration, Scene* inScene, const Color3B& color) {
    auto* t = new TransitionFade();
    t->init();
    t->duration_ = std::max(0.f, duration);
    t->inScene_ = inScene;
    t->color_ = color;
    t->autorelease();
    return t;
}

// Rises to 1 at the midpoint and falls back: with a duration of 2, an elapsed time of 0.5 gives
// 0.5 and 1.5 gives 1 - 0.5 = 0.5. The clamp covers a last step that overshoots the end.
float TransitionFade::overlayAlpha() const {
    if (duration_ <= 0.f) return 0.f;
    float half = duration_ * 0.5f;
    if (elapsed_ < half) return elapsed_ / half;
    return std::max(0.f, 1.f - (elapsed_ - half) / half);
}

void TransitionFade::onEnter() {
    Scene::onEnter();
    outScene_ = Director::getInstance()->getPreviousScene();
    if (outScene_) outScene_->onExitTransitionDidStart();
    schedule([this](float dt) { step(dt); }, "TransitionFade");
}

void TransitionFade::onExitTransitionDidStart() {
    Scene::onExitTransitionDidStart();
    // Another change has started over this one: keep the picture as it is until that change exits us.
    unschedule("TransitionFade");
    if (swapped_ && holdsInScene()) inScene_->onExitTransitionDidStart();
}

void TransitionFade::onExit() {
    Scene::onExit();
    // After the swap the outgoing scene has already exited, so the running checks keep either
    // scene from being exited twice.
    if (outScene_ && outScene_->isRunning()) outScene_->onExit();
    if (holdsInScene() && inScene_->isRunning()) inScene_->onExit();
}

void TransitionFade::cleanup() {
    Scene::cleanup();
    releaseOutScene();
    if (holdsInScene()) {
        inReleased_ = true;
        // One that runs again was entered anew by whoever runs it now.
        if (!inScene_->isRunning()) inScene_->cleanup();
    }
}

Scene* TransitionFade::handOverInScene() {
    // Makes holdsInScene() false, so the fade's own exit and cleanup leave the scene running.
    inReleased_ = true;
    return inScene_.get();
}

void TransitionFade::step(float dt) {
    if (finished_) return;
    // Transitions run in real time, also in slow motion.
    float scale = Director::getInstance()->getScheduler()->getTimeScale();
    // The scheduler has multiplied dt by the scale, and dividing restores it: 0.01 s at scale 0.5
    // arrives as 0.005 and counts as 0.01.
    elapsed_ += scale > 0.f ? dt / scale : dt;
    // One long step, or a duration of 0, passes both tests and swaps and finishes in the same
    // call.
    if (!swapped_ && elapsed_ >= duration_ * 0.5f) swap();
    if (elapsed_ >= duration_) finish();
}

void TransitionFade::swap() {
    swapped_ = true;
    if (outScene_ && outScene_->isRunning()) outScene_->onExit();
    if (inScene_ && !inScene_->isRunning()) {
        inScene_->onEnter();
        // Stays false for a scene that was already running, so the fade does not shut down what it
        // did not enter.
        inEntered_ = true;
    }
}

void TransitionFade::finish() {
    finished_ = true;
    unschedule("TransitionFade");
    if (!swapped_) swap();
    releaseOutScene();
    Director::getInstance()->finishTransition(this);
}

void TransitionFade::releaseOutScene() {
    if (!outScene_) return;
    if (!outScene_->isRunning()) outScene_->cleanup();
    outScene_.reset();
}

void TransitionFade::visit(Renderer* renderer, const AffineTransform& parentTransform) {
    Scene* shown = swapped_ ? inScene_.get() : outScene_.get();
    if (shown) shown->visit(renderer, parentTransform);
    float alpha = overlayAlpha();
    if (alpha <= 0.f || !renderer) return;
    Size vis = Director::getInstance()->getView()->getVisibleSize();
    Vec2 o = Director::getInstance()->getView()->getVisibleOrigin();
    auto a = static_cast<uint8_t>(std::min(255.f, alpha * 255.f));
    Vertex v[4];
    const float xs[4] = {o.x, o.x + vis.width, o.x, o.x + vis.width};
    const float ys[4] = {o.y, o.y, o.y + vis.height, o.y + vis.height};
    for (int i = 0; i < 4; ++i) {
        v[i].x = xs[i];
        v[i].y = ys[i];
        v[i].r = color_.r;
        v[i].g = color_.g;
        v[i].b = color_.b;
        v[i].a = a;
    }
    // Two triangles that share the diagonal between corners 1 and 2.
    static const uint16_t idx[6] = {0, 1, 2, 2, 1, 3};
    renderer->drawTriangles(nullptr, nullptr, kBlendAlpha, v, 4, idx, 6);
}

}  // namespace engine
