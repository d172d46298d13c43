#pragma once

#include <string>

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

    // The "view" node of a layout file ("X.csb"), moved into `parent` with its touch handling off, sized to
    // the model's screen size and laid out. Null when the file is missing (the loader has said so in one
    // line) or has no "view".
    static engine::Node* loadView(const std::string& layoutFile, engine::Node* parent);

protected:
    BaseGameScene() = default;
};

}  // namespace kavro
