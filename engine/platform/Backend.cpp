#include "engine/platform/Backend.h"

#include "engine/backends/desktop/DesktopBackend.h"
#include "engine/backends/headless/HeadlessBackend.h"

namespace engine {

bool Backend::saveScreenshot(const std::string& path, std::string& error) {
    (void)path;
    error = std::string("the ") + name() + " backend cannot take screenshots";
    return false;
}

std::unique_ptr<Backend> createBackend(const std::string& kind) {
    if (kind == "desktop") return std::make_unique<DesktopBackend>();
    if (kind == "headless") return std::make_unique<HeadlessBackend>();
    return nullptr;
}

}  // namespace engine
