#pragma once

#include <string>

#include "engine/platform/Application.h"

namespace kavro {

// The object the engine runs: fixes the design space, builds the shader programs and the speeds, runs the
// first scene and owns the one per-frame hook that belongs to no scene.
class GameApplication : public engine::Application {
public:
    // Seeds srand48 with the time; a caller that wants a fixed seed calls srand48 afterwards.
    GameApplication();
    // GameUtils::clear, the object pool, the audio engine, the debug registry, in that order.
    ~GameApplication() override;

    engine::SurfaceAttributes surfaceAttributes() const override;
    bool applicationDidFinishLaunching() override;
    void applicationDidEnterBackground() override;
    void applicationWillEnterForeground() override;

    // The hook: frame time as the scheduler hands it over (already multiplied by the time scale).
    void update(float dt);

    // Design resolution and screen size from the view's frame size (start-up steps 4 to 7).
    static void applyDesignResolution();

    // The first scene: a demo by name; "" is the default first scene.
    void setDemoName(const std::string& name) { demoName_ = name; }
    const std::string& getDemoName() const { return demoName_; }

    // Where the object pool's per-frame flush and shutdown clear plug in once the pool exists.
    static void updateObjectPool(float dt);
    static void clearObjectPool();

private:
    bool hookScheduled_ = false;
    std::string demoName_;
};

}  // namespace kavro
