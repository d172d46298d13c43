#pragma once

#include "engine/core/Math.h"

namespace engine {

// The window's size and where the picture sits in it, kept apart from SDL so that they can be tested.
namespace WindowFit {

// The largest window of the requested shape that fits the display's usable area (taskbars and panels left
// out) with room for the title bar and borders; never larger than requested. Sizes stay exact multiples of the
// requested shape's smallest whole-number step (540x960 -> 9x16), so the picture keeps its aspect.
Size windowSize(const Size& requested, const Rect& usable);

// The part of a drawable of `drawable` pixels that a picture of aspect `aspect` (width / height) fills,
// centred, origin lower left: black bars left and right or above and below, never a cropped picture.
Rect letterbox(const Size& drawable, float aspect);

}  // namespace WindowFit

}  // namespace engine
