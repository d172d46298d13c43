/*
 * Checks that LayoutLoader turns JSON layout files into node trees and reports what goes wrong.
 * Most tests load one gallery file through the fixture and look widgets up by name or path; the
 * others pass JSON text straight to loadFromString(), with a file name that serves for messages.
 * Problems come in two grades: a fatal one gives a null root and a line in report.error, a lesser
 * one leaves the tree usable and adds to report.warnings. The expected values for the gallery
 * mirror its layout file, so the two have to change together.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UiFixture.h"
#include "engine/core/Scene.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Button.h"
#include "engine/ui/Helper.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/Layout.h"
#include "engine/ui/LayoutLoader.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextField.h"

namespace {

using engine::Color3B;
using engine::Size;
using engine::Vec2;
using engine::ui::Helper;
using engine::ui::LayoutLoader;

class LayoutLoading : public ui_test::UiFixture {
protected:
    // Uses EXPECT because gtest's ASSERT macros only work in functions that return void. A failed
    // load is therefore recorded but still returns null, and callers have to check the root
    // themselves before using it.
    engine::Node* gallery() {
        engine::Node* root = LayoutLoader::load("WidgetGallery.csb", &report);
        EXPECT_NE(root, nullptr) << report.error;
        return root;
    }
    template <typename T>
    T* find(engine::Node* root, const std::string& name) {
        // Also null when a node of that name exists but is not a T, so a wrong widget type fails
        // here, with the name in the message. As in gallery(), the null is still handed back, and
        // tests that go on to use the result check it again.
        T* w = Helper::seekWidgetByName<T>(root, name);
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    // Shared by the loads of a test. The tests that load more than once read it right after each
    // load, before the next one replaces its content.
    LayoutLoader::Report report;
};

// Directory and extension of a short name are dropped and replaced: "ui/RankScene.csb" keeps only
// "RankScene". A name that already has the layouts/ form comes back as it is.
TEST_F(LayoutLoading, ShortNamesResolveToOurJsonFiles) {
    EXPECT_EQ(LayoutLoader::layoutFileName("HomeScene.csb"), "layouts/HomeScene.json");
    EXPECT_EQ(LayoutLoader::layoutFileName("ui/RankScene.csb"), "layouts/RankScene.json");
    EXPECT_EQ(LayoutLoader::layoutFileName("layouts/Custom.json"), "layouts/Custom.json");
}

TEST_F(LayoutLoading, BuildsTheTreeAndFindsNestedWidgetsByName) {
    engine::Node* root = gallery();
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(report.error.empty());
    EXPECT_EQ(root->getName(), "root");
    // The search includes the node it starts from, not just its descendants.
    EXPECT_EQ(Helper::seekWidgetByName(root, "root"), root);
    EXPECT_NE(find<engine::ui::Layout>(root, "view"), nullptr);
    auto* icon = find<engine::Sprite>(root, "icon0");  // four levels down, under a button's title
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->getParent()->getName(), "tf");
    // A path begins below the start node, so "root" is not part of it, and each step names a child
    // of the step before.
    EXPECT_EQ(Helper::seekByPath(root, "view/btnCon/easyBtn/tf/icon0"), icon);
    // The stage is really a child of the scroll view's inner container, but the path skips that
    // node, so layout authors need not know about it.
    EXPECT_NE(Helper::seekByPath(root, "view/scrollView/stage0"), nullptr) << "through the inner container";
    // A path with one unknown step fails as a whole, even though easyBtn does exist elsewhere in
    // the tree.
    EXPECT_EQ(Helper::seekByPath(root, "view/nothing/easyBtn"), nullptr);
    EXPECT_EQ(Helper::seekWidgetByName(root, "nothing"), nullptr);
}

TEST_F(LayoutLoading, AppliesCommonProperties) {
    engine::Node* root = gallery();
    ASSERT_NE(root, nullptr);
    auto* easy = find<engine::ui::Button>(root, "easyBtn");
    auto* con = find<engine::Node>(root, "btnCon");
    auto* logo = find<engine::ui::ImageView>(root, "logo");
    auto* missing = find<engine::ui::ImageView>(root, "missingPic");
    // find() records a miss but does not stop the test, so all pointers are checked here before
    // the first one is followed.
    ASSERT_TRUE(easy && con && logo && missing);

    EXPECT_EQ(con->getPosition(), Vec2(540.f, 400.f));
    EXPECT_EQ(con->getOpacity(), 0);
    // The displayed opacity includes that of the parents: btnCon has 0, so the button under it
    // shows 0 whatever its own value.
    EXPECT_EQ(easy->getDisplayedOpacity(), 0) << "opacity passes on to the children";
    EXPECT_EQ(con->getLocalZOrder(), 2);
    EXPECT_EQ(easy->getTag(), 11);
    EXPECT_EQ(easy->getPosition(), Vec2(0.f, 100.f));
    EXPECT_EQ(easy->getCallbackName(), "onEasy");
    EXPECT_TRUE(easy->isTouchEnabled());
    EXPECT_TRUE(easy->isSwallowTouches());

    EXPECT_EQ(logo->getAnchorPoint(), Vec2(0.5f, 1.f));
    EXPECT_FLOAT_EQ(logo->getScaleX(), 2.f);
    EXPECT_FLOAT_EQ(logo->getScaleY(), 3.f);
    EXPECT_FLOAT_EQ(logo->getRotation(), 15.f);
    EXPECT_EQ(logo->getColor(), Color3B(255, 0, 0));
    EXPECT_FALSE(logo->isVisible());

    EXPECT_TRUE(missing->isTouchEnabled());
    // Touch and swallow are separate settings: this widget takes touches yet lets them through to
    // what lies behind, unlike easyBtn above.
    EXPECT_FALSE(missing->isSwallowTouches());
}

TEST_F(LayoutLoading, AppliesPerTypeProperties) {
    engine::Node* root = gallery();
    ASSERT_NE(root, nullptr);
    auto* view = find<engine::ui::Layout>(root, "view");
    auto* easy = find<engine::ui::Button>(root, "easyBtn");
    auto* hard = find<engine::ui::Button>(root, "hardBtn");
    auto* title = find<engine::ui::Text>(root, "tf");
    auto* logo = find<engine::ui::ImageView>(root, "logo");
    auto* wrapped = find<engine::ui::Text>(root, "wrapped");
    auto* name = find<engine::ui::TextField>(root, "nameTf");
    auto* scroll = find<engine::ui::ScrollView>(root, "scrollView");
    ASSERT_TRUE(view && easy && hard && title && logo && wrapped && name && scroll);

    EXPECT_EQ(view->getBackGroundColorType(), engine::ui::Layout::BackGroundColorType::SOLID);
    EXPECT_EQ(view->getBackGroundColor(), Color3B(10, 20, 30));
    EXPECT_EQ(view->getBackGroundColorOpacity(), 128);
    EXPECT_TRUE(view->isClippingEnabled());

    EXPECT_EQ(easy->getContentSize(), Size(200.f, 80.f)) << "from the normal picture";
    EXPECT_NE(easy->getPressedRenderer(), nullptr);
    EXPECT_NE(easy->getDisabledRenderer(), nullptr);
    EXPECT_TRUE(easy->isZoomOnPress());
    EXPECT_FLOAT_EQ(easy->getZoomScale(), 1.2f);
    // The Text named "tf", a child of the button in the file, is the button's title itself and not
    // an extra node on top of one. That is why its own text, size and colour are checked below as
    // the title's.
    EXPECT_EQ(easy->getTitleRenderer(), title);
    EXPECT_EQ(title->getString(), "EASY");
    EXPECT_FLOAT_EQ(title->getFontSize(), 40.f);
    EXPECT_EQ(title->getTextColor(), engine::Color4B(255, 200, 0, 255));
    // The middle of the 200x80 button.
    EXPECT_EQ(title->getPosition(), Vec2(100.f, 40.f));

    EXPECT_EQ(hard->getContentSize(), Size(300.f, 90.f)) << "an explicit size wins over the picture";
    EXPECT_FALSE(hard->isEnabled());
    EXPECT_EQ(hard->getCurrentFace(), engine::ui::Button::Face::DISABLED);
    // This button gets its title through its own properties, not through a child widget as easyBtn
    // does; both ways end in a title renderer.
    EXPECT_EQ(hard->getTitleText(), "HARD");
    EXPECT_FLOAT_EQ(hard->getTitleFontSize(), 36.f);
    EXPECT_EQ(hard->getTitleColor(), Color3B(1, 2, 3));
    // Only the title counts as a child here; the button's pictures do not.
    EXPECT_EQ(hard->getChildrenCount(), 1u);

    EXPECT_EQ(logo->getContentSize(), Size(64.f, 32.f));

    EXPECT_EQ(wrapped->getContentSize(), Size(200.f, 100.f));
    EXPECT_EQ(wrapped->getRenderer()->getDimensions(), Size(200.f, 100.f)) << "lines wrap at the area";
    EXPECT_EQ(wrapped->getTextHorizontalAlignment(), engine::TextHAlignment::CENTER);
    EXPECT_EQ(wrapped->getTextVerticalAlignment(), engine::TextVAlignment::BOTTOM);

    EXPECT_EQ(name->getPlaceHolder(), "your name");
    EXPECT_EQ(name->getPlaceHolderColor(), engine::Color4B(100, 100, 100, 200));
    EXPECT_EQ(name->getMaxLength(), 12);
    EXPECT_TRUE(name->isPasswordEnabled());
    // The size is the field's own area, as with the wrapped text above, and does not depend on how
    // long the placeholder is.
    EXPECT_EQ(name->getContentSize(), Size(400.f, 60.f));

    EXPECT_EQ(scroll->getContentSize(), Size(600.f, 800.f));
    EXPECT_EQ(scroll->getInnerContainerSize(), Size(600.f, 2000.f));
    EXPECT_FALSE(scroll->isBounceEnabled());
    EXPECT_EQ(scroll->getDirection(), engine::ui::ScrollView::Direction::VERTICAL);
    EXPECT_TRUE(scroll->isClippingEnabled()) << "scroll views clip unless told otherwise";
}

// Percent values are kept as shares and worked out again when the parent's size changes, so one
// file fits different screens.
TEST_F(LayoutLoading, PercentValuesFollowTheParentAndALaterResize) {
    engine::Node* root = gallery();
    ASSERT_NE(root, nullptr);
    auto* view = find<engine::ui::Layout>(root, "view");
    auto* logo = find<engine::ui::ImageView>(root, "logo");
    auto* stage0 = find<engine::ui::Layout>(root, "stage0");
    ASSERT_TRUE(view && logo && stage0);
    EXPECT_EQ(view->getContentSize(), Size(1080.f, 1920.f));
    // Half of 1080 and 90% of 1920. After the resize to 1000x2000 further down, the same shares
    // give (500, 1800).
    EXPECT_EQ(logo->getPosition(), Vec2(540.f, 1728.f));
    // The inner container is 2000 high, so 1000 is half of it; measured against the 800 high view
    // it would have been 400.
    EXPECT_EQ(stage0->getPosition(), Vec2(0.f, 1000.f)) << "relative to the inner container";

    root->setContentSize({1000.f, 2000.f});  // the game fits the tree to the screen
    // Passes the root's new size down the tree; the sizes and positions below are read only after
    // it.
    Helper::doLayout(root);
    EXPECT_EQ(view->getContentSize(), Size(1000.f, 2000.f));
    EXPECT_EQ(logo->getPosition(), Vec2(500.f, 1800.f));

    // A later resize of the parent to 500x500 would put the logo at (250, 450) if the percent
    // position were still in force.
    logo->setPosition(10.f, 20.f);  // placed by code: percent off for good
    view->setContentSize({500.f, 500.f});
    EXPECT_EQ(logo->getPosition(), Vec2(10.f, 20.f));
}

TEST_F(LayoutLoading, MissingPictureAndUnknownPropertyAreWarningsOnly) {
    engine::Node* root = gallery();
    ASSERT_NE(root, nullptr);
    auto* missing = find<engine::ui::ImageView>(root, "missingPic");
    ASSERT_NE(missing, nullptr);
    EXPECT_FALSE(missing->hasPicture());
    EXPECT_EQ(missing->getContentSize(), Size(120.f, 60.f)) << "keeps its size from the file";
    // The whole gallery gives just this one warning, so a new problem in the file or a property
    // the loader stops knowing also fails here. The text has to hold the file, the path of the
    // widget and the picture's name.
    ASSERT_EQ(report.warnings.size(), 1u);
    EXPECT_NE(report.warnings[0].find("layouts/WidgetGallery.json"), std::string::npos);
    EXPECT_NE(report.warnings[0].find("root/view/missingPic"), std::string::npos);
    EXPECT_NE(report.warnings[0].find("test/not_loaded.png"), std::string::npos);

    engine::Node* typo = LayoutLoader::loadFromString(R"({"root": {"type": "Text", "name": "t", "colour": [1, 2, 3]}})",
                                                      "layouts/Typo.json", &report);
    ASSERT_NE(typo, nullptr);
    // Still one, not two: a load starts with a fresh report, so the gallery's warning is gone.
    ASSERT_EQ(report.warnings.size(), 1u);
    // The misspelt key is quoted in the warning, while the widget itself is still built.
    EXPECT_NE(report.warnings[0].find("\"colour\""), std::string::npos);
}

TEST_F(LayoutLoading, PicturesComeFromAtlasFramesOrImageFiles) {
    // A picture names its source by key: "frame" looks in the loaded atlases, "file" reads an
    // image file. The last widget asks for a frame's name as a file, which must not fall back to
    // the atlas.
    engine::Node* root = LayoutLoader::loadFromString(R"({"root": {"type": "Node", "children": [
        {"type": "ImageView", "name": "fromFile", "image": {"file": "layouts/red_8x4.png"}},
        {"type": "Button", "name": "fileButton", "normal": {"file": "layouts/red_8x4.png"}},
        {"type": "Sprite", "name": "fromFrame", "image": {"frame": "test/icon.png"}},
        {"type": "Layout", "name": "panel", "size": [50, 50], "backgroundImage": {"frame": "test/icon.png"}},
        {"type": "ImageView", "name": "frameIsNotAFile", "image": {"file": "test/icon.png"}, "size": [9, 9]}
    ]}})",
                                                      "layouts/Pictures.json", &report);
    ASSERT_NE(root, nullptr) << report.error;
    // The 8x4 size is that of the image file; neither widget gives a size of its own.
    EXPECT_EQ(find<engine::ui::ImageView>(root, "fromFile")->getContentSize(), Size(8.f, 4.f));
    EXPECT_EQ(find<engine::ui::Button>(root, "fileButton")->getContentSize(), Size(8.f, 4.f));
    EXPECT_EQ(find<engine::Sprite>(root, "fromFrame")->getContentSize(), Size(64.f, 32.f));
    auto* panel = find<engine::ui::Layout>(root, "panel");
    ASSERT_NE(panel->getBackGroundImageRenderer(), nullptr);
    // The frame is 64 wide and the panel 50, so the scale is 50 / 64 = 0.78.
    EXPECT_FLOAT_EQ(panel->getBackGroundImageRenderer()->getScaleX(), 50.f / 64.f) << "stretched to the panel";
    EXPECT_FALSE(find<engine::ui::ImageView>(root, "frameIsNotAFile")->hasPicture());
    ASSERT_EQ(report.warnings.size(), 1u);
    EXPECT_NE(report.warnings[0].find("frameIsNotAFile"), std::string::npos);
}

TEST_F(LayoutLoading, ALoadedButtonAnswersTouches) {
    engine::Scene* scene = runScene();
    engine::Node* root = gallery();
    ASSERT_NE(root, nullptr);
    scene->addChild(root);
    auto* con = find<engine::Node>(root, "btnCon");
    // The file loads this container with opacity 0, so it is made visible before the taps.
    con->setOpacity(255);
    std::vector<std::string> clicked;
    for (const char* name : {"easyBtn", "hardBtn"}) {
        auto* b = find<engine::ui::Button>(root, name);
        // The list is captured by reference and b by value, since b is a local of one loop round
        // and is gone by the time the handler runs. The disabled button gets a handler too;
        // otherwise its silence would prove nothing.
        b->addClickEventListener([&clicked, b](engine::Ref*) { clicked.push_back(b->getName()); });
    }
    // btnCon is at (540, 400) and easyBtn at (0, 100) inside it, which gives (540, 500).
    tap({540.f, 500.f});  // easy
    tap({540.f, 300.f});  // hard, disabled in the file
    EXPECT_EQ(clicked, (std::vector<std::string>{"easyBtn"}));
}

// One faulty layout and the piece of text that its error has to contain.
struct BadCase {
    const char* name;
    const char* json;
    const char* expected;  // part of the error line after the file name
};

// The widget in an error is given by its path from the root. A widget without a name appears as
// its type and its index among all its siblings: in "root/Layout[0]/Text[1]" the Text is the
// second child, behind a Node, though it is the first Text.
TEST_F(LayoutLoading, BadFilesGiveNullAndOneLineNamingTheFileAndWidget) {
    const BadCase cases[] = {
        {"not JSON", R"({"root": {"type": "Node")", "not valid JSON"},
        {"no root", R"({"version": 1})", "\"root\""},
        {"root not an object", R"({"root": [1, 2]})", "\"root\""},
        {"newer version", R"({"version": 2, "root": {"type": "Node"}})", "\"version\""},
        {"unknown type",
         R"({"root": {"type": "Node", "name": "root", "children": [{"type": "Slider", "name": "vol"}]}})",
         "root/vol: unknown widget type \"Slider\""},
        {"no type", R"({"root": {"type": "Node", "name": "root", "children": [{"name": "x"}]}})",
         "root/x: the widget has no \"type\""},
        {"position as text", R"({"root": {"type": "Button", "name": "b", "position": "10,20"}})",
         "b: \"position\" must be an array of 2 numbers"},
        {"opacity out of range", R"({"root": {"type": "Node", "name": "n", "opacity": 300}})",
         "n: \"opacity\" must be an integer from 0 to 255"},
        {"picture with two sources",
         R"({"root": {"type": "ImageView", "name": "i", "image": {"frame": "a.png", "file": "b.png"}}})",
         "i: \"image\" must be an object with one of \"frame\" or \"file\""},
        {"colour too short", R"({"root": {"type": "Node", "name": "n", "color": [1, 2]}})", "n: \"color\" must be"},
        {"children not a list", R"({"root": {"type": "Node", "name": "n", "children": {"type": "Node"}}})",
         "n: \"children\" must be an array"},
        {"bad value deep in unnamed widgets",
         R"({"root": {"type": "Node", "name": "root", "children": [{"type": "Layout", "children": [
              {"type": "Node"}, {"type": "Text", "fontSize": "big"}]}]}})",
         "root/Layout[0]/Text[1]: \"fontSize\" must be a number"},
        {"unknown alignment", R"({"root": {"type": "Text", "name": "t", "hAlign": "middle"}})",
         "t: \"hAlign\" must be one of \"left\", \"center\", \"right\""},
        {"negative max length", R"({"root": {"type": "TextField", "name": "f", "maxLength": -1}})",
         "f: \"maxLength\" must not be negative"},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.name);
        engine::Node* root = LayoutLoader::loadFromString(c.json, "layouts/Bad.json", &report);
        EXPECT_EQ(root, nullptr);
        // rfind() with start position 0 can only match at the very beginning, so this tests for
        // the prefix. The path and message come after it.
        EXPECT_EQ(report.error.rfind("layout: layouts/Bad.json: ", 0), 0u) << report.error;
        EXPECT_NE(report.error.find(c.expected), std::string::npos) << report.error;
        // Holds for broken JSON as well, where a parser's own message might span several lines.
        EXPECT_EQ(report.error.find('\n'), std::string::npos) << "one line";
    }
}

// Each widget level is two levels of JSON: the widget object and its "children" array.
std::string nestedNodes(size_t levels) {
    // Opening and closing parts grow side by side, so the brackets always match and depth is the
    // only thing wrong with the text. The result holds `levels` nested nodes and one more, the
    // leaf, inside the innermost "children" array.
    std::string open, close;
    for (size_t i = 0; i < levels; ++i) {
        open += R"({"type": "Node", "children": [)";
        close += "]}";
    }
    return R"({"root": )" + open + R"({"type": "Node", "name": "leaf"})" + close + "}";
}

TEST_F(LayoutLoading, NestingIsLimitedBeforeAnyWidgetIsBuilt) {
    // The outer object and the leaf object take one level each, hence the - 2, and each widget
    // level takes two. For a limit of 64 that gives 31 widget levels: 2 * 31 + 2 = 64, exactly at
    // the limit.
    const size_t fits = (LayoutLoader::MAX_DEPTH - 2) / 2;
    engine::Node* deep = LayoutLoader::loadFromString(nestedNodes(fits), "layouts/Deep.json", &report);
    ASSERT_NE(deep, nullptr) << report.error;
    EXPECT_NE(engine::ui::Helper::seekWidgetByName(deep, "leaf"), nullptr);

    // One level more makes 66 and has to fail. The 20000 case, some 40000 levels of JSON, could
    // exhaust the stack if the depth were checked only during a recursive walk. The explicit
    // size_t gives both list entries the same type, which the loop needs.
    for (size_t levels : {fits + 1, size_t{20000}}) {
        SCOPED_TRACE(levels);
        EXPECT_EQ(LayoutLoader::loadFromString(nestedNodes(levels), "layouts/Deep.json", &report), nullptr);
        EXPECT_NE(report.error.find("layouts/Deep.json: nested deeper than 64 levels"), std::string::npos)
            << report.error;
    }
}

TEST_F(LayoutLoading, FilesThatCannotBeReadOrParsedNameTheirPath) {
    // The messages name the JSON path that the short name resolves to, not the .csb name that was
    // passed in.
    EXPECT_EQ(LayoutLoader::load("NoSuchScene.csb", &report), nullptr);
    EXPECT_NE(report.error.find("layouts/NoSuchScene.json"), std::string::npos) << report.error;
    EXPECT_EQ(LayoutLoader::load("Truncated.csb", &report), nullptr);
    EXPECT_NE(report.error.find("layouts/Truncated.json: not valid JSON"), std::string::npos) << report.error;
    // The report pointer is optional, so the loader has to test it before writing an error.
    EXPECT_EQ(LayoutLoader::load("Truncated.csb"), nullptr) << "no report asked for: still no crash";
}

}  // namespace
