#pragma once

#include <cstdint>

#include "engine/core/Math.h"

namespace engine {
class DrawNode;
}

namespace kcom {

class KPoint;
class KRect;

// A hit shape in its owner's own space. Shared through shared pointers that are made from the concrete
// shape, so the destructor stays non-virtual and protected.
class KShape {
public:
    static constexpr int32_t TYPE_RECT = 1;

    int32_t type = 0;

    virtual bool containsPoint(float px, float py) = 0;
    // inset is a fraction of the size taken off each side: 0.25 leaves the middle half.
    virtual bool containsPoint(float px, float py, float inset) = 0;
    virtual bool containsPoint(const KPoint& p) = 0;
    virtual bool containsPoint(const engine::Vec2& p) = 0;
    virtual bool containsPoint(const engine::Vec2& p, float inset) = 0;
    // colour is 0xRRGGBB.
    virtual void draw(engine::DrawNode* debugDrawNode, int colour) = 0;
    virtual void copyFrom(const KRect& other) = 0;
    virtual bool isEmpty() = 0;

    // 0xRRGGBB to an opaque colour.
    static void hexToColor(int colour, engine::Color4F& out);

protected:
    KShape() = default;
    KShape(const KShape&) = default;
    KShape& operator=(const KShape&) = default;
    ~KShape() = default;
};

}  // namespace kcom
