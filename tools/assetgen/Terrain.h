#pragma once

#include <string>
#include <vector>

#include "Effects.h"

namespace assetgen {

struct TileSet {
    std::string name;  // map/<name>/tiles/frame_<k>.jpg
    int tiles;
};

const std::vector<TileSet>& tileSets();

// Tile k of a set; the strip of all tiles repeats vertically, tile k+1 sits above tile k
// and the last one continues into the first.
Rgba renderTile(const std::string& set, int k, int tiles);

constexpr int kTileWidth = 768;    // drawn at twice this: covers the widest design width (1440)
constexpr int kTileHeight = 1024;  // drawn 2048 tall
// High enough that the seams between tiles and the fine ground detail survive the compression.
constexpr int kTileJpegQuality = 90;

// The rotor disc in five phases.
std::vector<NamedImage> rotorFrames();

}  // namespace assetgen
