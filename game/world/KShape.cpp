/*
 * Splits a packed colour into float channels: 0xFFFF00 becomes red 1, green 1, blue 0.
 */
#include "game/world/KShape.h"

namespace kcom {

void KShape::hexToColor(int colour, engine::Color4F& out) {
    out.r = static_cast<float>(colour >> 16) / 255.f;
    out.g = static_cast<float>((colour >> 8) & 0xFF) / 255.f;
    out.b = static_cast<float>(colour & 0xFF) / 255.f;
    out.a = 1.f;
}

}  // namespace kcom
