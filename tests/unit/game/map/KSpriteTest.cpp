/*
 * Checks how a flat sprite takes its picture and scale, and how a perspective sprite bends its
 * picture over a grid mesh. The flat tests load from a PNG written to disk or from a registered
 * atlas frame, then compare the scale with requested height over picture height. The perspective
 * tests share a helper that makes a textured grid. They set an angle, which builds the mesh, and
 * read it back as points, indices and renderer vertices. An angle has to be set before the mesh is
 * read, since none exists earlier.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/render/Image.h"
#include "engine/render/NullRenderer.h"
#include "engine/render/Texture.h"
#include "engine/render/TextureCache.h"
#include "game/map/K3DSprite.h"
#include "game/map/KSprite.h"
#include "support/EngineFixture.h"
#include "unit/game/world/TestFrames.h"

namespace {

using engine::Vec2;
using kavro::K3DSprite;
using kavro::KSprite;

class KSpriteTest : public testing_support::EngineFixture {
protected:
    // A plain PNG of the given size in the test's temporary folder; the path without ".png".
    static std::string writeImage(const std::string& stem, int w, int h) {
        engine::Image img;
        // Four bytes per pixel, so the 16 x 1024 tile needs 65536 bytes.
        img.assign(w, h, std::vector<uint8_t>(static_cast<size_t>(w * h * 4), 200));
        std::string base = testing::TempDir() + "ksprite_" + stem;
        std::string error;
        EXPECT_TRUE(img.savePng(base + ".png", error)) << error;
        return base;
    }

    // A fixture member, so the frames a test adds stay held until that test's body has finished.
    testing_support::TestFrames frames_;
};

TEST_F(KSpriteTest, FileTextureIsDrawnAtTheRequestedHeight) {
    std::string tile = writeImage("tile", 16, 1024);
    KSprite* s = KSprite::create();
    EXPECT_TRUE(s->initTexture(tile, 2048.f, ".png", kavro::FILE_TEXTURE));
    // 2048 requested over 1024 in the file gives 2, and the width takes the same factor, so
    // proportions are kept. The content size below stays in unscaled pixels.
    EXPECT_FLOAT_EQ(s->getScaleX(), 2.f);
    EXPECT_FLOAT_EQ(s->getScaleY(), 2.f);
    EXPECT_EQ(s->getContentSize(), engine::Size(16.f, 1024.f));
    EXPECT_EQ(s->getTextureName(), tile);
    EXPECT_EQ(s->getTextureSuffix(), ".png");
    // The cache key is the full path with its suffix, while the sprite keeps the two apart.
    engine::TextureCache::getInstance().removeTextureForKey(tile + ".png");
}

TEST_F(KSpriteTest, AtlasFrameTextureAndHeightRules) {
    frames_.add("test/map/tile_3.png", 30, 60);
    struct Case {
        float height, scale;
    };
    // The divisor is the frame's height of 60, not its width of 30: 120 / 60 = 2 and 30 / 60 =
    // 0.5.
    const Case cases[] = {{120.f, 2.f}, {30.f, 0.5f}, {0.f, 1.f}, {-40.f, 1.f}};  // 0 or less keeps the scale
    for (const Case& c : cases) {
        SCOPED_TRACE(c.height);
        // A new sprite for each case, so the 1 expected for 0 and -40 is the starting scale and
        // not one left by the case before.
        KSprite* s = KSprite::create();
        EXPECT_TRUE(s->initTexture("test/map/tile_3", c.height, ".png", kavro::FRAME_TEXTURE));
        EXPECT_FLOAT_EQ(s->getScaleX(), c.scale);
        EXPECT_FLOAT_EQ(s->getScaleY(), c.scale);
        // A later setHeight of 0 or less keeps what it has.
        s->setScale(1.5f);
        // 1.5 matches none of the scales in the table, so a reset or a recomputed scale would show
        // up here.
        s->setHeight(0.f);
        s->setHeight(-3.f);
        EXPECT_FLOAT_EQ(s->getScaleX(), 1.5f);
    }
}

TEST_F(KSpriteTest, MissingPictureIsReportedAndLeavesTheSpriteEmpty) {
    KSprite* fromFile = KSprite::create();
    EXPECT_FALSE(fromFile->initTexture(testing::TempDir() + "no_such_tile", 2048.f, ".png", kavro::FILE_TEXTURE));
    EXPECT_EQ(fromFile->getTexture(), nullptr);
    // The requested height must not be applied when loading fails, as there is no picture height
    // to divide by.
    EXPECT_FLOAT_EQ(fromFile->getScaleX(), 1.f);
    KSprite* fromFrame = KSprite::create();
    EXPECT_FALSE(fromFrame->initTexture("test/map/missing", 100.f, ".png", kavro::FRAME_TEXTURE));
    EXPECT_FLOAT_EQ(fromFrame->getScaleY(), 1.f);
}

// --- the perspective sprite -----------------------------------------------------------------

class K3DSpriteTest : public testing_support::EngineFixture {
protected:
    // An 8 x 8 grid over a 100 x 50 picture.
    K3DSprite* rotor() {
        K3DSprite* s = K3DSprite::create(8, 8);
        s->setTexture(engine::Texture::create(100, 50, std::vector<uint8_t>(100 * 50 * 4, 255)));
        // Set before any angle is requested, because setAng clamps against this limit.
        s->maxAngle = 29.f;
        return s;
    }
    // Points are stored row by row, and 8 columns of cells have 9 points across: (0, 1) is index 9
    // and (8, 8) is 80. The reference points into the sprite's own buffer, so a later setAng
    // changes what it shows.
    static const K3DSprite::MeshPoint& at(const K3DSprite* s, int c, int r) {
        return s->getVertices()[static_cast<size_t>(r * (s->getCols() + 1) + c)];
    }
};

TEST_F(K3DSpriteTest, AngleIsKeptWithinItsLimit) {
    struct Case {
        float requested, angle;
    };
    const Case cases[] = {{35.f, 29.f}, {-35.f, -29.f}, {-10.f, -10.f}, {29.f, 29.f}, {0.f, 0.f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.requested);
        K3DSprite* s = rotor();
        s->setAng(c.requested);
        EXPECT_FLOAT_EQ(s->angle, c.angle);
    }
}

TEST_F(K3DSpriteTest, DrawsAsAQuadUntilTheFirstAngleThenAsItsMesh) {
    K3DSprite* s = rotor();
    engine::NullRenderer renderer;
    renderer.beginFrame(engine::Color4F());
    s->draw(&renderer, engine::AffineTransform::identity());
    renderer.endFrame();
    EXPECT_FALSE(s->hasMesh());
    EXPECT_EQ(renderer.lastFrameStats().triangles, 2u);

    // Zero counts as an angle too: the call builds the mesh although the picture is not turned.
    s->setAng(0.f);
    ASSERT_TRUE(s->hasMesh());
    renderer.beginFrame(engine::Color4F());
    s->draw(&renderer, engine::AffineTransform::identity());
    renderer.endFrame();
    EXPECT_EQ(renderer.lastFrameStats().triangles, 8u * 8u * 2u);
    // Neighbouring cells share their corner points through the indices, giving 81 vertices where
    // four for each of the 64 cells would be 256.
    EXPECT_EQ(renderer.lastFrameStats().vertices, 9u * 9u);
}

TEST_F(K3DSpriteTest, MeshAtAngleZeroCoversThePictureExactly) {
    K3DSprite* s = rotor();
    s->setAng(0.f);
    ASSERT_EQ(s->getVertices().size(), 81u);
    for (int r = 0; r <= 8; ++r)
        for (int c = 0; c <= 8; ++c) {
            SCOPED_TRACE(testing::Message() << c << "," << r);
            // Row 0 is the bottom edge and v runs the other way. Point (3, 2) lies at x = 37.5, y
            // = 12.5 with u = 0.375, v = 0.75.
            const K3DSprite::MeshPoint& p = at(s, c, r);
            EXPECT_NEAR(p.x, 100.f * static_cast<float>(c) / 8.f, 1e-3f);
            EXPECT_NEAR(p.y, 50.f * static_cast<float>(r) / 8.f, 1e-3f);
            EXPECT_FLOAT_EQ(p.z, 0.f);
            EXPECT_FLOAT_EQ(p.u, static_cast<float>(c) / 8.f);
            EXPECT_FLOAT_EQ(p.v, static_cast<float>(8 - r) / 8.f);  // the bottom row takes the bottom of the image
            EXPECT_EQ(p.a, 255);
        }
    // What the renderer gets is the same mesh.
    const std::vector<engine::Vertex>& drawn = s->buildVertices(engine::AffineTransform::identity());
    ASSERT_EQ(drawn.size(), 81u);
    EXPECT_NEAR(drawn[80].x, 100.f, 1e-3f);
    EXPECT_NEAR(drawn[80].y, 50.f, 1e-3f);
}

TEST_F(K3DSpriteTest, CellsAreTwoTrianglesInGridOrder) {
    K3DSprite* s = rotor();
    s->setAng(5.f);
    const std::vector<uint16_t>& idx = s->getIndices();
    // 64 cells with two triangles of three indices each make 384. Both triangles of a cell share
    // its diagonal, 0 to 10 in the first cell.
    ASSERT_EQ(idx.size(), 8u * 8u * 6u);
    // Cell (0, 0): points (0,0)=0, (0,1)=9, (1,1)=10, (1,0)=1.
    const uint16_t first[6] = {0, 9, 10, 1, 0, 10};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(idx[static_cast<size_t>(i)], first[i]);
    // Cell (7, 7), the last: (7,7)=70, (7,8)=79, (8,8)=80, (8,7)=71.
    const uint16_t last[6] = {70, 79, 80, 71, 70, 80};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(idx[idx.size() - 6 + static_cast<size_t>(i)], last[i]);
}

TEST_F(K3DSpriteTest, TurnedPictureShrinksOneSideAndGrowsTheOther) {
    struct Case {
        float angle;
        Vec2 lowerLeft, lowerRight;  // grid corners (0, 0) and (8, 0)
    };
    // Worked out apart from the code from the projection: x' = x cos t, d = 1000 - x' sin t, t = -angle.
    const Case cases[] = {
        {20.f, {0.3562f, -1.4149f}, {94.5958f, 1.2711f}},
        {-20.f, {5.4042f, 1.2711f}, {99.6438f, -1.4149f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angle);
        K3DSprite* s = rotor();
        s->setAng(c.angle);
        EXPECT_NEAR(at(s, 0, 0).x, c.lowerLeft.x, 2e-3f);
        EXPECT_NEAR(at(s, 0, 0).y, c.lowerLeft.y, 2e-3f);
        EXPECT_NEAR(at(s, 8, 0).x, c.lowerRight.x, 2e-3f);
        EXPECT_NEAR(at(s, 8, 0).y, c.lowerRight.y, 2e-3f);
        // The picture is symmetric top to bottom and the centre line stays put.
        EXPECT_NEAR(at(s, 0, 8).y, 50.f - at(s, 0, 0).y, 1e-3f);
        EXPECT_NEAR(at(s, 4, 4).x, 50.f, 1e-3f);
        EXPECT_NEAR(at(s, 4, 4).y, 25.f, 1e-3f);
    }
}

TEST_F(K3DSpriteTest, RebuildsReuseTheirBuffers) {
    K3DSprite* s = rotor();
    s->setAng(3.f);
    const K3DSprite::MeshPoint* vertices = s->getVertices().data();
    const uint16_t* indices = s->getIndices().data();
    // The addresses are taken after one full build, when the buffers have their final size. Equal
    // addresses after the sweep mean that changing the angle did not move them to new storage.
    const engine::Vertex* drawn = s->buildVertices(engine::AffineTransform::identity()).data();
    for (float a = -29.f; a <= 29.f; a += 1.f) s->setAng(a);
    EXPECT_EQ(s->getVertices().data(), vertices);
    EXPECT_EQ(s->getIndices().data(), indices);
    EXPECT_EQ(s->buildVertices(engine::AffineTransform::identity()).data(), drawn);
    // Guards against a buffer that is reused but stale: the last vertex has to match the mesh of
    // the sweep's final angle, 29.
    EXPECT_NEAR(s->buildVertices(engine::AffineTransform::identity())[80].x, at(s, 8, 8).x, 1e-4f);
}

TEST_F(K3DSpriteTest, GridMustHaveCells) {
    // One count below 1 is enough to refuse the grid, so callers that pass computed sizes must
    // check for null.
    EXPECT_EQ(K3DSprite::create(0, 8), nullptr);
    EXPECT_EQ(K3DSprite::create(8, -1), nullptr);
    K3DSprite* plain = K3DSprite::create();
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->getCols(), 1);
    EXPECT_EQ(plain->getRows(), 1);
}

}  // namespace
