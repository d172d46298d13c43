/*
 * Sends touches through the event dispatcher to buttons in a running scene and compares what the
 * buttons' listeners wrote to a shared log, as words in the order they arrived. Table-driven tests
 * rebuild the engine, scene and button for each case, then clear the log just before the gesture
 * so that set-up leaves no trace in it. Together the tests fix which touches reach a button, when
 * a press ends in a click or a cancel, which picture is shown meanwhile, and what happens when a
 * button is disabled or removed.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "UiFixture.h"
#include "engine/core/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/Layout.h"
#include "engine/ui/Text.h"

namespace {

using engine::Vec2;
using engine::ui::Button;
using engine::ui::Layout;
using engine::ui::Widget;
using TouchType = Widget::TouchEventType;

// Without a default label the compiler can warn about a phase that has no word here; the last
// return covers values outside the enum.
const char* phaseName(TouchType t) {
    switch (t) {
        case TouchType::BEGAN:
            return "began";
        case TouchType::MOVED:
            return "moved";
        case TouchType::ENDED:
            return "ended";
        case TouchType::CANCELED:
            return "canceled";
    }
    return "?";
}

class WidgetTouch : public ui_test::UiFixture {
protected:
    // A 200x80 button centred at (540, 960): x 440..640, y 920..1000.
    Button* makeButton(engine::Node* parent, const std::string& tag = "") {
        Button* b = Button::create("test/btn_normal.png", "test/btn_pressed.png", "test/btn_disabled.png",
                                   Widget::TextureResType::PLIST);
        b->setPosition(540.f, 960.f);
        record(b, tag);
        parent->addChild(b);
        return b;
    }
    // Touch phases and clicks go to the same log, so a test can check that "click" comes after
    // "ended". The tag "above" gives entries such as "above:began", an empty tag the bare word.
    // The prefix is captured by value because the listeners outlive this call.
    void record(Widget* w, const std::string& tag) {
        std::string prefix = tag.empty() ? "" : tag + ":";
        w->addTouchEventListener([this, prefix](engine::Ref*, TouchType t) { log.push_back(prefix + phaseName(t)); });
        w->addClickEventListener([this, prefix](engine::Ref*) { log.push_back(prefix + "click"); });
    }
    std::vector<std::string> log;
};

struct PhaseCase {
    const char* name;
    bool enabled;
    // Stored as a function because it has to run later, once the case has its own engine, scene
    // and button.
    std::function<void()> gesture;
    std::vector<std::string> expected;
};

TEST_F(WidgetTouch, ButtonReportsPhasesAndClicksOnlyWhenLiftedInside) {
    const Vec2 inside(540.f, 960.f), insideToo(630.f, 995.f), outside(900.f, 960.f);
    auto& ed = engine::EventDispatcher::getInstance();
    const std::vector<PhaseCase> cases = {
        {"tap inside", true, [&] { tap(inside); }, {"began", "ended", "click"}},
        {"slide within and lift",
         true,
         [&] {
             press(inside);
             drag(insideToo);
             release(insideToo);
         },
         {"began", "moved", "ended", "click"}},
        {"dragged off and lifted outside",
         true,
         [&] {
             // Leaving the button is still reported as a move. The press is given up at the lift,
             // which is why sliding back in the next case can still end in a click.
             press(inside);
             drag(outside);
             release(outside);
         },
         {"began", "moved", "canceled"}},
        {"dragged off and back",
         true,
         [&] {
             press(inside);
             drag(outside);
             drag(inside);
             release(inside);
         },
         {"began", "moved", "moved", "ended", "click"}},
        {"cancelled by the system",
         true,
         [&] {
             // Uses touch id 1, the default of press(), so that the cancel belongs to the same
             // touch.
             press(inside);
             ed.touchCancelled(1, inside);
         },
         {"began", "canceled"}},
        {"begins outside",
         true,
         [&] {
             // A touch belongs to the widget it began on, so sliding onto the button later starts
             // no press.
             press(outside);
             drag(inside);
             release(inside);
         },
         {}},
        {"disabled",
         false,
         [&] {
             press(inside);
             drag(insideToo);
             release(inside);
         },
         {}},
    };
    for (const PhaseCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the previous case's scene, whose button sits at the same place and would answer
        // the same touches.
        resetEngine();
        engine::Scene* scene = runScene();
        Button* b = makeButton(scene);
        b->setEnabled(c.enabled);
        log.clear();
        c.gesture();
        EXPECT_EQ(log, c.expected);
        EXPECT_FALSE(b->isHighlighted());
    }
}

TEST_F(WidgetTouch, PressedPictureShowsOnlyWhileTheFingerIsOnTheButton) {
    Button* b = makeButton(runScene());
    EXPECT_EQ(b->getContentSize(), engine::Size(200.f, 80.f));  // from the normal picture
    EXPECT_EQ(b->getShownRenderer(), b->getNormalRenderer());

    press({540.f, 960.f});
    EXPECT_TRUE(b->isHighlighted());
    EXPECT_EQ(b->getCurrentFace(), Button::Face::PRESSED);
    EXPECT_EQ(b->getShownRenderer(), b->getPressedRenderer());
    // x = 900 is beyond the right edge at 640. The touch goes on, so the pressed picture returns
    // once the finger is back.
    drag({900.f, 960.f});
    EXPECT_EQ(b->getShownRenderer(), b->getNormalRenderer());
    drag({541.f, 961.f});
    EXPECT_EQ(b->getShownRenderer(), b->getPressedRenderer());
    release({541.f, 961.f});
    EXPECT_EQ(b->getShownRenderer(), b->getNormalRenderer());

    b->setEnabled(false);
    EXPECT_EQ(b->getShownRenderer(), b->getDisabledRenderer());
    b->loadTextureDisabled("");  // no disabled picture: the normal one stands in
    EXPECT_EQ(b->getShownRenderer(), b->getNormalRenderer());
}

TEST_F(WidgetTouch, ZoomOnPressGrowsThePictureNotTheTouchArea) {
    Button* b = makeButton(runScene());
    b->loadTexturePressed("");  // one picture for both faces
    b->setZoomOnPress(true);
    press({540.f, 960.f});
    // The scale is put on the picture alone: it is drawn 220 wide while the button stays 200.
    EXPECT_FLOAT_EQ(b->getShownRenderer()->getScaleX(), 1.1f);
    EXPECT_EQ(b->getContentSize(), engine::Size(200.f, 80.f));
    release({540.f, 960.f});
    EXPECT_FLOAT_EQ(b->getShownRenderer()->getScaleX(), 1.f);

    b->setBright(false);  // dimmed look without disabling
    EXPECT_EQ(b->getCurrentFace(), Button::Face::DISABLED);
    log.clear();
    tap({540.f, 960.f});
    EXPECT_EQ(log.back(), "click") << "not bright is only a look";
}

TEST_F(WidgetTouch, DisablingDuringAPressCancelsIt) {
    Button* b = makeButton(runScene());
    press({540.f, 960.f});
    b->setEnabled(false);
    // The press has already been cancelled, so the lift adds neither "ended" nor "click".
    release({540.f, 960.f});
    EXPECT_EQ(log, (std::vector<std::string>{"began", "canceled"}));
}

TEST_F(WidgetTouch, SwallowingDecidesWhetherAnOverlappedWidgetHearsTheTouch) {
    for (bool swallow : {true, false}) {
        SCOPED_TRACE(swallow ? "swallowing" : "passing through");
        resetEngine();
        engine::Scene* scene = runScene();
        makeButton(scene, "below");
        Button* above = makeButton(scene, "above");  // added later: drawn on top
        // The upper button now covers x 460..660 and y 930..1010, the lower one x 440..640 and y
        // 920..1000. The tap at (550, 965) lies in both.
        above->setPosition(560.f, 970.f);
        above->setSwallowTouches(swallow);
        log.clear();
        tap({550.f, 965.f});
        // When touches pass through, a phase goes to the upper button first and then to the lower
        // one. The click belongs to the end phase: the upper button has ended and clicked before
        // the lower one hears of the lift.
        if (swallow)
            EXPECT_EQ(log, (std::vector<std::string>{"above:began", "above:ended", "above:click"}));
        else
            EXPECT_EQ(log, (std::vector<std::string>{"above:began", "below:began", "above:ended", "above:click",
                                                     "below:ended", "below:click"}));
    }
}

struct HitCase {
    const char* name;
    std::function<void(Layout* holder, Button* button)> setup;
    Vec2 point;
    bool hit;
};

TEST_F(WidgetTouch, OnlyVisibleUnclippedPartsAreHit) {
    // Points are in scene coordinates and the button spans x 440..640, so 642 just misses. Scaling
    // the holder by 2 moves the button's centre to (1080, 1920) and its span to x 880..1280, which
    // is why (1100, 1930) hits.
    const std::vector<HitCase> cases = {
        {"plain", [](Layout*, Button*) {}, {540.f, 960.f}, true},
        {"just outside", [](Layout*, Button*) {}, {642.f, 960.f}, false},
        {"button hidden", [](Layout*, Button* b) { b->setVisible(false); }, {540.f, 960.f}, false},
        {"ancestor hidden", [](Layout* h, Button*) { h->setVisible(false); }, {540.f, 960.f}, false},
        {"holder scaled up", [](Layout* h, Button*) { h->setScale(2.f); }, {1100.f, 1930.f}, true},
        {"clipped away",
         [](Layout* h, Button*) {
             h->setContentSize({500.f, 2000.f});  // right edge at x = 500 cuts the button
             h->setClippingEnabled(true);
         },
         {600.f, 960.f},
         false},
        {"inside the clip",
         [](Layout* h, Button*) {
             // The part of the button left visible is x 440..500, and 460 lies in it.
             h->setContentSize({500.f, 2000.f});
             h->setClippingEnabled(true);
         },
         {460.f, 960.f},
         true},
        {"same place, no clipping",
         [](Layout* h, Button*) {
             // The holder is as narrow as in the clipped cases, which shows that its size alone
             // does not limit touches.
             h->setContentSize({500.f, 2000.f});
         },
         {600.f, 960.f},
         true},
    };
    for (const HitCase& c : cases) {
        SCOPED_TRACE(c.name);
        resetEngine();
        engine::Scene* scene = runScene();
        Layout* holder = Layout::create();
        scene->addChild(holder);
        Button* b = makeButton(holder);
        c.setup(holder, b);
        log.clear();
        tap(c.point);
        EXPECT_EQ(!log.empty(), c.hit);
    }
}

TEST_F(WidgetTouch, ListensOnlyWhileInTheRunningSceneAndTouchEnabled) {
    engine::Scene* scene = runScene();
    Button* b = Button::create("test/btn_normal.png", "", "", Widget::TextureResType::PLIST);
    b->setPosition(540.f, 960.f);
    record(b, "");
    tap({540.f, 960.f});
    EXPECT_TRUE(log.empty()) << "not in a scene yet";

    scene->addChild(b);
    tap({540.f, 960.f});
    EXPECT_EQ(log.size(), 3u);

    // Holds the button while it has no parent. The matching release comes after it is added again,
    // when the scene holds it.
    b->retain();
    b->removeFromParent();
    log.clear();
    tap({540.f, 960.f});
    EXPECT_TRUE(log.empty()) << "removed";

    scene->addChild(b);
    b->release();
    tap({540.f, 960.f});
    EXPECT_EQ(log.size(), 3u) << "added again";

    b->setTouchEnabled(false);
    log.clear();
    tap({540.f, 960.f});
    EXPECT_TRUE(log.empty()) << "touch disabled";
}

TEST_F(WidgetTouch, AClickHandlerMayRemoveItsOwnButton) {
    engine::Scene* scene = runScene();
    Layout* popup = Layout::create();
    scene->addChild(popup);
    Button* b = makeButton(popup);
    b->addClickEventListener([&](engine::Ref*) { popup->removeFromParent(); });
    // Runs the autorelease pool, so that removing the popup in the click handler gives up the last
    // reference while the button is still handling its own touch.
    frames(1);  // only the scene holds the popup now
    tap({540.f, 960.f});
    EXPECT_EQ(scene->getChildrenCount(), 0u);
    frames(1);
    tap({540.f, 960.f});  // nothing is left to answer
}

TEST_F(WidgetTouch, LeavingTheSceneMidPressCancelsThePress) {
    engine::Scene* scene = runScene();
    Button* b = makeButton(scene);
    // The button is still queried after its removal, so the test needs a reference of its own.
    b->retain();
    press({540.f, 960.f});
    b->removeFromParent();
    release({540.f, 960.f});
    EXPECT_EQ(log, (std::vector<std::string>{"began", "canceled"}));
    EXPECT_FALSE(b->isHighlighted());
    b->release();
}

TEST_F(WidgetTouch, TitleIsTheChildNamedTf) {
    Button* b = makeButton(runScene());
    EXPECT_EQ(b->getTitleText(), "");
    b->setTitleText("PLAY");
    b->setTitleColor(engine::Color3B(10, 20, 30));
    engine::ui::Text* tf = b->getTitleRenderer();
    ASSERT_NE(tf, nullptr);
    EXPECT_EQ(b->getChildByName("tf"), tf);
    EXPECT_EQ(tf->getString(), "PLAY");
    // The position is in the button's own space: half of 200 and half of 80.
    EXPECT_EQ(tf->getPosition(), Vec2(100.f, 40.f));  // centred on the 200x80 button
    EXPECT_EQ(b->getTitleColor(), engine::Color3B(10, 20, 30));
    b->setContentSize({300.f, 100.f});
    EXPECT_EQ(tf->getPosition(), Vec2(150.f, 50.f)) << "the title follows a resize";

    // A "tf" that is not a Text (icons under a plain node) is left alone.
    Button* other = makeButton(runScene());
    engine::Node* icons = engine::Node::create();
    // The name is taken by a plain node, so setting a title finds no Text to write to. It must not
    // add a second "tf" either, hence the child count of 1.
    other->addChild(icons, 0, "tf");
    other->setTitleText("ignored");
    EXPECT_EQ(other->getTitleText(), "");
    EXPECT_EQ(other->getChildrenCount(), 1u);
}

}  // namespace
