#pragma once

// Ratios and debug switches read all over the game.
namespace GlobalVals {

// Multiplies fixed pixel offsets and effect scales; stays 1.
extern float sr;
// SCREEN_W / 1080, set whenever a game scene is built.
extern float wr;
// Draws hit shapes and bounding rectangles.
extern bool isDebug;
// Draws movement paths.
extern bool drawPath;

}  // namespace GlobalVals
