/*
 * Defines the shared ratios, starting at 1, and debug switches, off.
 */
#include "game/app/GlobalVals.h"

namespace GlobalVals {

float sr = 1.0f;
float wr = 1.0f;
bool isDebug = false;
bool drawPath = false;

}  // namespace GlobalVals
