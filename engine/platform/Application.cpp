/*
 * Starts the engine on a backend and drives its frames. run() opens the surface, hands the view,
 * renderer and audio to the engine, launches the game and then gives the backend a callback to run
 * per frame. It returns 2 if the surface cannot be opened, 1 if the game declines to start and 0
 * otherwise.
 */
#include "engine/platform/Application.h"

#include <cstdio>
#include <stdexcept>

#include "engine/core/Director.h"
#include "engine/core/Log.h"
#include "engine/platform/AudioEngine.h"

namespace engine {

namespace {
Application* g_app = nullptr;
}

Application::Application() {
    if (g_app) throw std::logic_error("only one Application may exist");
    g_app = this;
}

Application::~Application() {
    if (g_app == this) g_app = nullptr;
}

Application* Application::getInstance() {
    return g_app;
}

int Application::run(Backend& backend, const BackendConfig& requested, uint64_t maxFrames) {
    backend_ = &backend;
    BackendConfig config = requested;
    config.surface = surfaceAttributes();
    std::string error;
    if (!backend.open(config, error)) {
        Log::error("%s", error.c_str());
        return 2;
    }
    Director* director = Director::getInstance();
    Size frame = backend.frameSizePixels();
    director->getView()->setFrameSize(frame.width, frame.height);
    director->getView()->setTitle(config.title);
    director->setRenderer(backend.renderer());
    AudioEngine::setBackend(backend.audio());

    // The surface, view size, renderer and audio are in place by now, so the game may use them
    // while launching.
    if (!applicationDidFinishLaunching()) return 1;

    // The frame keeps its state itself: a browser page calls it after this function's frame is gone.
    Backend* b = &backend;
    backend.runFrames([b, director, maxFrames, frames = uint64_t{0}]() mutable {
        if (director->isEndRequested() || !b->pollEvents()) return false;
        Size now = b->frameSizePixels();
        // Resizes are picked up before the frame is drawn, and the view recalculates only on a
        // change.
        if (now != director->getView()->getFrameSize()) director->getView()->setFrameSize(now.width, now.height);
        float dt = b->waitNextFrame(director->getAnimationInterval());
        director->mainLoop(dt);
        b->present();
        // Counted after present(): with maxFrames 3 the third frame is still shown before the loop
        // stops.
        return !(maxFrames && ++frames >= maxFrames);
    });
    return 0;
}

}  // namespace engine
