// The keyboard and gamepad finger: the touches it sends, where and when, against places a test sets.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/backends/desktop/FingerPlaces.h"
#include "engine/backends/desktop/VirtualFinger.h"
#include "engine/input/EventListenerTouch.h"
#include "support/EngineFixture.h"

using engine::Rect;
using engine::Vec2;
using engine::VirtualFinger;

namespace {

// Each query writes its point even when it returns false, so a finger that ignored the result
// would still get a plausible place and touch there.
struct Places : engine::FingerPlaces {
    bool hasRest = true;
    Vec2 rest{540.f, 300.f};
    int slotWithItem = 1;
    Vec2 slot{700.f, 500.f};
    bool hasUse = true;
    Vec2 use{540.f, 650.f};
    std::vector<bool> pauses;

    bool restPoint(Vec2& at) override {
        at = rest;
        return hasRest;
    }
    bool slotPoint(int index, Vec2& at) override {
        at = slot;
        return index == slotWithItem;
    }
    bool usePoint(Vec2& at) override {
        at = use;
        return hasUse;
    }
    void pause(bool focusLost) override { pauses.push_back(focusLost); }
};

struct Seen {
    char phase;
    Vec2 at;
};

class VirtualFingerTest : public testing_support::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        engine::Scene* scene = runScene();
        frames(1);
        auto* l = engine::EventListenerTouchOneByOne::create();
        auto note = [this](char phase) {
            return [this, phase](engine::Touch* t, engine::Event*) {
                EXPECT_EQ(t->getId(), VirtualFinger::TOUCH_ID);
                seen.push_back({phase, t->getLocation()});
            };
        };
        // This handler is written out because it has to return a bool; true claims the touch, so
        // the later moves, ends and cancels come to this listener.
        l->onTouchBegan = [this](engine::Touch* t, engine::Event*) {
            seen.push_back({'b', t->getLocation()});
            return true;
        };
        l->onTouchMoved = note('m');
        l->onTouchEnded = note('e');
        l->onTouchCancelled = note('c');
        engine::EventDispatcher::getInstance().addEventListenerWithSceneGraphPriority(l, scene);
        finger.setPlaces(&places);
    }

    // One letter per touch event in order of arrival, so "bme" reads as down, moved, lifted; 'c'
    // is a cancel.
    std::string phases() const {
        std::string s;
        for (const Seen& x : seen) s += x.phase;
        return s;
    }

    // Passed to each step as the screen: its width sets the drag speed, 1080 units a second, and
    // its edges bound the finger.
    const Rect visible{0.f, 0.f, 1080.f, 1920.f};
    Places places;
    VirtualFinger finger;
    std::vector<Seen> seen;
};

TEST_F(VirtualFingerTest, SteeringPutsTheFingerDownAtRestThenDragsItAtOneWidthASecondWithinTheScreen) {
    finger.step(0.1f, visible);
    EXPECT_TRUE(seen.empty()) << "no key, no touch";

    // The first step with a key held only puts the finger down; dragging starts with the step
    // after it.
    finger.setKeys(VirtualFinger::RIGHT);
    finger.step(0.1f, visible);
    ASSERT_EQ(phases(), "b");
    EXPECT_EQ(seen[0].at, places.rest) << "down where the game says, so the plane does not jump";

    finger.step(0.25f, visible);
    ASSERT_EQ(phases(), "bm");
    EXPECT_NEAR(seen[1].at.x, 540.f + 0.25f * 1080.f, 1e-3);
    EXPECT_NEAR(seen[1].at.y, 300.f, 1e-3);

    // Left and down together on the pad, while the keyboard lets go: the pad keeps steering.
    finger.setKeys(0);
    // From (810, 300) a full second left and down would reach (-270, -780), so both axes stop at
    // 0. A speed shared between the axes would cover only about 764 on each and leave x near 46.
    finger.setPadButtons(VirtualFinger::LEFT | VirtualFinger::DOWN);
    finger.step(1.f, visible);
    EXPECT_NEAR(seen.back().at.x, 0.f, 1e-3) << "held at the screen's edge";
    EXPECT_NEAR(seen.back().at.y, 0.f, 1e-3);
    EXPECT_TRUE(finger.isDown());
}

TEST_F(VirtualFingerTest, StickHasADeadZoneAndSteersInDesignDirections) {
    finger.setStick(0.2f, 0.f);
    finger.step(0.1f, visible);
    EXPECT_TRUE(seen.empty()) << "a drifting stick does not touch the screen";

    // Two steps are needed: the first lands at the rest point and the second moves, by at most 0.1
    // s * 1080 = 108 units in total.
    finger.setStick(1.f, -1.f);  // right and up (SDL's y runs down)
    finger.step(0.1f, visible);
    finger.step(0.1f, visible);
    ASSERT_EQ(phases(), "bm");
    EXPECT_GT(seen[1].at.x, places.rest.x);
    EXPECT_GT(seen[1].at.y, places.rest.y);
    // Full tilt diagonally moves no faster than the keys do straight.
    EXPECT_LE(seen[1].at.distance(places.rest), 0.1f * 1080.f + 1e-3f);
}

TEST_F(VirtualFingerTest, LiftEndsTheTouchAndSteeringOrLiftAgainPutsItBack) {
    // toggleLift sends its touch inside the call, with no step between it and the check.
    finger.toggleLift();
    ASSERT_EQ(phases(), "b");
    finger.toggleLift();
    ASSERT_EQ(phases(), "be") << "a lift is a touch that ends, as the game's slow motion wants";
    EXPECT_FALSE(finger.isDown());

    finger.setKeys(VirtualFinger::UP);
    finger.step(0.1f, visible);
    EXPECT_EQ(phases(), "beb");
}

TEST_F(VirtualFingerTest, SlotKeyTapsTheSlotWhileLiftedAndThenTouchesWhereTheItemIsUsed) {
    finger.toggleLift();
    finger.pickSlot(1);
    EXPECT_EQ(phases(), "b") << "a finger on the glass taps nothing else";

    finger.toggleLift();
    // Cleared so that the indexes below count from the slot's tap.
    seen.clear();
    finger.pickSlot(0);  // an empty slot
    EXPECT_TRUE(seen.empty());

    // The tap's down and up both go out within pickSlot. The touch at the use point waits for the
    // next step and needs no steering key.
    finger.pickSlot(1);
    ASSERT_EQ(phases(), "be");
    EXPECT_EQ(seen[0].at, places.slot);
    EXPECT_FALSE(finger.isDown());
    finger.step(1.f / 60.f, visible);
    ASSERT_EQ(phases(), "beb");
    EXPECT_EQ(seen[2].at, places.use);
    EXPECT_TRUE(finger.isDown());
}

TEST_F(VirtualFingerTest, NothingToSteerCancelsAHeldFingerAndKeepsKeysFromTouching) {
    finger.setKeys(VirtualFinger::LEFT);
    finger.step(0.1f, visible);
    // LEFT stays held from here on, so the steps and the lift below show that a missing rest point
    // alone stops new touches.
    places.hasRest = false;  // the stage is over, or paused
    finger.step(0.1f, visible);
    ASSERT_EQ(phases(), "bc") << "cancelled, not lifted: no slow motion on the way out";
    finger.step(0.1f, visible);
    finger.toggleLift();
    EXPECT_EQ(phases(), "bc");

    places.hasRest = true;
    // With the rest point back, a key still held would put the finger down again in the next step,
    // so the keys are dropped first.
    finger.releaseAll();
    finger.step(0.1f, visible);
    EXPECT_EQ(phases(), "bc") << "released keys do not steer";
}

}  // namespace
