/*
 * Follows touches from the dispatcher to the listeners attached to nodes, and checks who hears
 * them and in what order. Tests feed touches in by id through touchBegan, touchMoved and
 * touchEnded, and the listeners write what they hear into a shared log that is compared with the
 * expected sequence. Listeners are asked from the topmost node down; one that claims a touch gets
 * its later phases, and one that also swallows hides it from the rest. The last test covers the
 * parser for scripted touches on its own.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "engine/backends/headless/TouchScript.h"
#include "engine/core/Node.h"
#include "engine/core/Ref.h"
#include "engine/input/EventDispatcher.h"
#include "support/EngineFixture.h"

namespace {

using engine::EventDispatcher;
using engine::EventListenerTouchOneByOne;

// Gives each test a log and a quick way to attach logging listeners. The dispatcher is reached
// through getInstance(), so all tests talk to the same one.
class TouchRouting : public testing_support::EngineFixture {
protected:
    // A listener on `node` that logs "<name>:<phase>" and claims when `claim` is true.
    EventListenerTouchOneByOne* listen(engine::Node* node, const std::string& name, bool claim, bool swallow) {
        auto* l = EventListenerTouchOneByOne::create();
        l->setSwallowTouches(swallow);
        // name and claim are copied into the callback because it runs long after listen() has
        // returned; the log is reached through the fixture.
        l->onTouchBegan = [this, name, claim](engine::Touch*, engine::Event*) {
            log.push_back(name + ":began");
            return claim;
        };
        l->onTouchMoved = [this, name](engine::Touch*, engine::Event*) { log.push_back(name + ":moved"); };
        l->onTouchEnded = [this, name](engine::Touch*, engine::Event*) { log.push_back(name + ":ended"); };
        l->onTouchCancelled = [this, name](engine::Touch*, engine::Event*) { log.push_back(name + ":cancelled"); };
        // The listener takes its place from where the node sits in the scene graph, and the node
        // may still be outside any scene at this point.
        EventDispatcher::getInstance().addEventListenerWithSceneGraphPriority(l, node);
        return l;
    }
    std::vector<std::string> log;
};

// Stacked nodes with listeners, one touch that begins, moves and ends: who hears which phase. Nodes are added in
// the reverse of the order their listeners are made, so neither order can stand in for the drawing order.
struct StackedListener {
    const char* name;
    int z;
    // What onTouchBegan returns; a listener that returns false hears none of the later phases of
    // that touch.
    bool claim;
    // Has an effect only together with a claim.
    bool swallow;
};
// One stack of listeners and the full log expected from a single touch; name also becomes part of
// the test's name.
struct RoutingCase {
    const char* name;
    std::vector<StackedListener> listeners;
    std::vector<std::string> heard;
};
// GoogleTest finds this overload by argument type and prints the case's name instead of its raw
// bytes.
void PrintTo(const RoutingCase& c, std::ostream* os) {
    *os << c.name;
}

class StackedRouting : public TouchRouting, public testing::WithParamInterface<RoutingCase> {};

TEST_P(StackedRouting, TopMostIsAskedFirstAndOnlyAClaimThatSwallowsStopsTheRest) {
    engine::Scene* scene = runScene();
    const std::vector<StackedListener>& stack = GetParam().listeners;
    std::vector<engine::Node*> nodes;
    for (size_t i = 0; i < stack.size(); ++i) nodes.push_back(engine::Node::create());
    // Counts down from the last index to 0; testing before the decrement keeps the unsigned index
    // from wrapping inside the loop.
    for (size_t i = stack.size(); i-- > 0;) scene->addChild(nodes[i], stack[i].z);
    for (size_t i = 0; i < stack.size(); ++i) listen(nodes[i], stack[i].name, stack[i].claim, stack[i].swallow);

    auto& ed = EventDispatcher::getInstance();
    ed.touchBegan(1, {5, 5});
    ed.touchMoved(1, {6, 6});
    ed.touchEnded(1, {6, 6});
    // In the second case c is asked first but claims nothing, so it logs only its began. Both b
    // and a claim without swallowing, so each goes on to hear the move and the end, b first.
    EXPECT_EQ(log, GetParam().heard);
}

INSTANTIATE_TEST_SUITE_P(
    Stacks, StackedRouting,
    testing::Values(RoutingCase{"SwallowingStopsTheRest",
                                {{"back", 0, true, false}, {"front", 10, true, true}},
                                {"front:began", "front:moved", "front:ended"}},
                    // b claims but lets the touch through; c swallows only what it claims, and claims nothing.
                    RoutingCase{"UnclaimedOrNotSwallowedFallThrough",
                                {{"a", 1, true, false}, {"b", 2, true, false}, {"c", 3, false, true}},
                                {"c:began", "b:began", "a:began", "b:moved", "a:moved", "b:ended", "a:ended"}}),
    [](const testing::TestParamInfo<RoutingCase>& info) { return std::string(info.param.name); });

// The order is worked out again only when the scene graph changes; every kind of change between two touches
// must still reach it.
TEST_F(TouchRouting, TheOrderFollowsEveryChangeOfTheSceneGraphBetweenTouches) {
    engine::Scene* scene = runScene();
    engine::Node* a = engine::Node::create();
    engine::Node* b = engine::Node::create();
    engine::Node* holder = engine::Node::create();
    scene->addChild(a, 1);
    scene->addChild(b, 2);
    scene->addChild(holder, 0);
    listen(a, "a", true, true);
    listen(b, "b", true, true);
    auto& ed = EventDispatcher::getInstance();
    // Plays one complete touch and returns the first entry it logged. Ending the touch frees id 1
    // for the next call, and clearing the log keeps earlier touches out of the answer.
    auto first = [&] {
        log.clear();
        ed.touchBegan(1, {0, 0});
        ed.touchEnded(1, {0, 0});
        return log.empty() ? std::string() : log.front();
    };
    EXPECT_EQ(first(), "b:began");
    EXPECT_EQ(first(), "b:began") << "nothing changed";
    a->setLocalZOrder(5);
    EXPECT_EQ(first(), "a:began") << "a z-order change";
    // Removal drops the parent's reference; this one keeps the node alive until it is added to
    // holder.
    engine::RefPtr<engine::Node> keepA(a);
    a->removeFromParentAndCleanup(false);  // kept with its listener, to be put back
    EXPECT_EQ(first(), "b:began") << "a node taken out";
    // The z-order of 5 that a still has counts only among holder's children. Against b it is
    // holder's 0 that matters, and that is below 2.
    holder->addChild(a);
    EXPECT_EQ(first(), "b:began") << "put back under a node drawn below b";
    // Lifting holder to 3, over b's 2, lifts its whole subtree, so a is on top again without being
    // touched itself.
    holder->setLocalZOrder(3);
    EXPECT_EQ(first(), "a:began") << "its parent moved above b";
    listen(holder, "holder", true, true);
    EXPECT_EQ(first(), "a:began") << "a child is drawn over its parent";
    engine::Node* top = engine::Node::create();
    scene->addChild(top, 9);
    listen(top, "top", true, true);
    EXPECT_EQ(first(), "top:began") << "a new listener on a new node";
}

// A touch id that begins again without having ended (a lost "up") first ends the old touch as cancelled, so no
// listener keeps a finger that is gone.
TEST_F(TouchRouting, ATouchIdThatBeginsAgainCancelsItsOldTouchFirst) {
    engine::Scene* scene = runScene();
    engine::Node* n = engine::Node::create();
    scene->addChild(n);
    listen(n, "n", true, true);
    auto& ed = EventDispatcher::getInstance();
    ed.touchBegan(4, {1, 1});
    // No touchEnded() comes in between, so id 4 is still in use here.
    ed.touchBegan(4, {9, 9});
    ASSERT_NE(ed.findTouch(4), nullptr);
    // The id now stands for the new touch, which has its own position and nothing left of the old
    // one.
    EXPECT_EQ(ed.findTouch(4)->getLocation(), engine::Vec2(9, 9));
    ed.touchEnded(4, {9, 9});
    EXPECT_EQ(log, (std::vector<std::string>{"n:began", "n:cancelled", "n:began", "n:ended"}));
    EXPECT_EQ(ed.findTouch(4), nullptr);
}

TEST_F(TouchRouting, PausedDetachedAndRemovedTargetsHearNothing) {
    engine::Scene* scene = runScene();
    engine::Node* paused = engine::Node::create();
    engine::Node* detached = engine::Node::create();
    engine::Node* gone = engine::Node::create();
    // This node never gets a parent, so the test holds a reference to decide itself when it dies.
    detached->retain();
    scene->addChild(paused);
    scene->addChild(gone);
    listen(paused, "paused", true, false);
    // Registering works for a node outside the scene, but its listener is not asked while the node
    // stays there.
    listen(detached, "detached", true, false);
    listen(gone, "gone", true, false);
    paused->pause();
    scene->removeChild(gone);  // cleanup drops its listener

    auto& ed = EventDispatcher::getInstance();
    ed.touchBegan(1, {0, 0});
    ed.touchEnded(1, {0, 0});
    EXPECT_TRUE(log.empty());
    // Three listeners were added and cleanup took away the one on gone. Pausing or being detached
    // silences a listener without unregistering it.
    EXPECT_EQ(ed.listenerCount(), 2u);
    frames(1);            // the pool lets go of its reference
    detached->release();  // its destructor drops the listener too
    // What is left is the listener on the paused node.
    EXPECT_EQ(ed.listenerCount(), 1u);
}

TEST_F(TouchRouting, AListenerRemovedDuringDispatchIsNotCalledAgain) {
    engine::Scene* scene = runScene();
    engine::Node* top = engine::Node::create();
    engine::Node* below = engine::Node::create();
    scene->addChild(below, 0);
    scene->addChild(top, 1);
    auto* belowListener = listen(below, "below", true, false);
    auto* l = EventListenerTouchOneByOne::create();
    l->onTouchBegan = [&](engine::Touch*, engine::Event*) {
        // Runs while the touch is being handed out, after below was registered but before its
        // turn.
        EventDispatcher::getInstance().removeEventListener(belowListener);
        log.push_back("top:began");
        // Not claiming lets the touch fall through, so only the removal can be what keeps below
        // silent.
        return false;
    };
    EventDispatcher::getInstance().addEventListenerWithSceneGraphPriority(l, top);
    EventDispatcher::getInstance().touchBegan(1, {0, 0});
    EXPECT_EQ(log, (std::vector<std::string>{"top:began"}));
}

TEST_F(TouchRouting, TouchesCarryTheirPathAndEndWithCancelAll) {
    engine::Scene* scene = runScene();
    engine::Node* n = engine::Node::create();
    scene->addChild(n);
    engine::Vec2 start, prev, now;
    auto* l = EventListenerTouchOneByOne::create();
    l->onTouchBegan = [](engine::Touch*, engine::Event*) { return true; };
    l->onTouchMoved = [&](engine::Touch* t, engine::Event*) {
        start = t->getStartLocation();
        prev = t->getPreviousLocation();
        now = t->getLocation();
    };
    l->onTouchCancelled = [&](engine::Touch*, engine::Event*) { log.push_back("cancelled"); };
    EventDispatcher::getInstance().addEventListenerWithSceneGraphPriority(l, n);
    auto& ed = EventDispatcher::getInstance();
    ed.touchBegan(3, {10, 10});
    ed.touchMoved(3, {20, 15});
    // A second move is needed to tell the previous location from the start: after it they are (20,
    // 15) and (10, 10).
    ed.touchMoved(3, {25, 30});
    EXPECT_EQ(start, engine::Vec2(10, 10));
    EXPECT_EQ(prev, engine::Vec2(20, 15));
    EXPECT_EQ(now, engine::Vec2(25, 30));
    // The touch was claimed and never ended, so its listener hears one cancel and the dispatcher
    // then forgets the id.
    ed.cancelAllTouches();
    EXPECT_EQ(log, (std::vector<std::string>{"cancelled"}));
    EXPECT_EQ(ed.findTouch(3), nullptr);
}

TEST_F(TouchRouting, DisabledDispatcherDropsNewTouches) {
    engine::Scene* scene = runScene();
    engine::Node* n = engine::Node::create();
    scene->addChild(n);
    listen(n, "n", true, false);
    EventDispatcher::getInstance().setEnabled(false);
    EventDispatcher::getInstance().touchBegan(1, {0, 0});
    // The dispatcher is shared, so it is switched back on rather than left off for whoever uses it
    // next.
    EventDispatcher::getInstance().setEnabled(true);
    EXPECT_TRUE(log.empty());
}

TEST(TouchScriptFile, ParsesEventsInFrameOrderAndRejectsBadLines) {
    engine::TouchScript script;
    std::string error;
    // The lines for frames 12 and 11 are out of order on purpose, and a comment and an empty line
    // must be passed over. The optional last number is the touch id, which is 0 when left out.
    ASSERT_TRUE(script.parse("# drag\n10 down 100 200\n12 move 110 210 \n\n11 move 105 205 2\n14 up 110 210\n",
                             "drag.txt", error))
        << error;
    std::vector<uint64_t> frames;
    std::vector<int> ids;
    // Asking for frame 100 delivers everything due by then, so all four events arrive in one call,
    // sorted by frame.
    script.forFrame(100, [&](const engine::ScriptedTouch& t) {
        frames.push_back(t.frame);
        ids.push_back(t.id);
    });
    EXPECT_EQ(frames, (std::vector<uint64_t>{10, 11, 12, 14}));
    EXPECT_EQ(ids, (std::vector<int>{0, 2, 0, 0}));

    // One line each for a frame that is no number, an unknown action and a missing coordinate.
    const char* bad[] = {"x down 1 2", "5 press 1 2", "5 down 1"};
    for (const char* line : bad) {
        engine::TouchScript s;
        std::string err;
        EXPECT_FALSE(s.parse(line, "bad.txt", err)) << line;
        EXPECT_NE(err.find("bad.txt:1"), std::string::npos) << err;
    }
}

}  // namespace
