/*
 * Checks how labels measure, wrap and align text, and how their glyphs reach the atlas and the
 * renderer. Size and lines are known as soon as a label is created or changed, while glyph quads
 * and texture come later, with the first draw or a call to updateContent(). Tests of layout
 * therefore need no renderer; those that draw install a local NullRenderer and remove it from the
 * Director before it goes out of scope. No glyph metrics are written down: expected sizes come
 * from other labels or leave a tolerance.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "engine/core/Scene.h"
#include "engine/render/Label.h"
#include "engine/render/NullRenderer.h"
#include "support/EngineFixture.h"

using namespace engine;

namespace {

class LabelLayout : public testing_support::EngineFixture {};

TEST_F(LabelLayout, MeasurementIsImmediateAndTheSameEveryTime) {
    Label* a = Label::create("Stage 12", "", 40.f);
    Label* b = Label::create("", "", 40.f);
    ASSERT_GT(a->getContentSize().width, 0.f);
    ASSERT_GT(a->getLineHeight(), 0);
    EXPECT_FLOAT_EQ(a->getContentSize().height, static_cast<float>(a->getLineHeight()));
    EXPECT_EQ(b->getContentSize(), Size(0, 0)) << "empty text is empty";
    b->setString("Stage 12");
    EXPECT_EQ(b->getContentSize(), a->getContentSize()) << "measured by setString, before any drawing";
    EXPECT_EQ(a->getTexture(), nullptr) << "the glyphs wait for the first draw";

    Size small = a->getContentSize();
    a->setFontSize(80.f);
    // Twice the font size should give about twice the size; 1.8 leaves room for glyph metrics that
    // are rounded to whole pixels.
    EXPECT_GT(a->getContentSize().width, small.width * 1.8f);
    EXPECT_GT(a->getContentSize().height, small.height * 1.8f);
    a->setString("Stage 12 and more");
    EXPECT_GT(a->getContentSize().width, small.width * 2.f);
}

TEST_F(LabelLayout, NewlinesAndWidthWrapMakeLines) {
    Label* l = Label::create("one\ntwo\n\nfour", "", 30.f);
    // The two newlines in a row make an empty third line, which takes up height like the others.
    ASSERT_EQ(l->getLines().size(), 4u);
    EXPECT_EQ(l->getLines()[2], "");
    EXPECT_FLOAT_EQ(l->getContentSize().height, 4.f * l->getLineHeight());

    Label* single = Label::create("the quick brown fox jumps over the lazy dog", "", 30.f);
    float full = single->getContentSize().width;
    // A height of 0 leaves the height to the text. At a width of full / 2.5 two lines could hold
    // only about 80 percent of the text, so at least three are needed.
    Label* wrapped = Label::create(single->getString(), "", 30.f, Size(full / 2.5f, 0));
    EXPECT_GE(wrapped->getLines().size(), 3u);
    EXPECT_FLOAT_EQ(wrapped->getContentSize().width, full / 2.5f) << "a set width is the width";
    EXPECT_FLOAT_EQ(wrapped->getContentSize().height, wrapped->getLines().size() * 1.f * wrapped->getLineHeight());
    std::string rejoined;
    for (const std::string& line : wrapped->getLines()) {
        // Measures the line again in a label without a set width, since the wrapped label reports
        // the box and not its text.
        Label* probe = Label::create(line, "", 30.f);
        EXPECT_LE(probe->getContentSize().width, full / 2.5f) << line;
        // The space at which a line is broken belongs to neither line, which is why one space is
        // put back when joining them.
        EXPECT_EQ(line.front() == ' ' || line.back() == ' ', false) << "'" << line << "'";
        rejoined += (rejoined.empty() ? "" : " ") + line;
    }
    EXPECT_EQ(rejoined, single->getString()) << "wrapping loses no word";

    wrapped->setDimensions(Size(full / 2.5f, 500.f));
    EXPECT_EQ(wrapped->getContentSize(), Size(full / 2.5f, 500.f)) << "both dimensions fix the box";
}

TEST_F(LabelLayout, AWordWiderThanTheLineIsCutBetweenCharacters) {
    Label* probe = Label::create("MMMM", "", 30.f);
    float fourM = probe->getContentSize().width;
    // One pixel more than four letters need, so a fifth cannot fit: 12 letters make 3 lines of 4.
    Label* l = Label::create("MMMMMMMMMMMM", "", 30.f, Size(fourM + 1.f, 0));
    ASSERT_EQ(l->getLines().size(), 3u);
    for (const std::string& line : l->getLines()) EXPECT_EQ(line, "MMMM");
}

TEST_F(LabelLayout, AlignmentMovesTheInkInsideTheBox) {
    NullRenderer renderer;
    Director::getInstance()->setRenderer(&renderer);
    Scene* scene = runScene();
    // Returns the first and last column the single glyph covers, relative to the label's box.
    // Earlier labels stay in the scene, but only the new one is read.
    auto inkColumns = [&](TextHAlignment h) {
        Label* l = Label::create("i", "", 30.f, Size(200, 0), h);
        scene->addChild(l);
        frames(1);
        // Both start outside the 200 pixel box, so the first quad replaces them.
        int minX = 1000, maxX = -1;
        for (const Label::GlyphQuad& q : l->getGlyphQuads()) {
            minX = std::min(minX, q.x + q.clipX0);
            // clipX1 is one past the last column, hence the minus one.
            maxX = std::max(maxX, q.x + q.clipX1 - 1);
        }
        EXPECT_EQ(l->getGlyphQuads().size(), 1u);
        return std::make_pair(minX, maxX);
    };
    auto left = inkColumns(TextHAlignment::LEFT);
    auto centre = inkColumns(TextHAlignment::CENTER);
    auto right = inkColumns(TextHAlignment::RIGHT);
    EXPECT_LT(left.second, 20);
    // The middle of the box is 100; the slack allows for uneven space at the two sides of the
    // glyph.
    EXPECT_NEAR((centre.first + centre.second) / 2.0, 100.0, 6.0);
    EXPECT_GT(right.first, 180);
    EXPECT_LE(right.second, 199) << "the quad stays inside the box";
    // The renderer is a local of this test, so the Director must not keep its address.
    Director::getInstance()->setRenderer(nullptr);
}

// The glyphs land in the font's atlas where the quads say, the same pixels SDL_ttf draws for the line.
TEST_F(LabelLayout, AtlasHoldsTheInkUnderEveryQuad) {
    Label* l = Label::create("Hg 1", "", 30.f);
    // Lays out the glyphs without a frame, so the atlas can be inspected directly.
    l->updateContent();
    Texture* atlas = l->getTexture();
    ASSERT_NE(atlas, nullptr);
    ASSERT_TRUE(atlas->hasPixels());
    ASSERT_EQ(l->getGlyphQuads().size(), 3u) << "the space has no ink and no quad";
    for (const Label::GlyphQuad& q : l->getGlyphQuads()) {
        int ink = 0;
        // Clip columns and rows are relative to the glyph's slot. The slot's position plus x and y
        // gives the atlas pixel, row * width + column, and at 4 bytes a pixel the fourth, at + 3,
        // is its alpha.
        for (int y = q.clipY0; y < q.clipY1; ++y)
            for (int x = q.clipX0; x < q.clipX1; ++x)
                ink += atlas->pixels()[(static_cast<size_t>(q.slot.y + y) * atlas->getPixelsWide() + q.slot.x + x) * 4 +
                                       3] > 128;
        EXPECT_GT(ink, 10) << static_cast<char>(q.codepoint);
    }
    Label* same = Label::create("1gH", "", 30.f);
    same->updateContent();
    // The text differs from the first label's, so the atlas is shared by font and size and not by
    // string.
    EXPECT_EQ(same->getTexture(), atlas) << "one atlas per font and size";
    Label* bigger = Label::create("1gH", "", 60.f);
    bigger->updateContent();
    EXPECT_NE(bigger->getTexture(), atlas);
}

// The box is as wide as the glyphs placed one by one: however the font library measures the line (shaped or
// kerned, as some builds of it do), no glyph loses its ink at the box's edge.
TEST_F(LabelLayout, TheBoxHoldsTheInkOfEveryGlyph) {
    // Pairs such as AV, To and LT are commonly kerned, which makes a measured line narrower than
    // its glyphs set side by side.
    for (const char* text : {"Total of all stages", "AVAVAV", "WAVE To", "LT Yo", "f", "1 430"}) {
        for (float size : {20.f, 34.f, 61.f}) {
            Label* l = Label::create(text, "", size);
            l->updateContent();
            for (const Label::GlyphQuad& q : l->getGlyphQuads()) {
                // The quad's box has a pixel of margin on each side; the ink lies inside it.
                EXPECT_LE(q.clipX0, 1) << text << " at " << size << ": " << static_cast<char>(q.codepoint);
                // The clip may take at most the one margin pixel on the right, as on the left;
                // anything more would cut into the ink.
                EXPECT_GE(q.clipX1, q.boxW - 1) << text << " at " << size << ": " << static_cast<char>(q.codepoint);
            }
        }
    }
}

TEST_F(LabelLayout, MissingFontGivesOneErrorLineAndAnEmptyLabel) {
    // Capturing starts before the first label is made, since creating it is what reports the
    // missing font.
    testing::internal::CaptureStderr();
    Label* l = Label::create("hello", "no-such-font-anywhere.ttf", 30.f);
    l->setString("hello again");
    Label* m = Label::create("more", "no-such-font-anywhere.ttf", 20.f);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(l->getContentSize(), Size(0, 0));
    EXPECT_EQ(m->getContentSize(), Size(0, 0));
    EXPECT_NE(err.find("no-such-font-anywhere.ttf"), std::string::npos) << err;
    // Two labels, two sizes and a changed text all ask for the font, yet it is reported once: the
    // error goes by the font's name.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;

    NullRenderer renderer;
    Director::getInstance()->setRenderer(&renderer);
    runScene()->addChild(l);
    frames(1);
    EXPECT_EQ(renderer.lastFrameStats().commands, 0u) << "draws nothing";
    Director::getInstance()->setRenderer(nullptr);
}

TEST_F(LabelLayout, LabelsOfOneFontJoinOneBatchAndNewTextIsLaidOnce) {
    NullRenderer renderer;
    Director::getInstance()->setRenderer(&renderer);
    Scene* scene = runScene();
    Label* a = Label::create("12", "", 30.f);
    Label* b = Label::create("345", "", 30.f);
    scene->addChild(a);
    scene->addChild(b);
    frames(1);
    EXPECT_EQ(renderer.lastFrameStats().commands, 2u);
    // "12" and "345" have five glyphs, so 5 * 2 = 10.
    EXPECT_EQ(renderer.lastFrameStats().triangles, 10u) << "two triangles a glyph";
    EXPECT_EQ(renderer.lastFrameStats().drawCalls, 1u) << "one atlas, one draw call";
    ASSERT_NE(a->getTexture(), nullptr);
    EXPECT_FALSE(a->getTexture()->hasPixels()) << "a renderer that only counts rasterises nothing";
    // The address of the first quad serves as a mark: it is expected to stay the same while the
    // list is not built again.
    const Label::GlyphQuad* first = &a->getGlyphQuads().front();
    frames(1);
    EXPECT_EQ(&a->getGlyphQuads().front(), first) << "an unchanged label keeps its glyphs";
    a->setString("12345678");
    frames(1);
    EXPECT_EQ(a->getGlyphQuads().size(), 8u);
    // Eight glyphs in a and still three in b: 11 * 2 = 22.
    EXPECT_EQ(renderer.lastFrameStats().triangles, 22u);
    Director::getInstance()->setRenderer(nullptr);
}

}  // namespace
