#pragma once

#include <cstdlib>
#include <string>
#include <vector>

#include "game/model/KStringUtils.h"

namespace testing_support {

// The asset folders the test environment names (BRONTEL_ASSETS, colon-separated), else this build's.
inline std::vector<std::string> testAssetDirs() {
    const char* env = std::getenv("BRONTEL_ASSETS");
    return kcom::KStringUtils::split(env ? env : std::string(BRONTEL_TEST_BINARY_DIR) + "/assets", ":");
}

}  // namespace testing_support
