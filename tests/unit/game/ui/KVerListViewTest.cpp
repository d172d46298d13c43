/*
 * Checks a vertical list that shows a long data set with a small pool of row widgets, first under
 * ScoreView and then on its own. A row's tag is the data index it currently stands for; as the
 * content scrolls, rows that leave one side get a new tag and are filled again. ListFixture
 * supplies the scene and expectWindowCovered, which the scrolling tests repeat after moving the
 * content and running a frame. Offsets are the inner container's y, lowest at the first row and 0
 * at the end; y grows upwards, so later indices lie lower.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "engine/core/Director.h"
#include "engine/input/EventDispatcher.h"
#include "engine/ui/Helper.h"
#include "engine/ui/Layout.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Text.h"
#include "game/ui/KVerListView.h"
#include "game/ui/ScoreView.h"
#include "support/EngineFixture.h"

namespace {

using engine::Vec2;
using engine::ui::Layout;
using engine::ui::Widget;
using kavro::KVerListView;
using kavro::ScoreItemData;
using kavro::ScoreView;

// Callers use the result unchecked, so the name has to exist in the row.
engine::ui::Text* textOf(engine::Node* row, const char* name) {
    return engine::ui::Helper::seekWidgetByName<engine::ui::Text>(row, name);
}

class ListFixture : public testing_support::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        scene = runScene();
        frames(1);
    }

    // Every data index whose row rectangle meets the visible window must be shown by exactly one visible row
    // at its place; visible rows never share an index.
    static void expectWindowCovered(const KVerListView* list, const std::string& where) {
        // The window in content coordinates runs from -c to viewH - c. With 1000 score rows at the
        // start, c is 600 - 100100 = -99500, so it spans 99500 to 100100: row 5 at 99500 is
        // inside, while row 6 at 99400 ends exactly on the edge and counts as outside.
        const float c = list->getScrollView()->getInnerContainerPosition().y;
        const float h = list->getItemHeight();
        const float viewH = list->getContentSize().height;
        // Hidden rows are skipped before this set is filled, because spare widgets may carry tags
        // that match no item.
        std::set<int> shown;
        for (const auto& row : list->getRows()) {
            if (!row->isVisible()) continue;
            EXPECT_TRUE(shown.insert(row->getTag()).second) << where << ": index " << row->getTag() << " twice";
            EXPECT_FLOAT_EQ(row->getPositionY(), list->rowY(row->getTag())) << where << ": index " << row->getTag();
        }
        for (int k = 0; k < list->getItemCount(); ++k) {
            const float y = list->rowY(k);
            if (y + h <= -c || y >= viewH - c) continue;  // outside the window
            Widget* row = list->getItem(k);
            // A fatal assertion returns from this helper alone; the calling test carries on with
            // its next step.
            ASSERT_NE(row, nullptr) << where << ": no row for visible index " << k << " (offset " << c << ")";
            EXPECT_TRUE(row->isVisible()) << where << ": index " << k;
        }
    }

    engine::Scene* scene = nullptr;
};

// A list area like the leaderboard's, with a row template holding the four row widgets.
class ScoreViewFixture : public ListFixture {
protected:
    // The area holds exactly six rows, which keeps the expected pool size and offsets in the tests
    // easy to work out.
    static constexpr float AREA_W = 900.f, AREA_H = 600.f, ROW_H = 100.f;

    void SetUp() override {
        ListFixture::SetUp();
        area = Layout::create();
        area->setContentSize(engine::Size(AREA_W, AREA_H));
        area->setClippingEnabled(true);
        Layout* item = Layout::create();
        item->setName("baseItem");
        item->setContentSize(engine::Size(AREA_W, ROW_H));
        item->setBackGroundColorType(Layout::BackGroundColorType::SOLID);
        // Columns as the leaderboard's layout has them: the name from the left, the score against the right.
        const struct {
            const char* name;
            float x, anchorX;
        } columns[] = {{"rankTf", 50.f, 0.5f}, {"usernameTf", 200.f, 0.f}, {"scoreTf", 870.f, 1.f}};
        for (const auto& c : columns) {
            engine::ui::Text* t = engine::ui::Text::create("", "", 30.f);
            t->setName(c.name);
            // The anchor decides which edge stays put as the text grows: the score ends at 870 and
            // extends to the left, the name starts at 200 and extends to the right.
            t->setAnchorPoint(engine::Vec2(c.anchorX, 0.5f));
            t->setPosition(engine::Vec2(c.x, ROW_H * 0.5f));
            item->addChild(t);
        }
        // Left empty here; RowsShowTheirDataAndStripes expects a child named sp in it once the
        // rows are filled.
        Layout* avatar = Layout::create();
        avatar->setName("avatar");
        avatar->setContentSize(engine::Size(80.f, 80.f));
        item->addChild(avatar);
        // The template has to be in the area under the name baseItem before initView receives the
        // area. ScoreView later detaches it, which the pool size test checks.
        area->addChild(item);
        scene->addChild(area);
        view = ScoreView::create();
        view->initView(area);
        scene->addChild(view);
    }

    // Rank and name follow from the index, which expectRowsShowTheirData relies on to work out the
    // expected text from a row's tag. Scores fall by one per row: 1000000, 999999, 999998.
    static std::vector<ScoreItemData> rows(int count) {
        std::vector<ScoreItemData> out;
        for (int i = 0; i < count; ++i) {
            ScoreItemData r;
            r.rank = i + 1;
            r.name = "pilot " + std::to_string(i + 1);
            r.score = 1000000 - i;
            out.push_back(r);
        }
        return out;
    }

    // The frame is needed because the list moves and refills its rows while frames run; checks
    // made straight after setting the offset would look at the old layout.
    void scrollTo(float y) {
        view->getListView()->getScrollView()->setInnerContainerPosition(Vec2(0.f, y));
        frames(1);
    }

    // Index k is shown with its own data.
    void expectRowsShowTheirData(const std::string& where) {
        for (const auto& row : view->getListView()->getRows()) {
            if (!row->isVisible()) continue;
            const int k = row->getTag();
            EXPECT_EQ(textOf(row.get(), "rankTf")->getString(), std::to_string(k + 1)) << where;
            EXPECT_EQ(textOf(row.get(), "usernameTf")->getString(), "pilot " + std::to_string(k + 1)) << where;
        }
    }

    Layout* area = nullptr;
    ScoreView* view = nullptr;
};

TEST_F(ScoreViewFixture, MakesOnlyEnoughRowWidgetsToFillTheArea) {
    // The pool stops growing at (600 + 100) / 100 + 2 = 9 widgets; shorter data sets get one
    // widget per row. With no data a list view still exists, just without rows.
    const std::pair<int, size_t> cases[] = {{0, 0}, {3, 3}, {9, 9}, {100, 9}, {1000, 9}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        view->initScoreItems(rows(c.first));
        ASSERT_NE(view->getListView(), nullptr);
        EXPECT_EQ(view->getListView()->getRows().size(), c.second) << "min(rows, ceil((600 + 100) / 100) + 2)";
        EXPECT_EQ(view->getRowTemplate()->getParent(), nullptr) << "the template is kept out of the area";
        EXPECT_EQ(area->getChildByName("baseItem"), nullptr);
    }
    // Each new data set replaces the list view: one at a time in the area.
    int lists = 0;
    for (engine::Node* child : area->getChildren())
        if (dynamic_cast<KVerListView*>(child)) ++lists;
    EXPECT_EQ(lists, 1);
}

TEST_F(ScoreViewFixture, ThousandRowsScrollThroughWithTheSameWidgets) {
    view->initScoreItems(rows(1000));
    KVerListView* list = view->getListView();
    // Keeps the widgets' addresses, so the comparison at the end shows that the very same objects
    // served the whole trip.
    std::set<Widget*> widgets;
    for (const auto& row : list->getRows()) widgets.insert(row.get());
    ASSERT_EQ(widgets.size(), 9u);

    engine::ui::ScrollView* sv = list->getScrollView();
    const float top = sv->getMinInnerPosition().y;  // the content's top edge at the view's top
    EXPECT_FLOAT_EQ(sv->getInnerContainerPosition().y, top) << "starts at the first row";
    EXPECT_FLOAT_EQ(list->getInnerHeight(), 1000.f * ROW_H + ROW_H) << "rows plus one row of space below";
    expectWindowCovered(list, "start");

    // Down to the end in uneven steps (some over a row at a time), and back up.
    std::set<int> seenDown;
    // Steps range from 37 to just under 167: at -99500 the remainder is 50 and the step 87, at
    // -99413 it is 93 and the step 130, more than a row. All stay far below the 600 of the window,
    // so no index can slip past unseen.
    for (float y = top; y < 0.f; y += 37.f + std::fmod(-y, 130.f)) {
        scrollTo(y);
        expectWindowCovered(list, "down at " + std::to_string(y));
        for (const auto& row : list->getRows())
            if (row->isVisible()) seenDown.insert(row->getTag());
    }
    // The loop stops short of 0, so the end is set explicitly. The last row is still in seenDown:
    // it spans 100 to 200 in the content, and the final step leaves the window's lower edge below
    // 167.
    scrollTo(0.f);
    expectWindowCovered(list, "end");
    expectRowsShowTheirData("end");
    EXPECT_NE(list->getItem(999), nullptr) << "the last rank is shown at the end";
    EXPECT_EQ(seenDown.size(), 1000u) << "every rank passed by once";

    for (float y = 0.f; y > top; y -= 53.f) {
        scrollTo(y);
        expectWindowCovered(list, "up at " + std::to_string(y));
    }
    scrollTo(top);
    expectWindowCovered(list, "back at the top");
    expectRowsShowTheirData("back at the top");
    EXPECT_NE(list->getItem(0), nullptr);

    std::set<Widget*> after;
    for (const auto& row : list->getRows()) after.insert(row.get());
    EXPECT_EQ(after, widgets) << "rows are reused, never made anew";
}

// Each jump is longer than the 900 that nine rows cover, so no row in view before it can stay in
// view after it, and moving rows one at a time from edge to edge is not enough. Beyond either end
// part of the window has no index, and expectWindowCovered asks for nothing there.
TEST_F(ScoreViewFixture, JumpsFarAwayLayTheRowsOutAgain) {
    view->initScoreItems(rows(1000));
    KVerListView* list = view->getListView();
    const float top = list->getScrollView()->getMinInnerPosition().y;
    // A fling lands far from where the rows were: middle, end, top, a pull past the top and past the end.
    for (float y : {top / 2.f, 0.f, top, top + 12345.f, top - 250.f, 250.f, top / 3.f}) {
        scrollTo(y);
        expectWindowCovered(list, "jump to " + std::to_string(y));
        expectRowsShowTheirData("jump to " + std::to_string(y));
    }
}

TEST_F(ScoreViewFixture, DraggingAndFlingingKeepTheWindowFilled) {
    view->initScoreItems(rows(200));
    KVerListView* list = view->getListView();
    engine::EventDispatcher& touches = engine::EventDispatcher::getInstance();
    // Drag upwards (towards later ranks) fast, release and let the fling and any spring-back run out.
    Vec2 p(450.f, 100.f);
    // The finger starts inside the area and travels 20 times 60, or 1200, about twelve row heights
    // and well beyond the area's upper edge. The same touch id has to be used from beginning to
    // end for it to count as one drag.
    touches.touchBegan(1, p);
    for (int i = 0; i < 20; ++i) {
        p.y += 60.f;
        touches.touchMoved(1, p);
        frames(1);
        expectWindowCovered(list, "drag frame " + std::to_string(i));
    }
    touches.touchEnded(1, p);
    // Taken after the release, so any further growth of the offset comes from the fling and not
    // from the finger.
    const float released = list->getScrollView()->getInnerContainerPosition().y;
    for (int i = 0; i < 240; ++i) {
        frames(1);
        expectWindowCovered(list, "fling frame " + std::to_string(i));
    }
    EXPECT_GT(list->getScrollView()->getInnerContainerPosition().y, released) << "the fling carried on";
    expectRowsShowTheirData("after the fling");
}

TEST_F(ScoreViewFixture, RowsShowTheirDataAndStripes) {
    auto data = rows(4);
    // Over the limit of 18 characters, so the row shows the first 18 followed by three dots.
    data[1].name = "abcdefghijklmnopqrstuvwxy";  // 25 characters
    data[2].name = "no name";
    data[3].score = 1234567;
    view->initScoreItems(data);
    KVerListView* list = view->getListView();
    const char* names[] = {"pilot 1", "abcdefghijklmnopqr...", "no name", "pilot 4"};
    const char* scores[] = {"1 000 000", "999 999", "999 998", "1 234 567"};
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        auto* row = dynamic_cast<Layout*>(list->getItem(k));
        ASSERT_NE(row, nullptr);
        // Stripes follow the data index and not the widget, so a reused row has to change its
        // opacity together with its tag.
        EXPECT_EQ(row->getBackGroundColorOpacity(), k % 2 == 0 ? 150 : 50);
        EXPECT_EQ(textOf(row, "rankTf")->getString(), std::to_string(k + 1));
        EXPECT_EQ(textOf(row, "usernameTf")->getString(), names[k]);
        EXPECT_EQ(textOf(row, "scoreTf")->getString(), scores[k]);
        EXPECT_NE(row->getChildByName("avatar")->getChildByName("sp"), nullptr);
    }
    // A short list starts at the top of the area, not at its bottom.
    EXPECT_FLOAT_EQ(list->getItem(0)->getPositionY() + ROW_H, list->getScrollView()->getInnerContainerSize().height);
    // Four rows plus one row of space make 500, less than the view, so the content is stretched to
    // 600 and row 0 sits at 500.
    EXPECT_FLOAT_EQ(list->getScrollView()->getInnerContainerSize().height, AREA_H);
}

// Needs no fixture, since both functions are static and work on plain values. Names are limited to
// 18 characters, not bytes, and the dots come on top: 18 pass unchanged, 19 lose the last one. In
// the final name, 17 letters and two broken bytes count as 19, so just one replacement character
// is kept before the dots.
TEST(ScoreViewText, NamesAndScoresAsRowsShowThem) {
    const std::pair<std::string, std::string> names[] = {
        {"", ""},
        {"exactly18character", "exactly18character"},
        {"nineteen characters", "nineteen character..."},
        {"\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9"
         "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9",
         "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9"
         "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9..."},  // cut between characters, never inside one
        {"tab\there\nnewline", "tab here newline"},
        // Broken UTF-8 shows as U+FFFD, one per piece, each counted as one character.
        {"a\xE2\x82z\xFF", "a\xEF\xBF\xBDz\xEF\xBF\xBD"},
        {std::string(17, 'x') + "\xC0\xAF", std::string(17, 'x') + "\xEF\xBF\xBD..."},
    };
    for (const auto& n : names) EXPECT_EQ(ScoreView::shownName(n.first), n.second) << n.first;

    // Digits are grouped in threes from the right and the sign stays outside the grouping. The
    // smallest int is written as a subtraction because 2147483648 does not fit in an int; for the
    // same reason its magnitude cannot be had by negating it as an int.
    const std::pair<int, const char*> scores[] = {
        {0, "0"},
        {123, "123"},
        {1000, "1 000"},
        {1234567, "1 234 567"},
        {-4500, "-4 500"},
        {2147483647, "2 147 483 647"},
        {-2147483647 - 1, "-2 147 483 648"},
    };
    for (const auto& s : scores) EXPECT_EQ(ScoreView::formatScore(s.first), s.second) << s.first;
}

// ---- the list on its own ----

class KVerListViewTest : public ListFixture {
protected:
    // Tags are the starting data indices, 0 to n - 1, and may run past the item count. The rows
    // have no parent until initialize puts them into the scroll view's inner container.
    std::vector<Widget*> makeRows(int n, float w, float h) {
        std::vector<Widget*> out;
        for (int i = 0; i < n; ++i) {
            Layout* row = Layout::create();
            row->setContentSize(engine::Size(w, h));
            row->setTag(i);
            out.push_back(row);
        }
        return out;
    }
};

TEST_F(KVerListViewTest, PlacesRowsWithSpacingAndSizesTheContent) {
    KVerListView* list = KVerListView::create();
    scene->addChild(list);
    // The callback writes here through a reference, so the vector has to outlive the scrolling
    // below.
    std::vector<std::pair<int, int>> fills;
    // 50 items of 80 in a 400-high view, 10 apart, 7 widgets.
    list->initialize(
        300.f, 400.f, 80.f, 10.f, 50, makeRows(7, 300.f, 80.f),
        [&fills](Widget* row, int previous) { fills.emplace_back(row->getTag(), previous); }, true, 40.f);
    // 40 + 20 + 490 + 4000 = 4550: the space at the end, a gap above the first and below the last
    // row, 49 gaps between rows, and the rows themselves.
    const float inner = 40.f + 20.f + 49.f * 10.f + 80.f * 50.f;
    EXPECT_FLOAT_EQ(list->getInnerHeight(), inner);
    EXPECT_EQ(list->getScrollView()->getInnerContainerSize(), engine::Size(300.f, inner));
    EXPECT_EQ(list->getScrollView()->getContentSize(), engine::Size(300.f, 400.f));
    for (int k = 0; k < 7; ++k) {
        // Rows are placed by their lower edge, counted down from the top: row 0 at 4550 - 80 - 10
        // = 4460, row 1 at 4370, so 90 from one to the next.
        EXPECT_FLOAT_EQ(list->rowY(k), inner - (k + 1) * 80.f - k * 10.f - 10.f);
        EXPECT_FLOAT_EQ(list->getItem(k)->getPositionY(), list->rowY(k));
        EXPECT_EQ(list->getItem(k)->getParent(), list->getScrollView()->getInnerContainer());
    }
    EXPECT_TRUE(fills.empty()) << "initialize leaves the filling of the first rows to the caller";

    // Scrolling 300 down takes the two top rows past the band's top (80 of overscan): they move to the end with
    // their new and old indices.
    const float top = list->getScrollView()->getInnerContainerPosition().y;
    // The offset goes from -4150 to -3850, so the window's top is 4250 and the band's top 4330.
    // Rows 0 and 1 at 4460 and 4370 lie above it, while row 2 at 4280 stays.
    list->getScrollView()->setInnerContainerPosition(Vec2(0.f, top + 300.f));
    frames(1);
    EXPECT_EQ(fills, (std::vector<std::pair<int, int>>{{7, 0}, {8, 1}}));
    expectWindowCovered(list, "after two rows");
    // Starts by going back up 300, so the two moved rows have to return, then goes down in steps
    // of 45, half the distance between rows.
    for (float y = top; y <= 0.f; y += 45.f) {
        list->getScrollView()->setInnerContainerPosition(Vec2(0.f, y));
        frames(1);
        expectWindowCovered(list, "at " + std::to_string(y));
    }
}

TEST_F(KVerListViewTest, RowsBeyondTheItemsAreHiddenAndTheRestIsRefilledOnDemand) {
    KVerListView* list = KVerListView::create();
    scene->addChild(list);
    int fills = 0;
    list->initialize(
        300.f, 400.f, 50.f, 0.f, 2, makeRows(4, 300.f, 50.f), [&fills](Widget*, int) { ++fills; }, true, 50.f);
    EXPECT_TRUE(list->getItem(0)->isVisible());
    EXPECT_TRUE(list->getItem(1)->isVisible());
    // Spare widgets stay in the pool under tags 2 and 3, so getItem still finds them; it gives
    // null just for a tag no row carries.
    EXPECT_FALSE(list->getItem(2)->isVisible());
    EXPECT_FALSE(list->getItem(3)->isVisible());
    EXPECT_EQ(list->getItem(4), nullptr);

    list->updateItem(list->getItem(1), -1);
    EXPECT_FALSE(list->getItem(-1)->isVisible()) << "a negative index hides the row";
    list->updateItem(list->getItem(-1), 1);
    // One fill for two updates: hiding the row did not call the callback, giving it a real index
    // did.
    EXPECT_EQ(fills, 1);

    fills = 0;
    list->refresh();
    // Four rows are in the pool, but tags 2 and 3 are past the item count and are not filled.
    EXPECT_EQ(fills, 2) << "refresh fills the rows in the band that hold items";

    list->clear();
    EXPECT_FALSE(list->isInitialised());
    EXPECT_TRUE(list->getRows().empty());
    EXPECT_EQ(list->getScrollView()->getInnerContainer()->getChildrenCount(), 0u);
    list->updateScroll();  // nothing to move, nothing to crash on

    // Without rows there is nothing to set up.
    list->initialize(300.f, 400.f, 50.f, 0.f, 10, {}, nullptr, true, 0.f);
    // Ten items are asked for, yet the empty row list alone keeps the list uninitialised; the null
    // callback does no harm, as there is no row to fill.
    EXPECT_FALSE(list->isInitialised());
}

}  // namespace
