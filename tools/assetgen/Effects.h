#pragma once

#include <string>
#include <vector>

#include "Image.h"

namespace assetgen {

struct NamedImage {
    std::string name;
    Rgba image;
};

// Animated effects, one image per frame, names as the game asks for them.
std::vector<NamedImage> explosionFrames(const std::string& prefix, int frames, int size, int puffs, uint64_t seed,
                                        bool big);
std::vector<NamedImage> bulletImpactFrames();
std::vector<NamedImage> missileTailFrames();
std::vector<NamedImage> missileSmokeFrames(const std::string& prefix, bool dark);
std::vector<NamedImage> cloudFrames();
Rgba damageExplode();
// Projectiles, nose up.
std::vector<NamedImage> projectiles();

}  // namespace assetgen
