/*
 * Checks where a text widget gets its size from: it follows the rendered string and font size
 * until an area is set, and then the area fixes both the widget and its renderer.
 */
#include <gtest/gtest.h>

#include "UiFixture.h"
#include "engine/ui/Text.h"

namespace {

using engine::Size;
using engine::ui::Text;

class TextSizing : public ui_test::UiFixture {};

TEST_F(TextSizing, WithoutAnAreaTheWidgetIsAsBigAsItsText) {
    Text* t = Text::create("12", "", 30.f);
    const Size shortSize = t->getContentSize();
    EXPECT_GT(shortSize.width, 0.f);
    EXPECT_GT(shortSize.height, 0.f);
    EXPECT_EQ(shortSize, t->getRenderer()->getContentSize());

    t->setString("1 234 567");
    EXPECT_GT(t->getContentSize().width, shortSize.width) << "the touch area follows the text";
    t->setFontSize(60.f);
    EXPECT_GT(t->getContentSize().height, shortSize.height);
}

TEST_F(TextSizing, AnAreaFixesTheSizeAndWrapsUntilItIsCleared) {
    Text* t = Text::create("a few words that need more than one line", "", 30.f);
    // Measured at the same font size, so the last check does not depend on the metrics of the font
    // in use.
    const float oneLineHeight = Text::create("a", "", 30.f)->getContentSize().height;
    t->setTextAreaSize({150.f, 300.f});
    EXPECT_EQ(t->getContentSize(), Size(150.f, 300.f));
    EXPECT_EQ(t->getRenderer()->getDimensions(), Size(150.f, 300.f));
    t->setString("x");
    EXPECT_EQ(t->getContentSize(), Size(150.f, 300.f)) << "a new string keeps the area";

    // A zero size clears the area. The string is "x" by now, so one line is expected.
    t->setTextAreaSize(Size());
    EXPECT_EQ(t->getRenderer()->getDimensions(), Size());
    EXPECT_FLOAT_EQ(t->getContentSize().height, oneLineHeight) << "back to following the text";
}

}  // namespace
