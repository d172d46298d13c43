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
    // Straight into stage `stage` (1..12) in mode 1 (easy) or 2 (hard) once the start-up load is done,
    // instead of the home screen. 0 leaves the home screen in place.
    void setStartStage(int stage, int mode) {
        startStage_ = stage;
        startMode_ = mode;
    }
    // With setStartStage: only the boss fight, as the stage list's boss replay plays it.
    void setStartBossReplay(bool on) { startBossReplay_ = on; }
    const std::string& getDemoName() const { return demoName_; }

    // The tween engine's step, in real time.
    static void updateTweens(float dt);
    // The object pool's per-frame detach step and its clear at shutdown.
    static void updateObjectPool(float dt);
    static void clearObjectPool();

private:
    bool hookScheduled_ = false;
    std::string demoName_;
    int startStage_ = 0;
    int startMode_ = 1;
    bool startBossReplay_ = false;
};

}  // namespace kavro
