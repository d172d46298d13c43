#pragma once

#include <string>

#include "game/map/KMapInfo.h"
#include "game/map/KSprite.h"

namespace kavro {

// A sprite that belongs to the map rather than to the battlefield.
class BaseMapObject : public KSprite {
protected:
    BaseMapObject() = default;
};

// One tile of the map column; the map manager makes one per image and reuses it.
class TileObject : public BaseMapObject {
public:
    static TileObject* create();

    // name + k: the pool key of this tile's image.
    std::string imageName;
    KMapTileInfo tileInfo;

protected:
    TileObject() = default;
};

}  // namespace kavro
