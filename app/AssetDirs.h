#pragma once

#include <string>
#include <vector>

namespace kavro {

// The folder of the running executable, with a trailing slash; empty where the system cannot say.
std::string executableDir();

// Where the game looks for assets, first to last: the --assets folders, $BRONTEL_ASSETS (a colon list), then
// what lies beside the executable in `exeDir`: an installed game's <prefix>/share/brontel/assets, and the
// folders a build tree lists in brontel-assets.path. No path of the build is compiled in, so an installed or
// packaged game runs wherever it is put.
std::vector<std::string> assetSearchPath(const std::vector<std::string>& fromOptions, const std::string& exeDir);

}  // namespace kavro
