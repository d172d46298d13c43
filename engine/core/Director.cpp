#include "engine/core/Director.h"

#include <algorithm>

#include "engine/core/AutoreleasePool.h"
#include "engine/core/Scene.h"
#include "engine/input/EventDispatcher.h"
#include "engine/render/Renderer.h"

namespace engine {

namespace {
Director* g_director = nullptr;
bool g_directorDestroyed = false;
}  // namespace

Director* Director::getInstance() {
    static Director instance;
    return &instance;
}

Director* Director::peekInstance() {
    return g_directorDestroyed ? nullptr : g_director;
}

Director::Director() {
    g_director = this;
    hooks_.reserve(8);
}

Director::~Director() {
    reset();
    g_directorDestroyed = true;
    g_director = nullptr;
}

void Director::runWithScene(Scene* scene) {
    if (running_ || next_) {
        replaceScene(scene);
        return;
    }
    next_ = scene;
    switchScene();
}

void Director::replaceScene(Scene* scene) {
    if (!scene) return;
    next_ = scene;
}

void Director::switchScene() {
    RefPtr<Scene> next = std::move(next_);
    next_.reset();
    if (!next) return;
    RefPtr<Scene> old = running_;  // freed only after the new scene has entered
    if (running_) {
        if (next->isTransition()) {
            // The transition takes the leaving scene over, a transition still under way included, and
            // exits and cleans it up itself.
            previous_ = running_;
        } else {
            // A transition left before its end lets go of the scenes it holds in its own exit and clean-up.
            previous_.reset();
            running_->onExitTransitionDidStart();
            if (running_->isRunning()) running_->onExit();
            running_->cleanup();
        }
    }
    running_ = next;
    running_->onEnter();
    if (!running_->isTransition()) running_->onEnterTransitionDidFinish();
    runningSceneChanged();
}

void Director::finishTransition(TransitionFade* transition) {
    // Deferred to the end of the scheduler pass: the transition's own callback is running.
    finishedTransition_ = transition;
}

void Director::completeTransition() {
    RefPtr<TransitionFade> transition = std::move(finishedTransition_);
    finishedTransition_.reset();
    if (running_.get() != transition.get()) return;
    previous_.reset();
    running_ = transition->handOverInScene();
    transition->onExit();
    transition->cleanup();
    if (running_) running_->onEnterTransitionDidFinish();
    runningSceneChanged();
}

void Director::runningSceneChanged() {
    // Nothing may be pressed on a picture that is on its way out.
    EventDispatcher::getInstance().setEnabled(!running_ || !running_->isTransition());
}

int Director::addFrameHook(std::function<void(float)> hook) {
    int id = nextHookId_++;
    hooks_.emplace_back(id, std::move(hook));
    return id;
}

void Director::removeFrameHook(int id) {
    hooks_.erase(std::remove_if(hooks_.begin(), hooks_.end(), [id](const auto& h) { return h.first == id; }),
                 hooks_.end());
}

void Director::mainLoop(float dt) {
    lastDt_ = dt;
    if (next_) switchScene();

    if (animating_) {
        scheduler_.update(dt);
        if (finishedTransition_) completeTransition();
        float scaled = dt * scheduler_.getTimeScale();
        for (size_t i = 0; i < hooks_.size(); ++i) hooks_[i].second(scaled);
    }

    tasks_.drain();

    if (animating_ && renderer_ && renderer_->drawsFrames()) {
        renderer_->beginFrame(clearColor_);
        if (running_) running_->visit(renderer_, AffineTransform::identity());
        renderer_->endFrame();
    }

    AutoreleasePool::getInstance().clear();
    ++totalFrames_;
}

void Director::reset() {
    next_.reset();
    finishedTransition_.reset();
    // A running transition exits and cleans up the scenes it holds, the one it is leaving included.
    previous_.reset();
    if (running_) {
        if (running_->isRunning()) running_->onExit();
        running_->cleanup();
        running_.reset();
    }
    runningSceneChanged();
    hooks_.clear();
    while (tasks_.drain() > 0) {
    }
    AutoreleasePool::getInstance().clear();
    scheduler_.unscheduleAll();
    scheduler_.setTimeScale(1.f);
    animating_ = true;
    endRequested_ = false;
}

}  // namespace engine
