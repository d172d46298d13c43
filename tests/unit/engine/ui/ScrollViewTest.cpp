/*
 * Checks how a ScrollView moves its inner container under drags, releases, jumps and resizes. The
 * fixture builds a tall vertical view and records the events it sends; tests then act as a finger
 * through press(), drag() and release() and advance time with frames(). The inner container's y is
 * what most tests measure: it is at its minimum when the top of the content shows, and dragging up
 * lowers it further. Springing back and gliding happen only while frames pass.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UiFixture.h"
#include "engine/core/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/ScrollView.h"

namespace {

using engine::Size;
using engine::Vec2;
using engine::ui::ScrollView;
using ScrollEvent = ScrollView::EventType;

class ScrollViewDrag : public ui_test::UiFixture {
protected:
    // A 600x1000 window at the origin onto 600x3000 of content: y runs from -2000 (top shown) to 0.
    ScrollView* makeView(engine::Node* parent) {
        ScrollView* s = ScrollView::create();
        s->setContentSize({600.f, 1000.f});
        s->setInnerContainerSize({600.f, 3000.f});
        // Off, so that after a release the content stays where the drag left it, or only springs
        // back. The fling test turns it on again.
        s->setInertiaScrollEnabled(false);
        s->addEventListener([this](engine::Ref*, ScrollEvent e) { events.push_back(e); });
        parent->addChild(s);
        return s;
    }
    float innerY(ScrollView* s) const { return s->getInnerContainerPosition().y; }
    std::vector<ScrollEvent> events;
};

TEST_F(ScrollViewDrag, StartsAtTheTopOfTheContent) {
    ScrollView* s = makeView(runScene());
    EXPECT_FLOAT_EQ(innerY(s), -2000.f);
    // View height minus content height: 1000 - 3000 = -2000.
    EXPECT_EQ(s->getMinInnerPosition(), Vec2(0.f, -2000.f));
    s->jumpToBottom();
    EXPECT_FLOAT_EQ(innerY(s), 0.f);
    s->jumpToTop();
    EXPECT_FLOAT_EQ(innerY(s), -2000.f);
}

TEST_F(ScrollViewDrag, InnerContainerIsNeverSmallerThanTheViewAndKeepsItsTopEdge) {
    ScrollView* s = makeView(runScene());
    s->jumpToBottom();                          // content top 3000 above the view's bottom
    // The top edge at 3000 would put a 2000 high container at y = 1000, beyond the maximum of 0,
    // hence the clamp.
    s->setInnerContainerSize({600.f, 2000.f});  // grows from the top down: the top edge stays
    EXPECT_FLOAT_EQ(innerY(s), 0.f) << "clamped into the new bounds";
    s->jumpToTop();
    // Before this the container is at -1000 with its top edge at 1000. Keeping that edge with a
    // height of 1500 gives 1000 - 1500 = -500.
    s->setInnerContainerSize({600.f, 1500.f});
    EXPECT_FLOAT_EQ(innerY(s), -500.f) << "top still shown";
    // Smaller than the view both ways, so it is raised to the view's 600x1000. That leaves no room
    // to scroll, and the minimum becomes 0.
    s->setInnerContainerSize({300.f, 200.f});
    EXPECT_EQ(s->getInnerContainerSize(), Size(600.f, 1000.f));
    EXPECT_EQ(s->getMinInnerPosition(), Vec2(0.f, 0.f));
}

struct BoundsCase {
    const char* name;
    bool bounce;
    std::vector<float> fingerYs;  // press at the first, drag through the rest, release at the last
    // Inner y before the release, when a bounce may still hold it out of bounds.
    float whileHeld;
    float afterRelease;
};

// All cases start at -2000. A drag from 500 to 900 adds 400 and gives -1600. Past the edge with
// bounce, half the distance counts: 300 beyond gives -2150. 800 beyond would give -2400 but is
// held at -2250. Without bounce the position stops at the edge.
TEST_F(ScrollViewDrag, DragStaysInBoundsOrPullsPastThemAndSpringsBack) {
    const std::vector<BoundsCase> cases = {
        {"within bounds, bounce", true, {500.f, 900.f}, -1600.f, -1600.f},
        {"within bounds, no bounce", false, {500.f, 900.f}, -1600.f, -1600.f},
        {"past the top, no bounce", false, {500.f, 200.f}, -2000.f, -2000.f},
        {"past the top, bounce: resisted", true, {500.f, 200.f}, -2150.f, -2000.f},
        {"far past the top, bounce: limited", true, {900.f, 100.f}, -2250.f, -2000.f},
        {"down, then back up past the top, no bounce", false, {500.f, 700.f, 100.f}, -2000.f, -2000.f},
    };
    for (const BoundsCase& c : cases) {
        SCOPED_TRACE(c.name);
        resetEngine();
        ScrollView* s = makeView(runScene());
        s->setBounceEnabled(c.bounce);
        press({300.f, c.fingerYs.front()});
        for (size_t i = 1; i < c.fingerYs.size(); ++i) drag({300.f, c.fingerYs[i]});
        EXPECT_FLOAT_EQ(innerY(s), c.whileHeld);
        release({300.f, c.fingerYs.back()});
        // Long enough for the spring back to finish; cases that ended in bounds must not move in
        // this time.
        frames(30);
        EXPECT_FLOAT_EQ(innerY(s), c.afterRelease);
    }
}

TEST_F(ScrollViewDrag, PullFromTheBottomWithBounceSpringsBackToZero) {
    ScrollView* s = makeView(runScene());
    s->jumpToBottom();
    press({300.f, 100.f});
    drag({300.f, 500.f});
    EXPECT_GT(innerY(s), 0.f);
    release({300.f, 500.f});
    EXPECT_TRUE(s->isAutoScrolling());
    // The return is animated, so ten frames in it must still be out of bounds; a jump straight to
    // 0 would fail here.
    frames(10);  // part way back
    EXPECT_GT(innerY(s), 0.f);
    frames(20);
    EXPECT_FLOAT_EQ(innerY(s), 0.f);
    EXPECT_FALSE(s->isAutoScrolling());
    EXPECT_EQ(events.back(), ScrollEvent::AUTOSCROLL_ENDED);
}

TEST_F(ScrollViewDrag, ReportsDragEventsAndReachingAnEdge) {
    ScrollView* s = makeView(runScene());
    s->setBounceEnabled(false);
    s->jumpToTop();
    // Drops whatever the set-up and the jump reported, so that the list below holds the drag
    // alone.
    events.clear();
    press({300.f, 500.f});
    drag({300.f, 505.f});  // under the drag threshold: no scrolling yet
    EXPECT_TRUE(events.empty());
    drag({300.f, 800.f});
    // From -1700 this asks for -2400 and stops at -2000, which is why the edge event follows the
    // scrolling one.
    drag({300.f, 100.f});  // back up to the top edge
    release({300.f, 100.f});
    EXPECT_EQ(events,
              (std::vector<ScrollEvent>{ScrollEvent::SCROLLING_BEGAN, ScrollEvent::SCROLLING, ScrollEvent::SCROLLING,
                                        ScrollEvent::SCROLL_TO_TOP, ScrollEvent::SCROLLING_ENDED}));
}

TEST_F(ScrollViewDrag, ADragThatStartsOnAButtonInsideIsTakenOver) {
    engine::Scene* scene = runScene();
    ScrollView* s = makeView(scene);
    auto* b = engine::ui::Button::create("test/btn_normal.png", "", "", engine::ui::Widget::TextureResType::PLIST);
    // The container starts at -2000, so 2500 - 2000 = 500.
    b->setPosition(300.f, 2500.f);  // inner space: on screen at y = 500
    s->addChild(b);
    EXPECT_EQ(b->getParent(), s->getInnerContainer());
    std::vector<std::string> log;
    b->addTouchEventListener([&](engine::Ref*, engine::ui::Widget::TouchEventType t) {
        log.push_back(t == engine::ui::Widget::TouchEventType::CANCELED ? "canceled" : "other");
    });
    b->addClickEventListener([&](engine::Ref*) { log.push_back("click"); });

    // A small wobble is still a tap.
    press({300.f, 500.f});
    drag({300.f, 506.f});
    release({300.f, 506.f});
    // Press, move and release each reach the button once, then the click; the scroll view does not
    // step in.
    EXPECT_EQ(log, (std::vector<std::string>{"other", "other", "other", "click"}));
    EXPECT_FLOAT_EQ(innerY(s), -2000.f);

    // A real drag scrolls, and the button gives up without a click.
    log.clear();
    press({300.f, 500.f});
    drag({300.f, 700.f});
    drag({300.f, 800.f});
    release({300.f, 800.f});
    // The cancel comes with the first long move, and the button hears nothing of the second move
    // or the release.
    EXPECT_EQ(log, (std::vector<std::string>{"other", "canceled"}));
    // The full 300 counts from the press point, including the distance covered before scrolling
    // took over.
    EXPECT_FLOAT_EQ(innerY(s), -1700.f);
}

TEST_F(ScrollViewDrag, ContentScrolledOutOfTheWindowCannotBeTapped) {
    engine::Scene* scene = runScene();
    ScrollView* s = makeView(scene);
    auto* b = engine::ui::Button::create("test/btn_normal.png", "", "", engine::ui::Widget::TextureResType::PLIST);
    b->setPosition(300.f, 3000.f);  // on screen y 960..1040: across the window's top edge at 1000
    s->addChild(b);
    int clicks = 0;
    b->addClickEventListener([&](engine::Ref*) { ++clicks; });
    // Inside the button but above the window, so the view must refuse the touch. The tap at 980
    // hits the same button inside the window and does count.
    tap({300.f, 1020.f});
    EXPECT_EQ(clicks, 0);
    tap({300.f, 980.f});
    EXPECT_EQ(clicks, 1);
}

TEST_F(ScrollViewDrag, AFlingGlidesAndStopsInsideTheBounds) {
    ScrollView* s = makeView(runScene());
    s->setInertiaScrollEnabled(true);
    s->setBounceEnabled(false);
    press({300.f, 200.f});
    // Time has to pass between the moves, or the drag would have no speed for the glide to go on
    // with.
    frames(1);
    drag({300.f, 230.f});
    frames(1);
    drag({300.f, 260.f});
    release({300.f, 260.f});
    const float atRelease = innerY(s);
    EXPECT_TRUE(s->isAutoScrolling());
    frames(5);
    EXPECT_GT(innerY(s), atRelease) << "keeps moving the way it was dragged";
    // Far more frames than the glide needs. With bounce off it must end at rest and in bounds.
    frames(600);
    EXPECT_FALSE(s->isAutoScrolling());
    EXPECT_LE(innerY(s), 0.f);
    EXPECT_GE(innerY(s), -2000.f);
}

}  // namespace
