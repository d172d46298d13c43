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
    EXPECT_EQ(a->getTexture(), nullptr) << "the texture waits for the first draw";

    Size small = a->getContentSize();
    a->setFontSize(80.f);
    EXPECT_GT(a->getContentSize().width, small.width * 1.8f);
    EXPECT_GT(a->getContentSize().height, small.height * 1.8f);
    a->setString("Stage 12 and more");
    EXPECT_GT(a->getContentSize().width, small.width * 2.f);
}

TEST_F(LabelLayout, NewlinesAndWidthWrapMakeLines) {
    Label* l = Label::create("one\ntwo\n\nfour", "", 30.f);
    ASSERT_EQ(l->getLines().size(), 4u);
    EXPECT_EQ(l->getLines()[2], "");
    EXPECT_FLOAT_EQ(l->getContentSize().height, 4.f * l->getLineHeight());

    Label* single = Label::create("the quick brown fox jumps over the lazy dog", "", 30.f);
    float full = single->getContentSize().width;
    Label* wrapped = Label::create(single->getString(), "", 30.f, Size(full / 2.5f, 0));
    EXPECT_GE(wrapped->getLines().size(), 3u);
    EXPECT_FLOAT_EQ(wrapped->getContentSize().width, full / 2.5f) << "a set width is the width";
    EXPECT_FLOAT_EQ(wrapped->getContentSize().height, wrapped->getLines().size() * 1.f * wrapped->getLineHeight());
    std::string rejoined;
    for (const std::string& line : wrapped->getLines()) {
        Label* probe = Label::create(line, "", 30.f);
        EXPECT_LE(probe->getContentSize().width, full / 2.5f) << line;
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
    Label* l = Label::create("MMMMMMMMMMMM", "", 30.f, Size(fourM + 1.f, 0));
    ASSERT_EQ(l->getLines().size(), 3u);
    for (const std::string& line : l->getLines()) EXPECT_EQ(line, "MMMM");
}

TEST_F(LabelLayout, AlignmentMovesTheInkInsideTheBox) {
    NullRenderer renderer;
    Director::getInstance()->setRenderer(&renderer);
    Scene* scene = runScene();
    auto inkColumns = [&](TextHAlignment h) {
        Label* l = Label::create("i", "", 30.f, Size(200, 0), h);
        scene->addChild(l);
        frames(1);
        Texture* t = l->getTexture();
        EXPECT_NE(t, nullptr);
        int minX = t ? t->getPixelsWide() : 0, maxX = -1;
        for (int y = 0; t && y < t->getPixelsHigh(); ++y)
            for (int x = 0; x < t->getPixelsWide(); ++x)
                if (t->pixels()[(static_cast<size_t>(y) * t->getPixelsWide() + x) * 4 + 3] > 128) {
                    minX = std::min(minX, x);
                    maxX = std::max(maxX, x);
                }
        return std::make_pair(minX, maxX);
    };
    auto left = inkColumns(TextHAlignment::LEFT);
    auto centre = inkColumns(TextHAlignment::CENTER);
    auto right = inkColumns(TextHAlignment::RIGHT);
    EXPECT_LT(left.second, 20);
    EXPECT_NEAR((centre.first + centre.second) / 2.0, 100.0, 6.0);
    EXPECT_GT(right.first, 180);
    Director::getInstance()->setRenderer(nullptr);
}

TEST_F(LabelLayout, MissingFontGivesOneErrorLineAndAnEmptyLabel) {
    testing::internal::CaptureStderr();
    Label* l = Label::create("hello", "no-such-font-anywhere.ttf", 30.f);
    l->setString("hello again");
    Label* m = Label::create("more", "no-such-font-anywhere.ttf", 20.f);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(l->getContentSize(), Size(0, 0));
    EXPECT_EQ(m->getContentSize(), Size(0, 0));
    EXPECT_NE(err.find("no-such-font-anywhere.ttf"), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;

    NullRenderer renderer;
    Director::getInstance()->setRenderer(&renderer);
    runScene()->addChild(l);
    frames(1);
    EXPECT_EQ(renderer.lastFrameStats().commands, 0u) << "draws nothing";
    Director::getInstance()->setRenderer(nullptr);
}

TEST_F(LabelLayout, TextureIsRenderedOnDrawAndReplacedWhenTheTextChanges) {
    NullRenderer renderer;
    Director::getInstance()->setRenderer(&renderer);
    Label* l = Label::create("12", "", 30.f);
    runScene()->addChild(l);
    frames(1);
    Texture* t = l->getTexture();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->getPixelsWide(), static_cast<int>(std::ceil(l->getContentSize().width)));
    EXPECT_EQ(renderer.lastFrameStats().commands, 1u);
    uint32_t version = t->version();
    l->setString("34");  // same width in this font: the texture is reused
    frames(1);
    EXPECT_EQ(l->getTexture(), t);
    EXPECT_GT(t->version(), version);
    int oldWidth = t->getPixelsWide();
    l->setString("12345678");  // wider: a new texture, the old one is released
    frames(1);
    ASSERT_NE(l->getTexture(), nullptr);
    EXPECT_GT(l->getTexture()->getPixelsWide(), oldWidth);
    Director::getInstance()->setRenderer(nullptr);
}

}  // namespace
