/*
 * Checks the geometry a sprite hands to the renderer: vertex positions, texture coordinates and
 * colours, worked out by hand for small frames. Tests build a frame over a shared blank texture,
 * set sprite state, then call buildVertices with a transform and compare corners. Positions are in
 * node space with y up, while texture rows count downwards, so the two vertical axes run opposite
 * ways. The last tests cover sprite creation and the shader program, including its uniform version
 * counter. Nothing is drawn.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/Node.h"
#include "engine/render/ShaderProgram.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteFrame.h"
#include "unit/engine/render/RenderFixture.h"

using namespace engine;

namespace {

class SpriteQuad : public render_test::RenderFixture {
protected:
    // A 32x32 texture so uv values are easy fractions; made after the fixture's
    // reset, which drains the autorelease pool.
    void SetUp() override {
        RenderFixture::SetUp();
        tex = blankTexture(32, 32);
    }

    // Held without a retain, so a test that drains the autorelease pool must keep the texture
    // alive some other way.
    Texture* tex = nullptr;

    static void expectXY(const Vertex& v, float x, float y, const char* which) {
        EXPECT_FLOAT_EQ(v.x, x) << which;
        EXPECT_FLOAT_EQ(v.y, y) << which;
    }
    static void expectUV(const Vertex& v, float u, float vv, const char* which) {
        EXPECT_FLOAT_EQ(v.u, u) << which;
        EXPECT_FLOAT_EQ(v.v, vv) << which;
    }
};

// Quad order: bottom left, bottom right, top right, top left (node space, y up).
TEST_F(SpriteQuad, PlainFrameCoversItsRectAndSamplesItUpright) {
    Sprite* s = Sprite::createWithSpriteFrame(SpriteFrame::create(tex, Rect(8, 4, 8, 16)));
    EXPECT_EQ(s->getContentSize(), Size(8, 16));
    EXPECT_EQ(s->getAnchorPoint(), Vec2(0.5f, 0.5f));
    const auto& v = s->buildVertices(AffineTransform::identity());
    ASSERT_EQ(v.size(), 4u);
    expectXY(v[0], 0, 0, "bl");
    expectXY(v[2], 8, 16, "tr");
    // Texture rows run top down: the quad's top edge samples the rect's first row.
    expectUV(v[0], 8.f / 32, 20.f / 32, "bl");
    // Right edge is x 8 + width 8 = 16 and bottom row is y 4 + height 16 = 20, each divided by the
    // texture side of 32.
    expectUV(v[1], 16.f / 32, 20.f / 32, "br");
    expectUV(v[2], 16.f / 32, 4.f / 32, "tr");
    expectUV(v[3], 8.f / 32, 4.f / 32, "tl");
}

TEST_F(SpriteQuad, WorldTransformIsAppliedToTheVertices) {
    Node* parent = Node::create();
    parent->setPosition(100, 200);
    Sprite* s = Sprite::createWithSpriteFrame(SpriteFrame::create(tex, Rect(0, 0, 10, 20)));
    s->setPosition(5, 5);
    s->setRotation(90.f);  // clockwise
    parent->addChild(s);
    // The parent is neither turned nor scaled, so the sprite's anchor lands at the plain sum of
    // both positions. The comparison below allows a small error because the sine and cosine of 90
    // degrees are not exact in floating point.
    const auto& v = s->buildVertices(s->getNodeToWorldTransform());
    // Anchor at the centre (105, 205); the bottom-left corner (-5, -10) turns to (-10, 5).
    EXPECT_NEAR(v[0].x, 95.f, 1e-4);
    EXPECT_NEAR(v[0].y, 210.f, 1e-4);
}

TEST_F(SpriteQuad, TrimmedFrameSitsAtItsOffsetInsideTheOriginalBox) {
    // 4x6 of a 10x10 original, moved 2 right and 1 down from the centre.
    Sprite* s =
        Sprite::createWithSpriteFrame(SpriteFrame::create(tex, Rect(0, 0, 4, 6), false, Vec2(2, -1), Size(10, 10)));
    EXPECT_EQ(s->getContentSize(), Size(10, 10));
    const auto& v = s->buildVertices(AffineTransform::identity());
    // Left edge is (10 - 4) / 2 + 2 = 5 and bottom is (10 - 6) / 2 - 1 = 1. Adding the 4x6 size
    // gives the top right at (9, 7).
    expectXY(v[0], 5, 1, "bl");
    expectXY(v[2], 9, 7, "tr");

    s->setFlippedX(true);  // mirrored about the untrimmed box, offset included
    // The checks on the first result are finished before this second build, so the test holds even
    // if both references name one buffer.
    const auto& f = s->buildVertices(AffineTransform::identity());
    // Mirroring in a box 10 wide turns x into 10 - x. The left corner at 5 maps onto itself, so it
    // is the right corner, 9 to 1, that shows the flip took place.
    EXPECT_FLOAT_EQ(f[0].x, 5.f);
    EXPECT_FLOAT_EQ(f[1].x, 1.f);
    EXPECT_FLOAT_EQ(f[0].u, 0.f) << "the texels stay put, only the positions mirror";
}

TEST_F(SpriteQuad, RotatedFrameReadsTheRegionTurnedClockwise) {
    // Upright 6x10 stored turned clockwise: 10 texels wide, 6 high at (8,4).
    Sprite* s = Sprite::createWithSpriteFrame(SpriteFrame::create(tex, Rect(8, 4, 6, 10), true));
    // The rect's size is the upright one. In the texture the sides swap, so the region read runs
    // from x 8 to 8 + 10 = 18 and from y 4 to 4 + 6 = 10.
    EXPECT_EQ(s->getContentSize(), Size(6, 10));
    const auto& v = s->buildVertices(AffineTransform::identity());
    expectXY(v[2], 6, 10, "tr");
    // The upright top-left corner went to the stored top-right, and so on round.
    expectUV(v[3], 18.f / 32, 4.f / 32, "tl");
    // Moving right along the sprite's top edge moves down the stored region: u stays at 18 while v
    // goes from 4 to 10.
    expectUV(v[2], 18.f / 32, 10.f / 32, "tr");
    expectUV(v[1], 8.f / 32, 10.f / 32, "br");
    expectUV(v[0], 8.f / 32, 4.f / 32, "bl");
}

TEST_F(SpriteQuad, FlipsMirrorThePositionsAboutTheContentBox) {
    struct Case {
        bool x, y;
        Vec2 bl;
    };
    // The expected point is where the unflipped bottom-left vertex ends up: x becomes 8 - 0 and y
    // becomes 16 - 0 when that axis is flipped.
    const Case cases[] = {{false, false, {0, 0}}, {true, false, {8, 0}}, {false, true, {0, 16}}, {true, true, {8, 16}}};
    Sprite* s = Sprite::createWithSpriteFrame(SpriteFrame::create(tex, Rect(0, 0, 8, 16)));
    for (const Case& c : cases) {
        // Both flags are set in each row because one sprite is reused, and a flip left from the
        // row before would shift the result.
        s->setFlippedX(c.x);
        s->setFlippedY(c.y);
        const auto& v = s->buildVertices(AffineTransform::identity());
        expectXY(v[0], c.bl.x, c.bl.y, c.x ? (c.y ? "xy" : "x") : (c.y ? "y" : "none"));
        // The vertex keeps sampling the bottom row of the rect, 16 / 32 = 0.5, however its
        // position moves.
        EXPECT_FLOAT_EQ(v[0].u, 0.f);
        EXPECT_FLOAT_EQ(v[0].v, 0.5f);
    }
}

TEST_F(SpriteQuad, VertexColourIsTheDisplayedColourAndCascadedOpacity) {
    Node* parent = Node::create();
    parent->setOpacity(128);
    Sprite* s = Sprite::createWithTexture(tex);
    s->setColor(Color3B(10, 20, 30));
    s->setOpacity(128);
    parent->addChild(s);
    const auto& v = s->buildVertices(AffineTransform::identity());
    for (const Vertex& x : v) {
        EXPECT_EQ(x.r, 10);
        EXPECT_EQ(x.g, 20);
        EXPECT_EQ(x.b, 30);
        // Opacities multiply down the tree: 128 * 128 / 255 is about 64.25, stored as 64.
        EXPECT_EQ(x.a, 64);
    }
    parent->setOpacity(255);
    // Nothing on the sprite itself was touched. A displayed opacity cached at the first build
    // would still give 64 instead of the sprite's own 128.
    EXPECT_EQ(s->buildVertices(AffineTransform::identity())[0].a, 128) << "follows the parent's change";
}

TEST_F(SpriteQuad, MeshReplacesTheQuadWithUvInTheFrameRegion) {
    Sprite* s = Sprite::createWithSpriteFrame(SpriteFrame::create(tex, Rect(8, 0, 16, 8)));
    // Each mesh vertex pairs a position in the node with a uv from 0 to 1 inside the frame, where
    // v grows downwards. The rect starts at x 8 and is 16 wide, so the apex u of 0.5 becomes 8 +
    // 0.5 * 16 = 16.
    s->setMesh({{{0, 0}, {0, 1}}, {{16, 0}, {1, 1}}, {{8, 8}, {0.5f, 0}}}, {0, 1, 2});
    ASSERT_TRUE(s->hasMesh());
    const auto& v = s->buildVertices(AffineTransform::translation(100, 0));
    ASSERT_EQ(v.size(), 3u);
    expectXY(v[2], 108, 8, "apex");
    expectUV(v[0], 8.f / 32, 8.f / 32, "left foot");
    expectUV(v[2], 16.f / 32, 0.f, "apex");

    s->setFlippedX(true);
    // A mesh flips differently from the quad: u is mirrored within the frame, so 0 acts as 1 and
    // gives 8 + 16 = 24.
    EXPECT_FLOAT_EQ(s->buildVertices(AffineTransform::identity())[0].u, 24.f / 32) << "flip mirrors the uv";

    // One vertex is supplied but the indices reach 2. The bad mesh is refused and the earlier one
    // is not kept either, so the sprite falls back to its four-corner quad.
    s->setMesh({{{0, 0}, {0, 0}}}, {0, 1, 2});  // index past the vertices
    EXPECT_FALSE(s->hasMesh());
    EXPECT_EQ(s->buildVertices(AffineTransform::identity()).size(), 4u);
}

TEST_F(SpriteQuad, MeshOnARotatedFrameFollowsTheRotation) {
    Sprite* s = Sprite::createWithSpriteFrame(SpriteFrame::create(tex, Rect(8, 4, 6, 10), true));
    // On a turned frame the mesh axes swap too: texture x is 8 + 10 * (1 - v) and texture y is 4 +
    // 6 * u. For the top right, uv (1, 0) gives (18, 10).
    s->setMesh({{{0, 10}, {0, 0}}, {{6, 10}, {1, 0}}, {{0, 0}, {0, 1}}}, {0, 1, 2});
    const auto& v = s->buildVertices(AffineTransform::identity());
    // Same corners as the quad: top left, top right, bottom left.
    expectUV(v[0], 18.f / 32, 4.f / 32, "tl");
    expectUV(v[1], 18.f / 32, 10.f / 32, "tr");
    expectUV(v[2], 8.f / 32, 4.f / 32, "bl");
}

TEST_F(SpriteQuad, FactoriesReturnNullForWhatIsNotThere) {
    EXPECT_EQ(Sprite::create(dir_.file("missing.png")), nullptr);
    EXPECT_EQ(Sprite::createWithSpriteFrameName("no such frame"), nullptr);
    EXPECT_EQ(Sprite::createWithSpriteFrame(nullptr), nullptr);
    EXPECT_EQ(Sprite::createWithTexture(nullptr), nullptr);

    // A sprite made from a file takes the whole picture as its frame, so its content size is the
    // image size.
    Sprite* fromFile = Sprite::create(writePng("p.png", 12, 6));
    ASSERT_NE(fromFile, nullptr);
    EXPECT_EQ(fromFile->getContentSize(), Size(12, 6));

    SpriteFrame* f = SpriteFrame::create(tex, Rect(0, 0, 4, 4));
    SpriteFrameCache::getInstance().addSpriteFrame(f, "known");
    Sprite* s = Sprite::createWithSpriteFrameName("known");
    ASSERT_NE(s, nullptr);
    EXPECT_FALSE(s->setSpriteFrame("unknown"));
    EXPECT_EQ(s->getSpriteFrame(), f) << "a failed swap keeps the frame";
}

TEST_F(SpriteQuad, NullProgramRestoresTheDefault) {
    Sprite* s = Sprite::create();
    EXPECT_EQ(s->getProgram(), ShaderProgram::getDefault());
    // The sources equal the default ones, but this is a separate program object, so comparing
    // pointers tells the two apart.
    ShaderProgram* p = ShaderProgram::createWithSource(ShaderProgram::standardVertexSource(),
                                                       ShaderProgram::standardFragmentSource(), "copy");
    s->setProgram(p);
    EXPECT_EQ(s->getProgram(), p);
    s->setProgram(nullptr);
    EXPECT_EQ(s->getProgram(), ShaderProgram::getDefault());
}

TEST(ShaderProgramUniforms, VersionMovesOnlyWhenAValueChanges) {
    // These strings are not GLSL. Creating a program and setting uniforms must therefore work
    // without compiling anything.
    ShaderProgram* p = ShaderProgram::createWithSource("v", "f");
    uint32_t v0 = p->uniformsVersion();
    p->setUniformFloat("a", 1.f);
    uint32_t v1 = p->uniformsVersion();
    EXPECT_NE(v1, v0);
    p->setUniformFloat("a", 1.f);
    EXPECT_EQ(p->uniformsVersion(), v1) << "same value: nothing to upload";
    p->setUniformVec2("b", Vec2(1, 2));
    p->setUniformVec4("c", Color4F(1, 2, 3, 4));
    // Setting "a" twice replaces its value, so three names remain after four calls.
    ASSERT_EQ(p->uniforms().size(), 3u);
    EXPECT_EQ(p->uniforms().at("b").kind, 2);
    EXPECT_EQ(p->uniforms().at("c").v[3], 4.f);
    // There is no fixture in this test, so the pool holding the program is emptied by hand.
    engine::AutoreleasePool::getInstance().clear();
}

TEST(ShaderProgramSources, DefaultShadersAreGlslEs100WithPrecision) {
    for (const std::string* src : {&ShaderProgram::standardVertexSource(), &ShaderProgram::standardFragmentSource()}) {
        // Searching backwards from position 0 can only match at the very start, so this is a
        // prefix test. GLSL accepts only blanks and comments before the version line.
        EXPECT_EQ(src->rfind("#version 100\n", 0), 0u);
        EXPECT_NE(src->find("precision "), std::string::npos);
    }
    EXPECT_NE(ShaderProgram::standardVertexSource().find("u_projection"), std::string::npos);
    EXPECT_NE(ShaderProgram::standardFragmentSource().find("u_texture"), std::string::npos);
}

}  // namespace
