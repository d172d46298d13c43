#pragma once

#include <string>
#include <vector>

#include "Image.h"

namespace assetgen {

// Renders one aircraft type seen from above, nose up, rolled by `bankDegrees`
// (positive: right wing down). The canvas size is fixed per type so every bank
// frame of a set has the same source size.
Rgba renderAircraft(const std::string& type, double bankDegrees);

struct AircraftSet {
    std::string type;   // folder under aircrafts/
    int frames;         // frame_0 ... frame_<frames-1>
    int maxBank;        // frames above this are mirrored left banks
    std::string sheet;  // atlas that holds the set
};

const std::vector<AircraftSet>& aircraftSets();

// The support bomber, 600 pixels tall.
Rgba renderSupportBomber();

}  // namespace assetgen
