#pragma once

#include <vector>

#include "engine/core/Node.h"
#include "engine/render/Renderer.h"

namespace engine {

// Debug drawing: outlines, filled polygons and segments in the node's space.
class DrawNode : public Node {
public:
    static DrawNode* create();

    void drawRect(const Vec2& origin, const Vec2& destination, const Color4F& color);
    void drawSolidRect(const Vec2& origin, const Vec2& destination, const Color4F& color);
    void drawPolygon(const Vec2* vertices, int count, const Color4F& fill, float borderWidth, const Color4F& border);
    void drawSegment(const Vec2& from, const Vec2& to, float radius, const Color4F& color);
    void drawLine(const Vec2& from, const Vec2& to, const Color4F& color);
    void drawDot(const Vec2& center, float radius, const Color4F& color);
    void clear();
    // drawSegment with radius 0 is a one-pixel line; a polygon's fill is a fan
    // (convex shapes) and its border a band borderWidth wide centred on the edges.
    bool isEmpty() const { return triangles_.empty() && lines_.empty(); }
    size_t lineVertexCount() const { return lines_.size(); }
    size_t triangleVertexCount() const { return triangles_.size(); }

    void draw(Renderer* renderer, const AffineTransform& transform) override;

    struct ColoredPoint {
        Vec2 p;
        Color4F c;
    };
    // Geometry in the node's space: filled triangles (three points each) and line pairs.
    const std::vector<ColoredPoint>& triangleVertices() const { return triangles_; }
    const std::vector<ColoredPoint>& lineVertices() const { return lines_; }

protected:
    DrawNode() = default;

private:
    void addQuadAlong(const Vec2& from, const Vec2& to, float halfWidth, const Color4F& color);

    std::vector<ColoredPoint> triangles_;  // filled: three points each
    std::vector<ColoredPoint> lines_;      // outlines: two points each
    std::vector<Vertex> scratch_;
    std::vector<uint16_t> scratchIndices_;
};

}  // namespace engine
