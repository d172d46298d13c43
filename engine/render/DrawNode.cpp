/*
 * Collects simple shapes as coloured points and submits them to the renderer when the node is
 * drawn. Filled shapes become groups of three points in triangles_, thin lines become pairs in
 * lines_, and both stay until clear(), so shapes need adding only once. draw() applies the
 * transform and the opacity to copies, then sends the triangles in chunks and after them the
 * lines, whatever order they were added in.
 */
#include "engine/render/DrawNode.h"

#include <algorithm>
#include <cmath>

#include "engine/render/RenderLimits.h"

namespace engine {

namespace {
// Pieces of a full disc and of a half disc: 360 / 16 and 180 / 8 are both 22.5 degrees, so dots
// and caps look equally round.
constexpr int kDotSegments = 16;
constexpr int kCapSegments = 8;
}  // namespace

DrawNode* DrawNode::create() {
    auto* n = new DrawNode();
    n->init();
    n->autorelease();
    return n;
}

void DrawNode::drawLine(const Vec2& from, const Vec2& to, const Color4F& color) {
    lines_.push_back({from, color});
    lines_.push_back({to, color});
}

// Any two opposite corners will do. From (0, 0) and (4, 2) the others are b = (4, 0) and d = (0,
// 2).
void DrawNode::drawRect(const Vec2& origin, const Vec2& destination, const Color4F& color) {
    Vec2 a = origin, b(destination.x, origin.y), c = destination, d(origin.x, destination.y);
    drawLine(a, b, color);
    drawLine(b, c, color);
    drawLine(c, d, color);
    drawLine(d, a, color);
}

// Two triangles, a-b-c and c-d-a, that share the diagonal from a to c.
void DrawNode::drawSolidRect(const Vec2& origin, const Vec2& destination, const Color4F& color) {
    Vec2 a = origin, b(destination.x, origin.y), c = destination, d(origin.x, destination.y);
    triangles_.insert(triangles_.end(), {{a, color}, {b, color}, {c, color}, {c, color}, {d, color}, {a, color}});
}

// Builds a rectangle around a segment, `halfWidth` to each side. From (0, 0) to (10, 0) with 2,
// dir is (1, 0) and n is (0, 2), so the corners are (0, 2), (0, -2), (10, -2) and (10, 2). A
// segment without direction adds nothing.
void DrawNode::addQuadAlong(const Vec2& from, const Vec2& to, float halfWidth, const Color4F& color) {
    Vec2 dir = (to - from).normalized();
    if (dir == Vec2()) return;
    Vec2 n(-dir.y * halfWidth, dir.x * halfWidth);
    Vec2 a = from + n, b = from - n, c = to - n, d = to + n;
    triangles_.insert(triangles_.end(), {{a, color}, {b, color}, {c, color}, {c, color}, {d, color}, {a, color}});
}

void DrawNode::drawPolygon(const Vec2* vertices, int count, const Color4F& fill, float borderWidth,
                           const Color4F& border) {
    // Two points have no area to fill but can still get a border.
    if (!vertices || count < 2) return;
    if (count >= 3 && fill.a > 0.f) {
        // A fan: right for the convex shapes debug drawing uses.
        for (int i = 1; i + 1 < count; ++i)
            triangles_.insert(triangles_.end(), {{vertices[0], fill}, {vertices[i], fill}, {vertices[i + 1], fill}});
    }
    if (borderWidth > 0.f && border.a > 0.f) {
        // The modulo joins the last vertex to the first. The border lies centred on the edge: a
        // width of 4 reaches 2 to each side.
        for (int i = 0; i < count; ++i)
            addQuadAlong(vertices[i], vertices[(i + 1) % count], borderWidth * 0.5f, border);
    }
}

// `radius` is half the thickness, and the caps reach that far beyond both ends. With none, it is a
// plain line.
void DrawNode::drawSegment(const Vec2& from, const Vec2& to, float radius, const Color4F& color) {
    if (radius <= 0.f) {
        drawLine(from, to, color);
        return;
    }
    addQuadAlong(from, to, radius, color);
    // Round caps: half discs at both ends, facing away from the segment.
    Vec2 dir = (to - from).normalized();
    // Both ends coincide, so addQuadAlong() added nothing and a disc is the whole shape.
    if (dir == Vec2()) {
        drawDot(from, radius, color);
        return;
    }
    float base = std::atan2(dir.y, dir.x);
    for (int end = 0; end < 2; ++end) {
        const Vec2& c = end == 0 ? to : from;
        // The cap at `to` sweeps from base - 90 to base + 90 degrees, the one at `from` starts
        // half a turn later. For a segment pointing right, they cover the right and the left half.
        float start = base - kPi * 0.5f + (end == 0 ? 0.f : kPi);
        for (int i = 0; i < kCapSegments; ++i) {
            float t0 = start + kPi * i / kCapSegments, t1 = start + kPi * (i + 1) / kCapSegments;
            triangles_.insert(triangles_.end(), {{c, color},
                                                 {c + Vec2(std::cos(t0), std::sin(t0)) * radius, color},
                                                 {c + Vec2(std::cos(t1), std::sin(t1)) * radius, color}});
        }
    }
}

// A fan of triangles around the centre, 48 points for each dot.
void DrawNode::drawDot(const Vec2& center, float radius, const Color4F& color) {
    if (radius <= 0.f) return;
    for (int i = 0; i < kDotSegments; ++i) {
        float t0 = 2.f * kPi * i / kDotSegments, t1 = 2.f * kPi * (i + 1) / kDotSegments;
        triangles_.insert(triangles_.end(), {{center, color},
                                             {center + Vec2(std::cos(t0), std::sin(t0)) * radius, color},
                                             {center + Vec2(std::cos(t1), std::sin(t1)) * radius, color}});
    }
}

void DrawNode::clear() {
    triangles_.clear();
    lines_.clear();
}

void DrawNode::draw(Renderer* renderer, const AffineTransform& transform) {
    if (!renderer || isEmpty()) return;
    float opacity = getDisplayedOpacity() / 255.f;
    auto toVertex = [&](const ColoredPoint& p) {
        Vertex v;
        Vec2 w = transform.apply(p.p);
        v.x = w.x;
        v.y = w.y;
        // Clamped before scaling, so a colour outside 0 to 1 cannot wrap around in a byte; 0.5
        // becomes 127.5 and rounds to 128.
        auto byte = [](float f) { return static_cast<uint8_t>(std::lround(std::clamp(f, 0.f, 1.f) * 255.f)); };
        v.r = byte(p.c.r);
        v.g = byte(p.c.g);
        v.b = byte(p.c.b);
        // Opacity scales alpha only; red, green and blue are passed on unmultiplied.
        v.a = byte(p.c.a * opacity);
        return v;
    };
    // Whole triangles per submission, within the 16-bit index range.
    constexpr size_t kChunk = (kMaxBatchVertices / 3) * 3 - 3;
    // Leaving out two points keeps the pairs whole as long as kMaxBatchVertices is even.
    constexpr size_t kLineChunk = kMaxBatchVertices - 2;
    // This renderer gets the same calls with the same counts but null data, which saves
    // transforming points it does not use.
    if (!renderer->buildsVertices()) {
        for (size_t start = 0; start < triangles_.size(); start += kChunk) {
            auto n = static_cast<uint32_t>(std::min(kChunk, triangles_.size() - start));
            renderer->drawTriangles(nullptr, nullptr, kBlendAlpha, nullptr, n, nullptr, n);
        }
        for (size_t start = 0; start < lines_.size(); start += kLineChunk)
            renderer->drawLines(nullptr, static_cast<uint32_t>(std::min(kLineChunk, lines_.size() - start)));
        return;
    }
    for (size_t start = 0; start < triangles_.size(); start += kChunk) {
        size_t n = std::min(kChunk, triangles_.size() - start);
        // The scratch buffers are refilled for each chunk, so the pointers given to the renderer
        // hold this chunk's data only until the next one.
        scratch_.clear();
        scratchIndices_.clear();
        for (size_t i = 0; i < n; ++i) {
            scratch_.push_back(toVertex(triangles_[start + i]));
            // No points are shared, so the indices simply count up, from 0 again in each chunk to
            // stay within 16 bits.
            scratchIndices_.push_back(static_cast<uint16_t>(i));
        }
        renderer->drawTriangles(nullptr, nullptr, kBlendAlpha, scratch_.data(), static_cast<uint32_t>(n),
                                scratchIndices_.data(), static_cast<uint32_t>(n));
    }
    for (size_t start = 0; start < lines_.size(); start += kLineChunk) {
        size_t n = std::min(kLineChunk, lines_.size() - start);
        scratch_.clear();
        for (size_t i = 0; i < n; ++i) scratch_.push_back(toVertex(lines_[start + i]));
        renderer->drawLines(scratch_.data(), static_cast<uint32_t>(n));
    }
}

}  // namespace engine
