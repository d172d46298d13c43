#pragma once

#include <string>

namespace assetgen {

// Reads every frame list and loose image under `assetDir` back from disk and lays them
// out on one review sheet, each labelled with its name. Reading the written files (not
// the generator's memory) shows what the game will actually get.
bool writeContactSheet(const std::string& assetDir, const std::string& pngPath, std::string& error);

}  // namespace assetgen
