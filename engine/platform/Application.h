#pragma once

#include <cstdint>
#include <string>

#include "engine/platform/Backend.h"

namespace engine {

// The game's entry points, called by the engine's run loop.
class Application {
public:
    virtual ~Application();

    static Application* getInstance();

    // Asked before the surface is created.
    virtual SurfaceAttributes surfaceAttributes() const { return {}; }
    // Called once the surface exists; returns false to quit.
    virtual bool applicationDidFinishLaunching() = 0;
    virtual void applicationDidEnterBackground() {}
    virtual void applicationWillEnterForeground() {}

    // Runs frames until quit, Director::end() or maxFrames (0 = no limit).
    // Returns the process exit code.
    int run(Backend& backend, const BackendConfig& config, uint64_t maxFrames);

    Backend* backend() const { return backend_; }

protected:
    Application();

private:
    Backend* backend_ = nullptr;
};

}  // namespace engine
