/*
 * Counts the draw calls that a frame of sprites and shapes costs on the headless renderer. The
 * fixture installs its own renderer in the Director and runs an empty scene; the tests add nodes,
 * run a frame through drawn() and read the counters of that frame. The draw call count shows where
 * one batch ended and the next began, and the last test compares buffer addresses instead, to see
 * that vertex storage is reused.
 */
#include <gtest/gtest.h>

#include "engine/core/Scene.h"
#include "engine/render/DrawNode.h"
#include "engine/render/NullRenderer.h"
#include "engine/render/ShaderProgram.h"
#include "engine/render/Sprite.h"
#include "unit/engine/render/RenderFixture.h"

using namespace engine;

namespace {

// The headless renderer batches as the GL one does, so its counts stand for a desktop frame.
class Batching : public render_test::RenderFixture {
protected:
    void SetUp() override {
        // The base set-up comes first, since the renderer and the scene are installed on top of
        // what it prepares.
        RenderFixture::SetUp();
        Director::getInstance()->setRenderer(&renderer);
        scene = runScene();
        frames(1);
    }
    void TearDown() override {
        // The renderer is a member of the fixture, so the Director must let go of it before the
        // fixture is destroyed.
        Director::getInstance()->setRenderer(nullptr);
        RenderFixture::TearDown();
    }
    Sprite* add(Texture* t) {
        Sprite* s = Sprite::createWithTexture(t);
        scene->addChild(s);
        return s;
    }
    // Runs one whole frame, so the numbers cover just the nodes that are in the scene at the time
    // of the call.
    const RenderStats& drawn() {
        frames(1);
        return renderer.lastFrameStats();
    }

    NullRenderer renderer;
    Scene* scene = nullptr;
};

TEST_F(Batching, SpritesOfOneAtlasAreOneDrawCall) {
    Texture* atlas = blankTexture(64, 64);
    for (int i = 0; i < 2000; ++i) {
        // Eight different 8x8 frames, at x = 0, 8 and so on to 56, take turns in the 64 pixel wide
        // atlas. Different texture areas must not split the batch.
        Sprite* s = Sprite::createWithSpriteFrame(SpriteFrame::create(atlas, Rect((i % 8) * 8, 0, 8, 8)));
        s->setPosition(static_cast<float>(i), 10.f);
        scene->addChild(s);
    }
    const RenderStats& st = drawn();
    EXPECT_EQ(st.drawCalls, 1u);
    // Each sprite is still submitted as its own command, and a quad is two triangles: 2000 * 2 =
    // 4000.
    EXPECT_EQ(st.commands, 2000u);
    EXPECT_EQ(st.triangles, 4000u);
}

TEST_F(Batching, EachChangeOfStateStartsABatch) {
    // Held across cases: each case's frames drain the autorelease pool.
    RefPtr<Texture> keepA = blankTexture(4, 4), keepB = blankTexture(4, 4);
    RefPtr<ShaderProgram> keepOther = ShaderProgram::createWithSource(ShaderProgram::standardVertexSource(),
                                                                      ShaderProgram::standardFragmentSource(), "other");
    Texture* a = keepA.get();
    Texture* b = keepB.get();
    ShaderProgram* other = keepOther.get();
    struct Case {
        const char* label;
        void (*setup)(Sprite* s, int i, Texture* a, Texture* b, ShaderProgram* other);
        uint32_t drawCalls;
    };
    // A batch ends only where neighbours differ. With 100 sprites that alternate, every sprite
    // starts a new one, which gives 100; split into halves, the only change is at sprite 50, which
    // gives 2.
    const Case cases[] = {
        {"alternating textures",
         [](Sprite* s, int i, Texture* a, Texture* b, ShaderProgram*) { s->setTexture(i % 2 ? b : a); }, 100},
        {"alternating programs",
         [](Sprite* s, int i, Texture*, Texture*, ShaderProgram* p) { s->setProgram(i % 2 ? p : nullptr); }, 100},
        {"alternating blend",
         [](Sprite* s, int i, Texture*, Texture*, ShaderProgram*) {
             s->setBlendFunc(i % 2 ? kBlendAdditive : kBlendAlpha);
         },
         100},
        {"textures grouped in halves",
         [](Sprite* s, int i, Texture* a, Texture* b, ShaderProgram*) { s->setTexture(i < 50 ? a : b); }, 2},
        {"default program named or not",
         [](Sprite* s, int i, Texture*, Texture*, ShaderProgram*) {
             // A null program stands for the default one, so naming it explicitly must not count
             // as a change.
             s->setProgram(i % 2 ? ShaderProgram::getDefault() : nullptr);
         },
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The sprites of the case before would otherwise be drawn and counted again.
        scene->removeAllChildren();
        for (int i = 0; i < 100; ++i) c.setup(add(a), i, a, b, other);
        EXPECT_EQ(drawn().drawCalls, c.drawCalls);
    }
}

TEST_F(Batching, SixteenBitIndexLimitSplitsALongBatch) {
    // 16384 * 4 = 65536 vertices, numbered 0 to 65535, which is all that a 16-bit index can reach.
    Texture* atlas = blankTexture(4, 4);
    // 4 vertices each: 16384 sprites fill one batch exactly, one more needs a second.
    for (int i = 0; i < 16384; ++i) add(atlas);
    EXPECT_EQ(drawn().drawCalls, 1u);
    add(atlas);
    EXPECT_EQ(drawn().drawCalls, 2u);
}

TEST_F(Batching, DebugLinesScissorsAndHiddenNodes) {
    Texture* atlas = blankTexture(4, 4);
    add(atlas);
    DrawNode* d = DrawNode::create();
    d->drawLine(Vec2(0, 0), Vec2(10, 10), Color4F());
    d->drawSolidRect(Vec2(0, 0), Vec2(10, 10), Color4F());
    scene->addChild(d);
    add(atlas);
    // sprite | solid rect (untextured) | lines | sprite
    EXPECT_EQ(drawn().drawCalls, 4u);

    d->setVisible(false);
    EXPECT_EQ(drawn().drawCalls, 1u) << "a hidden node submits nothing and keeps the sprites together";

    renderer.beginFrame(Color4F());
    // The vertex and index pointers are null because this renderer needs only the counts, 4 and 6
    // for a quad.
    renderer.drawTriangles(atlas, nullptr, kBlendAlpha, nullptr, 4, nullptr, 6);
    renderer.pushScissor(Rect(0, 0, 5, 5));
    renderer.drawTriangles(atlas, nullptr, kBlendAlpha, nullptr, 4, nullptr, 6);
    renderer.popScissor();
    renderer.drawTriangles(atlas, nullptr, kBlendAlpha, nullptr, 4, nullptr, 6);
    renderer.endFrame();
    // Texture, program and blend are the same in all three calls, so only the scissor splits them:
    // before, inside and after it.
    EXPECT_EQ(renderer.lastFrameStats().drawCalls, 3u);
}

TEST_F(Batching, DrawingAllocatesNothingOnceWarm) {
    Texture* atlas = blankTexture(4, 4);
    Sprite* s = add(atlas);
    // A mesh of five vertices and three triangles, so that a sprite which is not a plain quad is
    // covered too.
    s->setMesh({{{0, 0}, {0, 0}}, {{1, 0}, {1, 0}}, {{0, 1}, {0, 1}}, {{1, 1}, {1, 1}}, {{2, 2}, {1, 1}}},
               {0, 1, 2, 1, 3, 2, 2, 3, 4});
    Sprite* quad = add(atlas);
    frames(1);
    // Taken after a first frame, when the buffers have reached their size. If a later build had to
    // allocate anew, the address would be expected to move.
    const Vertex* meshData = s->buildVertices(AffineTransform::identity()).data();
    const Vertex* quadData = quad->buildVertices(AffineTransform::identity()).data();
    frames(3);
    EXPECT_EQ(s->buildVertices(AffineTransform::identity()).data(), meshData) << "scratch reused";
    EXPECT_EQ(quad->buildVertices(AffineTransform::identity()).data(), quadData) << "scratch reused";
}

}  // namespace
