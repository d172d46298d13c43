#pragma once

#include <string>

namespace kavro {

// The tile set: tile k is the image file name + k + ".png", drawn tileHeight tall.
struct KMapTileInfo {
    std::string name;
    float tileHeight = 0.f;

    bool operator==(const KMapTileInfo& o) const { return name == o.name && tileHeight == o.tileHeight; }
    bool operator!=(const KMapTileInfo& o) const { return !(*this == o); }
};

// The map: a column of tileCount images repeated 0 .. tileCount - 1, 0, 1, ...; in `duration` seconds it
// scrolls tileCount - 1 screen heights.
struct KMapInfo {
    KMapTileInfo tileInfo;
    int tileCount = 1;
    float duration = 1.f;

    bool operator==(const KMapInfo& o) const {
        return tileInfo == o.tileInfo && tileCount == o.tileCount && duration == o.duration;
    }
    bool operator!=(const KMapInfo& o) const { return !(*this == o); }
};

}  // namespace kavro
