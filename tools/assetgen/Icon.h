#pragma once

#include "Image.h"

namespace assetgen {

// The application icon: the player's fighter climbing over the sea, on a rounded tile, `size` pixels square.
Rgba appIcon(int size);

}  // namespace assetgen
