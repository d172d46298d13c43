/*
 * Draws a sprite as a grid of cells whose points are turned about the vertical axis and then
 * projected in perspective. setAng limits the angle and calls updatePoly, which builds the indices
 * once, recomputes every point from the current content size and passes the result to the sprite's
 * mesh. A new content size, or an angle written straight to the field, shows only after the next
 * updatePoly.
 */
#include "game/map/K3DSprite.h"

#include <cmath>

namespace kavro {

namespace {

constexpr float DEPTH = 1000.f;
constexpr float FOCAL = 300.f;
constexpr float SPREAD = DEPTH / FOCAL;  // the plane sits this far out, so at angle 0 it projects to its own size
constexpr float PI = 3.14159265358979f;

}  // namespace

K3DSprite* K3DSprite::create(int cols, int rows) {
    // Indices are uint16_t, so at most 65536 points can be addressed: 255 by 255 cells need 256 *
    // 256 points and still pass.
    if (cols < 1 || rows < 1 || (cols + 1) * (rows + 1) > 65536) return nullptr;
    auto* s = new K3DSprite(cols, rows);
    if (!s->init()) {
        delete s;
        return nullptr;
    }
    s->autorelease();
    return s;
}

void K3DSprite::setAng(float a) {
    angle = std::fabs(a) > maxAngle ? std::copysign(maxAngle, a) : a;
    updatePoly();
}

void K3DSprite::updatePoly() {
    const size_t stride = static_cast<size_t>(cols) + 1;
    const size_t count = stride * (static_cast<size_t>(rows) + 1);
    const bool first = vertices.empty();
    // The indices depend on the grid alone, so turning leaves them valid. One cell has points 0 to
    // 3 and the triangles 0 2 3 and 1 0 3.
    if (first) {
        vertices.resize(count);
        indices.reserve(static_cast<size_t>(cols) * static_cast<size_t>(rows) * 6);
        auto at = [&](int c, int r) { return static_cast<uint16_t>(static_cast<size_t>(r) * stride + c); };
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c) {
                indices.push_back(at(c, r));
                indices.push_back(at(c, r + 1));
                indices.push_back(at(c + 1, r + 1));
                indices.push_back(at(c + 1, r));
                indices.push_back(at(c, r));
                indices.push_back(at(c + 1, r + 1));
            }
    }

    const engine::Size& size = getContentSize();
    const float w = size.width, h = size.height;
    const float theta = -angle * PI / 180.f;
    const float cosT = std::cos(theta), sinT = std::sin(theta);
    for (int r = 0; r <= rows; ++r)
        for (int c = 0; c <= cols; ++c) {
            float x = -w * 0.5f * SPREAD + static_cast<float>(c) * w * SPREAD / static_cast<float>(cols);
            float y = -h * 0.5f * SPREAD + static_cast<float>(r) * h * SPREAD / static_cast<float>(rows);
            float xt = x * cosT;
            // With w = 100 and angle 20 the right edge has xt = 156.6 and d = 1053.6, so it lands
            // at 94.6 instead of 100 and is drawn shorter, as if further away.
            float d = DEPTH - xt * sinT;
            MeshPoint& p = vertices[static_cast<size_t>(r) * stride + static_cast<size_t>(c)];
            p.x = w * 0.5f + xt * FOCAL / d;
            p.y = h * 0.5f + y * FOCAL / d;
            p.z = 0.f;
            p.u = static_cast<float>(c) / static_cast<float>(cols);
            p.v = static_cast<float>(rows - r) / static_cast<float>(rows);
        }

    // Also taken when the sprite's mesh no longer has this grid's size, since the loop below
    // writes by index.
    if (first || meshVertices_.size() != count) {
        std::vector<MeshVertex> mesh(count);
        for (size_t i = 0; i < count; ++i) mesh[i] = {{vertices[i].x, vertices[i].y}, {vertices[i].u, vertices[i].v}};
        setMesh(std::move(mesh), indices);
        return;
    }
    // Later rebuilds write into the sprite's own mesh: no allocation per frame.
    for (size_t i = 0; i < count; ++i) {
        meshVertices_[i].position = engine::Vec2(vertices[i].x, vertices[i].y);
        meshVertices_[i].uv = engine::Vec2(vertices[i].u, vertices[i].v);
    }
}

}  // namespace kavro
