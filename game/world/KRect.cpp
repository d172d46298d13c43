/*
 * Tests points against a rectangle, copies it and draws its outline. The overloads that take a
 * point object pass its coordinates to the two float versions, so the edge rules live there.
 */
#include "game/world/KRect.h"

#include "engine/render/DrawNode.h"
#include "game/world/KPoint.h"

namespace kcom {

bool KRect::containsPoint(float px, float py) {
    return px >= x && px <= x + width && py >= y && py <= y + height;
}

bool KRect::containsPoint(float px, float py, float inset) {
    // With width 100 and inset 0.25, x must lie between x + 25 and x + 75. Above 0.5 the limits
    // cross and no point passes.
    const float dx = inset * width;
    const float dy = inset * height;
    return px >= x + dx && px <= x + width - dx && py >= y + dy && py <= y + height - dy;
}

bool KRect::containsPoint(const KPoint& p) {
    return containsPoint(p.x, p.y);
}

bool KRect::containsPoint(const engine::Vec2& p) {
    return containsPoint(p.x, p.y);
}

bool KRect::containsPoint(const engine::Vec2& p, float inset) {
    return containsPoint(p.x, p.y, inset);
}

void KRect::draw(engine::DrawNode* debugDrawNode, int colour) {
    if (!debugDrawNode) return;
    engine::Color4F c;
    hexToColor(colour, c);
    debugDrawNode->drawRect(engine::Vec2(x, y), engine::Vec2(x + width, y + height), c);
}

void KRect::copyFrom(const KRect& other) {
    x = other.x;
    y = other.y;
    width = other.width;
    height = other.height;
}

bool KRect::isEmpty() {
    return x == 0.f && y == 0.f && width == 0.f && height == 0.f;
}

}  // namespace kcom
