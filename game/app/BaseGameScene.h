#pragma once

#include "engine/core/Scene.h"

namespace kavro {

// The base of every screen. Leave one through GameUtils::replaceScene so that preOnExit runs first.
class BaseGameScene : public engine::Scene {
public:
    static BaseGameScene* create();

    bool init() override;
    void onEnter() override;
    void onExit() override;

    // Stops this scene's update and drops every shared timeout and every tween: the timer manager and the
    // tween engine are global, so work started by any node of the leaving scene goes with it.
    virtual void preOnExit();

protected:
    BaseGameScene() = default;
};

}  // namespace kavro
