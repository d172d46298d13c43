#pragma once

#include <memory>

#include "engine/platform/BackendWrapper.h"

namespace kavro {

class ReplayPlayer;

// Puts a replay between the game and the real backend: the frame time comes from the replay and its touches
// go in where live input would, while the backend below keeps the window, the drawing and the pacing (a
// desktop replay runs at the recorded speed, a headless one as fast as it can).
class ReplayBackend : public engine::BackendWrapper {
public:
    ReplayBackend(std::unique_ptr<engine::Backend> inner, ReplayPlayer& player);

    bool pollEvents() override;
    float waitNextFrame(double animationInterval) override;

private:
    ReplayPlayer& player_;
};

}  // namespace kavro
