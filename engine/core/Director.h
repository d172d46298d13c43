#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/MainThreadQueue.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/Scheduler.h"
#include "engine/core/View.h"

namespace engine {

class Renderer;
class Scene;
class TransitionFade;

// Runs the scene, the frame loop and the main-thread task queue. One frame:
// scene switch -> scheduler (dt x time scale) -> frame hooks -> main-thread
// tasks -> render -> autorelease pool drain. Input is polled by the backend
// before the frame.
class Director {
public:
    static Director* getInstance();
    // Null when the director has not been created (or already destroyed).
    static Director* peekInstance();

    View* getView() { return &view_; }
    Scheduler* getScheduler() { return &scheduler_; }
    Renderer* getRenderer() const { return renderer_; }
    void setRenderer(Renderer* renderer) { renderer_ = renderer; }

    void runWithScene(Scene* scene);
    // The switch happens at the start of the next frame. The last call of a frame wins; a scene dropped
    // that way never ran. Every scene that did run is exited and cleaned up exactly once when it is left,
    // also when it is left in the middle of a transition, and touches are off while a transition runs.
    void replaceScene(Scene* scene);
    Scene* getRunningScene() const { return running_.get(); }
    // The scene being left while a transition runs (itself a transition when one replaced another).
    Scene* getPreviousScene() const { return previous_.get(); }
    // Called by a transition at its end; the director makes its in-scene the running one after the
    // scheduler pass, if the transition is still the running scene then.
    void finishTransition(TransitionFade* transition);

    void setAnimationInterval(double seconds) { animationInterval_ = seconds; }
    double getAnimationInterval() const { return animationInterval_; }
    void stopAnimation() { animating_ = false; }
    void startAnimation() { animating_ = true; }
    bool isAnimating() const { return animating_; }

    float getTimeScale() const { return scheduler_.getTimeScale(); }
    void setTimeScale(float s) { scheduler_.setTimeScale(s); }

    void setClearColor(const Color4F& c) { clearColor_ = c; }

    // One frame with the given (unscaled) frame time.
    void mainLoop(float dt);
    uint64_t getTotalFrames() const { return totalFrames_; }
    float getDeltaTime() const { return lastDt_; }

    MainThreadQueue& mainThreadQueue() { return tasks_; }
    void runOnMainThread(std::function<void()> task) { tasks_.post(std::move(task)); }

    int addFrameHook(std::function<void(float)> hook);
    void removeFrameHook(int id);

    Size getVisibleSize() const { return view_.getVisibleSize(); }
    Vec2 getVisibleOrigin() const { return view_.getVisibleOrigin(); }
    Size getWinSize() const { return view_.getDesignResolutionSize(); }

    void end() { endRequested_ = true; }
    bool isEndRequested() const { return endRequested_; }

    // Drops the scenes, every schedule, hook and queued task; frees what the pool held.
    // Used at shutdown and by test fixtures.
    void reset();

    ~Director();

private:
    Director();
    void switchScene();
    void completeTransition();
    void runningSceneChanged();

    View view_;
    Scheduler scheduler_;
    Renderer* renderer_ = nullptr;
    RefPtr<Scene> running_;
    RefPtr<Scene> next_;
    RefPtr<Scene> previous_;
    RefPtr<TransitionFade> finishedTransition_;
    double animationInterval_ = 1.0 / 60.0;
    bool animating_ = true;
    bool endRequested_ = false;
    Color4F clearColor_{0.f, 0.f, 0.f, 1.f};
    uint64_t totalFrames_ = 0;
    float lastDt_ = 0.f;
    MainThreadQueue tasks_;
    std::vector<std::pair<int, std::function<void(float)>>> hooks_;
    int nextHookId_ = 1;
};

}  // namespace engine
