/*
 * Builds one ordered list of asset folders from several sources. The option folders go in as
 * given, then the environment variable, the installed folder and the listing file pass through
 * appendPathList, which drops empty and repeated entries. A folder therefore keeps the place of
 * the first source that names it.
 */
#include "app/AssetDirs.h"

#include <SDL.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace kavro {

namespace {

void appendPathList(const std::string& list, std::vector<std::string>& out) {
    size_t start = 0;
    // The <= lets a start just past the end through: "a:" leaves start at 2, the size, and the
    // empty part found there is skipped.
    while (start <= list.size()) {
        const size_t end = list.find(':', start);
        const std::string part = list.substr(start, end == std::string::npos ? std::string::npos : end - start);
        bool known = part.empty();
        for (const std::string& p : out) known = known || p == part;
        if (!known) out.push_back(part);
        if (end == std::string::npos) break;
        start = end + 1;
    }
}

}  // namespace

std::string executableDir() {
    char* base = SDL_GetBasePath();
    if (!base) return std::string();
    std::string dir = base;
    SDL_free(base);
    return dir;
}

std::vector<std::string> assetSearchPath(const std::vector<std::string>& fromOptions, const std::string& exeDir) {
    std::vector<std::string> paths = fromOptions;
    if (const char* env = std::getenv("BRONTEL_ASSETS")) appendPathList(env, paths);
    if (exeDir.empty()) return paths;
    std::error_code ec;
    const std::filesystem::path installed = std::filesystem::path(exeDir) / ".." / "share" / "brontel" / "assets";
    // With the error code overload a folder that is missing or cannot be read gives false instead
    // of an exception.
    if (std::filesystem::is_directory(installed, ec))
        appendPathList(std::filesystem::weakly_canonical(installed, ec).string(), paths);
    // If the file cannot be opened the stream starts failed, so the loop adds nothing.
    std::ifstream listed(std::filesystem::path(exeDir) / "brontel-assets.path");
    std::string line;
    while (std::getline(listed, line)) appendPathList(line, paths);
    return paths;
}

}  // namespace kavro
