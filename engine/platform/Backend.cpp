/*
 * Gives backends without screenshot code of their own a refusal naming them.
 */
#include "engine/platform/Backend.h"

namespace engine {

bool Backend::saveScreenshot(const std::string& path, std::string& error) {
    (void)path;
    error = std::string("the ") + name() + " backend cannot take screenshots";
    return false;
}

}  // namespace engine
