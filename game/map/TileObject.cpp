/*
 * Creates autoreleased map tiles; an owner must retain those it keeps.
 */
#include "game/map/TileObject.h"

namespace kavro {

TileObject* TileObject::create() {
    return engine::initAndAutorelease(new TileObject());
}

}  // namespace kavro
