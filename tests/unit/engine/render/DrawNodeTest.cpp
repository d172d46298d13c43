/*
 * Checks the geometry a DrawNode builds and what it hands to the renderer. Most tests draw shapes
 * and inspect the node's own vertex lists, by count, by bounds and by filled area, without any
 * renderer. The last one draws through a Recorder, which keeps the submitted vertices, to check
 * that transform and opacity are applied at that point.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/render/DrawNode.h"
#include "engine/render/NullRenderer.h"
#include "support/EngineFixture.h"

using namespace engine;

namespace {

// Records what the node submits.
class Recorder : public NullRenderer {
public:
    bool buildsVertices() const override { return true; }  // it keeps what it is given
    void drawTriangles(Texture* texture, ShaderProgram* program, BlendFunc blend, const Vertex* vertices,
                       uint32_t vertexCount, const uint16_t* indices, uint32_t indexCount) override {
        // Each call replaces what was kept, so only the last submission can be inspected. The call
        // still goes on to the base class.
        tris.assign(vertices, vertices + vertexCount);
        idx.assign(indices, indices + indexCount);
        textured = texture != nullptr;
        NullRenderer::drawTriangles(texture, program, blend, vertices, vertexCount, indices, indexCount);
    }
    void drawLines(const Vertex* vertices, uint32_t vertexCount) override {
        lines.assign(vertices, vertices + vertexCount);
        NullRenderer::drawLines(vertices, vertexCount);
    }
    std::vector<Vertex> tris, lines;
    std::vector<uint16_t> idx;
    // Starts as true, so that finding it false proves a draw without texture took place.
    bool textured = true;
};

class DrawNodeGeometry : public testing_support::EngineFixture {
protected:
    // Made after the fixture's reset, which drains the autorelease pool.
    void SetUp() override {
        EngineFixture::SetUp();
        node = DrawNode::create();
    }

    DrawNode* node = nullptr;
    const Color4F red{1.f, 0.f, 0.f, 1.f};

    // Signed area of the filled triangles.
    double filledArea() const {
        const auto& t = node->triangleVertices();
        double area = 0;
        for (size_t i = 0; i + 2 < t.size(); i += 3) {
            Vec2 a = t[i].p, b = t[i + 1].p, c = t[i + 2].p;
            // The absolute value is taken for each triangle, so winding does not matter and
            // opposite windings cannot cancel out. Triangles that overlap are counted twice, which
            // the polygon cases rely on.
            area += std::fabs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) / 2.0;
        }
        return area;
    }
};

TEST_F(DrawNodeGeometry, RectOutlineIsFourEdgesAndSolidRectTwoTriangles) {
    node->drawRect(Vec2(1, 2), Vec2(11, 7), red);
    ASSERT_EQ(node->lineVertexCount(), 8u);
    const auto& l = node->lineVertices();
    for (size_t i = 0; i < 8; i += 2) {
        // Each edge is axis-aligned and joins the next one.
        EXPECT_TRUE(l[i].p.x == l[i + 1].p.x || l[i].p.y == l[i + 1].p.y);
        // The modulo closes the loop: for i = 6 the end of the last edge, l[7], is compared with
        // l[0].
        EXPECT_EQ(l[i + 1].p, l[(i + 2) % 8].p);
    }
    EXPECT_EQ(node->triangleVertexCount(), 0u);

    node->drawSolidRect(Vec2(1, 2), Vec2(11, 7), red);
    EXPECT_EQ(node->triangleVertexCount(), 6u);
    // From (1, 2) to (11, 7) is 10 by 5.
    EXPECT_DOUBLE_EQ(filledArea(), 50.0);
}

TEST_F(DrawNodeGeometry, PolygonFillAndBorderAreSeparateChoices) {
    const Vec2 square[] = {{0, 0}, {4, 0}, {4, 4}, {0, 4}};
    struct Case {
        const char* label;
        Color4F fill;
        float border;
        size_t vertices;
        double area;
    };
    // A fill with zero alpha adds no vertices at all. The square's fill is two triangles, 6
    // vertices and area 16; the border has 6 vertices on each of four sides, 24 in all. Together
    // that is 30 vertices and 16 + 16 = 32, as the border's overlap with the fill is counted
    // again.
    const Case cases[] = {
        {"fill only", Color4F(1, 1, 1, 1), 0.f, 6, 16.0},
        {"border only", Color4F(0, 0, 0, 0), 1.f, 24, 16.0},  // four 4x1 bands
        {"both", Color4F(1, 1, 1, 1), 1.f, 30, 32.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        node->clear();
        node->drawPolygon(square, 4, c.fill, c.border, red);
        EXPECT_EQ(node->triangleVertexCount(), c.vertices);
        EXPECT_NEAR(filledArea(), c.area, 1e-4);
    }
    node->clear();
    // One point has no area and no edge, and a null array must not be read whatever its count
    // says. Neither may leave a fill or a border behind.
    node->drawPolygon(square, 1, red, 1.f, red);
    node->drawPolygon(nullptr, 4, red, 1.f, red);
    EXPECT_TRUE(node->isEmpty()) << "degenerate polygons draw nothing";
}

TEST_F(DrawNodeGeometry, SegmentIsABandWithRoundCapsAndDotADisc) {
    node->drawSegment(Vec2(0, 0), Vec2(10, 0), 1.f, red);
    // Band 10x2 plus two half discs of radius 1 (polygonal, so slightly under pi).
    EXPECT_NEAR(filledArea(), 20.0 + M_PI, 0.1);
    // The caps reach one radius past each end, so x runs from -1 to 11 and y from -1 to 1, with a
    // little room for float rounding.
    for (const auto& p : node->triangleVertices()) {
        EXPECT_GE(p.p.x, -1.f - 1e-4f);
        EXPECT_LE(p.p.x, 11.f + 1e-4f);
        EXPECT_LE(std::fabs(p.p.y), 1.f + 1e-4f);
    }
    node->clear();
    node->drawSegment(Vec2(0, 0), Vec2(10, 0), 0.f, red);
    EXPECT_EQ(node->lineVertexCount(), 2u) << "zero radius is a plain line";

    node->clear();
    node->drawDot(Vec2(5, 5), 2.f, red);
    // An inscribed polygon: a little under the disc's area.
    EXPECT_LT(filledArea(), M_PI * 4.0);
    EXPECT_GT(filledArea(), M_PI * 4.0 * 0.95);
    for (const auto& p : node->triangleVertices()) EXPECT_LE(p.p.distance(Vec2(5, 5)), 2.f + 1e-4f);
    node->clear();
    EXPECT_TRUE(node->isEmpty());
}

TEST_F(DrawNodeGeometry, DrawSubmitsUntexturedWorldVerticesWithOpacity) {
    Recorder r;
    node->drawSolidRect(Vec2(0, 0), Vec2(2, 2), Color4F(1.f, 0.5f, 0.f, 1.f));
    node->drawLine(Vec2(0, 0), Vec2(3, 0), red);
    // Set after the shapes were added, so it has to take effect when drawing and not when the
    // vertices are stored.
    node->setOpacity(128);
    node->draw(&r, AffineTransform::translation(10, 20));
    ASSERT_EQ(r.tris.size(), 6u);
    EXPECT_FALSE(r.textured);
    EXPECT_EQ(r.idx.size(), 6u);
    // The translation moves the corner (0, 0) to (10, 20); the line's end at x = 3 lands on 13 in
    // the same way.
    EXPECT_FLOAT_EQ(r.tris[0].x, 10.f);
    EXPECT_FLOAT_EQ(r.tris[0].y, 20.f);
    // Opacity goes into alpha alone: red stays at 255 and is not premultiplied. Green is 0.5 * 255
    // = 127.5, rounded to 128, and alpha is 1.0 scaled by 128 of 255.
    EXPECT_EQ(r.tris[0].r, 255);
    EXPECT_EQ(r.tris[0].g, 128);
    EXPECT_EQ(r.tris[0].a, 128);
    ASSERT_EQ(r.lines.size(), 2u);
    EXPECT_FLOAT_EQ(r.lines[1].x, 13.f);
}

}  // namespace
