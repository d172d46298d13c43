#include "game/replay/ReplayBackend.h"

#include "game/replay/ReplayPlayer.h"

namespace kavro {

ReplayBackend::ReplayBackend(std::unique_ptr<engine::Backend> inner, ReplayPlayer& player)
    : BackendWrapper(std::move(inner)), player_(player) {}

bool ReplayBackend::pollEvents() {
    // The window's own events still count (closing it ends the replay); its touches are shut out by the player.
    const bool open = inner().pollEvents();
    player_.feedBeforeFrame();
    return open;
}

float ReplayBackend::waitNextFrame(double animationInterval) {
    return player_.frameTime(inner().waitNextFrame(animationInterval));
}

}  // namespace kavro
