#include "app/BackendChoice.h"

#include "engine/backends/desktop/DesktopBackend.h"
#include "engine/backends/headless/HeadlessBackend.h"

namespace kavro {

std::unique_ptr<engine::Backend> makeBackend(bool headless, engine::DesktopBackend** desktop) {
    if (desktop) *desktop = nullptr;
    if (headless) return std::make_unique<engine::HeadlessBackend>();
    auto window = std::make_unique<engine::DesktopBackend>();
    if (desktop) *desktop = window.get();
    return window;
}

}  // namespace kavro
