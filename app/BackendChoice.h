#pragma once

#include <memory>

#include "engine/platform/Backend.h"

namespace engine {
class DesktopBackend;
}

namespace kavro {

// The executable is where a backend is chosen: the engine core names none. `desktop` is set to the desktop
// backend when that is the one made, so that its window-only controls can be wired; null otherwise.
std::unique_ptr<engine::Backend> makeBackend(bool headless, engine::DesktopBackend** desktop);

}  // namespace kavro
