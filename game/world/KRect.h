#pragma once

#include "game/world/KShape.h"

namespace kcom {

// Axis-aligned rectangle: (x, y) is the lower-left corner. Edges count as inside.
class KRect final : public KShape {
public:
    KRect() { type = TYPE_RECT; }
    KRect(float x_, float y_, float w, float h) : x(x_), y(y_), width(w), height(h) { type = TYPE_RECT; }
    KRect(const KRect&) = default;
    KRect& operator=(const KRect&) = default;
    ~KRect() = default;

    float x = 0.f;
    float y = 0.f;
    float width = 0.f;
    float height = 0.f;

    bool containsPoint(float px, float py) override;
    bool containsPoint(float px, float py, float inset) override;
    bool containsPoint(const KPoint& p) override;
    bool containsPoint(const engine::Vec2& p) override;
    bool containsPoint(const engine::Vec2& p, float inset) override;
    void draw(engine::DrawNode* debugDrawNode, int colour) override;
    // Copies the geometry; the type stays.
    void copyFrom(const KRect& other) override;
    // True only when all four values are exactly 0.
    bool isEmpty() override;
};

}  // namespace kcom
