/*
 * Checks what a Layout hands to the renderer for its background and its clipping. The fixture
 * gives the Director a recording renderer, the tests build panels under a running scene and draw a
 * frame, and the recorded quads and scissor rectangles are then compared in world coordinates.
 * Nothing is recorded until frames() runs, so properties have to be set before it.
 */
#include <gtest/gtest.h>

#include "UiFixture.h"
#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "engine/ui/Layout.h"

namespace {

using engine::Color3B;
using engine::Rect;
using engine::ui::Layout;

class LayoutDraw : public ui_test::UiFixture {
protected:
    // The base set-up comes first, and the Director gets the renderer after it; TearDown() undoes
    // the two in reverse.
    void SetUp() override {
        UiFixture::SetUp();
        engine::Director::getInstance()->setRenderer(&renderer);
    }
    void TearDown() override {
        // The Director is a singleton that outlives this fixture, while the renderer is a member
        // of it. Left set, the pointer would dangle after the test.
        engine::Director::getInstance()->setRenderer(nullptr);
        UiFixture::TearDown();
    }
    Layout* makePanel(engine::Node* parent) {
        Layout* l = Layout::create();
        l->setContentSize({300.f, 200.f});
        l->setPosition(100.f, 50.f);
        l->setBackGroundColorType(Layout::BackGroundColorType::SOLID);
        l->setBackGroundColor(Color3B(200, 100, 50));
        parent->addChild(l);
        return l;
    }
    ui_test::RecordingRenderer renderer;
};

// One row of the alpha table: three opacities from 0 to 255 that are multiplied as fractions of
// 255, and the vertex alpha that results.
struct OpacityCase {
    const char* name;
    uint8_t backgroundOpacity;
    uint8_t nodeOpacity;
    uint8_t parentOpacity;
    uint8_t expectedAlpha;
};

// With "both", 150 * 128 / 255 = 75.3, which is stored as 75. Colour channels are not scaled: red
// stays 200 in all rows.
TEST_F(LayoutDraw, BackgroundAlphaIsItsOwnOpacityTimesTheDisplayedOpacity) {
    const OpacityCase cases[] = {
        {"opaque", 255, 255, 255, 255},           {"row background 150", 150, 255, 255, 150},
        {"half-faded panel", 255, 128, 255, 128}, {"both", 150, 128, 255, 75},
        {"faded parent", 255, 255, 102, 102},
    };
    for (const OpacityCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a reset engine, so no panel of the previous case adds a quad; the
        // renderer is then set again before the scene runs.
        resetEngine();
        engine::Director::getInstance()->setRenderer(&renderer);
        engine::Scene* scene = runScene();
        engine::Node* holder = engine::Node::create();
        scene->addChild(holder);
        holder->setOpacity(c.parentOpacity);
        Layout* panel = makePanel(holder);
        panel->setBackGroundColorOpacity(c.backgroundOpacity);
        panel->setOpacity(c.nodeOpacity);
        frames(1);
        auto quads = renderer.solidQuads();
        ASSERT_EQ(quads.size(), 1u);
        ASSERT_EQ(quads[0].vertices.size(), 4u);
        for (const engine::Vertex& v : quads[0].vertices) {
            EXPECT_EQ(v.a, c.expectedAlpha);
            EXPECT_EQ(v.r, 200);
        }
        // Vertex 0 lies on the left edge at x = 100, vertex 2 on the top edge at y = 50 + 200 =
        // 250.
        EXPECT_FLOAT_EQ(quads[0].vertices[0].x, 100.f);
        EXPECT_FLOAT_EQ(quads[0].vertices[2].y, 250.f);
    }
}

TEST_F(LayoutDraw, NoBackgroundOrZeroOpacityDrawsNothing) {
    engine::Scene* scene = runScene();
    Layout* a = makePanel(scene);
    a->setBackGroundColorOpacity(0);  // the head-up display's see-through layout
    Layout* b = makePanel(scene);
    b->setBackGroundColorType(Layout::BackGroundColorType::NONE);
    frames(1);
    EXPECT_TRUE(renderer.solidQuads().empty());
}

TEST_F(LayoutDraw, GradientRunsFromTheTopColourDownToTheBottomOne) {
    Layout* l = makePanel(runScene());
    l->setBackGroundColorType(Layout::BackGroundColorType::GRADIENT);
    l->setBackGroundColor(Color3B(255, 0, 0), Color3B(0, 0, 255));
    frames(1);
    auto quads = renderer.solidQuads();
    ASSERT_EQ(quads.size(), 1u);
    for (const engine::Vertex& v : quads[0].vertices) {
        // The panel spans y from 50 to 250, so its corners lie well to either side of 100.
        bool top = v.y > 100.f;
        EXPECT_EQ(v.r, top ? 255 : 0);
        EXPECT_EQ(v.b, top ? 0 : 255);
    }
}

TEST_F(LayoutDraw, ClippingNestsAsTheIntersectionAndIsBalanced) {
    engine::Scene* scene = runScene();
    Layout* outer = makePanel(scene);  // 100..400 x 50..250
    outer->setClippingEnabled(true);
    Layout* inner = Layout::create();
    inner->setContentSize({300.f, 300.f});
    inner->setPosition(200.f, 100.f);  // world 300..600 x 150..450
    inner->setClippingEnabled(true);
    outer->addChild(inner);
    Layout* plain = makePanel(scene);  // no clipping: no scissor
    (void)plain;
    frames(1);
    ASSERT_EQ(renderer.scissors.size(), 2u);
    EXPECT_EQ(renderer.scissors[0], Rect(100.f, 50.f, 300.f, 200.f));
    // The overlap of outer and inner: x 300..400, y 150..250. Without the intersection, the inner
    // layout would draw outside its clipping parent.
    EXPECT_EQ(renderer.scissors[1], Rect(300.f, 150.f, 100.f, 100.f));
    // Back at zero, so each scissor that was pushed was also popped.
    EXPECT_EQ(renderer.depth, 0);

    outer->setVisible(false);
    frames(1);
    EXPECT_TRUE(renderer.scissors.empty()) << "a hidden layout clips nothing";
}

}  // namespace
