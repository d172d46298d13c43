#include <gtest/gtest.h>

#include <cmath>

#include "engine/render/Sprite.h"
#include "game/app/GameUtils.h"
#include "game/world/HpObject.h"
#include "support/WorldFixture.h"
#include "unit/game/world/TestFrames.h"

namespace {

using engine::Vec2;
using kavro::HpObject;

float worldRotation(engine::Node* n) {
    float r = std::fmod(kavro::GameUtils::convertRotNodeToWorld(n->getRotation(), n), 360.f);
    return r < 0.f ? r + 360.f : r;
}

class HpObjectTest : public testing_support::WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        // Bar 100 x 10 and background 200 x 20: both must come out 50 x 5.
        frames_.add(HpObject::BAR_FRAME, 100, 10);
        frames_.add(HpObject::BAR_BG_FRAME, 200, 20);
    }

    HpObject* body(float totalHp = 100.f, Vec2 pos = {500.f, 500.f}) {
        HpObject* o = HpObject::create();
        addObject(o);
        o->setPosition(pos);
        o->setContentSize(engine::Size(60.f, 100.f));
        o->setTotalHp(totalHp);
        return o;
    }

    testing_support::TestFrames frames_;
};

TEST_F(HpObjectTest, BarIsFiftyByFiveCentredAndHiddenUntilHit) {
    HpObject* o = body();
    for (engine::Sprite* s : {o->getBarSprite(), o->getBarBackground()}) {
        EXPECT_FLOAT_EQ(s->getContentSize().width * s->getScaleX(), 50.f);
        EXPECT_FLOAT_EQ(s->getContentSize().height * s->getScaleY(), 5.f);
        EXPECT_EQ(s->getAnchorPoint(), Vec2(0.f, 0.f));
        EXPECT_EQ(s->getPosition(), Vec2(-25.f, -2.5f));
        EXPECT_EQ(s->getParent(), o->getHpBar());
    }
    // The bar draws over its background.
    EXPECT_EQ(o->getHpBar()->getChildren().back(), o->getBarSprite());
    EXPECT_EQ(o->getHpBar()->getParent(), o);
    EXPECT_TRUE(o->getHpBar()->isCascadeOpacityEnabled());
    EXPECT_FALSE(o->getHpBar()->isVisible());
}

TEST_F(HpObjectTest, BarWidthFollowsTheShareOfHitPointsLeft) {
    struct Case {
        int hp;
        float width;  // on screen, out of 50
        bool shown;
    };
    // clang-format off
    const Case cases[] = {
        {50, 50.f * 50.f / 100.1f, true},
        {99, 50.f * 99.f / 100.1f, true},
        {1, 50.f / 100.1f, true},
        {0, 0.f, false},   // a killing hit hides the bar at once
        {-3, 0.f, false},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hp);
        HpObject* o = body();
        o->setHp(c.hp);
        EXPECT_EQ(o->getHpBar()->isVisible(), c.shown);
        if (!c.shown) continue;
        engine::Sprite* bar = o->getBarSprite();
        EXPECT_NEAR(bar->getContentSize().width * bar->getScaleX(), c.width, 1e-4f);
        EXPECT_EQ(o->getHpBar()->getOpacity(), 255);
        EXPECT_FLOAT_EQ(o->barShowLeft, 1.f);
        EXPECT_FLOAT_EQ(o->barFadeLeft, 0.3f);
    }
}

TEST_F(HpObjectTest, BarStaysOneSecondThenFadesOverThreeTenths) {
    HpObject* o = body();
    o->setHp(60);
    const float dt = 0.05f;
    step(19, dt);  // 0.95 s
    EXPECT_TRUE(o->getHpBar()->isVisible());
    EXPECT_EQ(o->getHpBar()->getOpacity(), 255);
    step(4, dt);  // fading: 0.15 s of 0.3 gone
    EXPECT_TRUE(o->getHpBar()->isVisible());
    EXPECT_NEAR(o->getHpBar()->getOpacity(), 127, 45);
    step(5, dt);
    EXPECT_FALSE(o->getHpBar()->isVisible());
    EXPECT_EQ(o->getHpBar()->getOpacity(), 0);

    // A new hit brings it back at full strength.
    o->setHp(40);
    step(1, dt);
    EXPECT_TRUE(o->getHpBar()->isVisible());
    EXPECT_EQ(o->getHpBar()->getOpacity(), 255);
}

TEST_F(HpObjectTest, BarSitsBesideTheObjectAndLevelOnScreen) {
    struct Case {
        float rotation;
        bool below;
        float slotScale;
        float expectY;  // battlefield y of the bar; the object is at y 500, 100 high
    };
    // clang-format off
    const Case cases[] = {
        {0.f, false, 1.f, 500.f + 20.f + 50.f},
        {180.f, false, 1.f, 570.f},  // upside down: still above on screen
        {73.f, true, 1.f, 500.f - 70.f},
        {180.f, true, 1.f, 430.f},
        {0.f, false, 0.5f, 500.f + 20.f + 25.f},  // in a half-size slot: half the offset
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rotation << (c.below ? " below" : " above") << " x" << c.slotScale);
        engine::Node* slot = engine::Node::create();
        layer()->addChild(slot);
        slot->setScale(c.slotScale);
        slot->setPosition(500.f * (1.f - c.slotScale), 500.f * (1.f - c.slotScale));  // object lands on (500, 500)
        HpObject* o = HpObject::create();
        slot->addChild(o);
        world().objects.push_back(o);
        o->setPosition(500.f, 500.f);
        o->setContentSize(engine::Size(60.f, 100.f));
        o->setRotation(c.rotation);
        o->barBelow = c.below;
        o->updateHPPos();
        Vec2 at = kavro::GameUtils::convertGameObjectToWorldSpace(o->getHpBar()->getPosition(), o);
        EXPECT_NEAR(at.x, 500.f, 1e-3f);
        EXPECT_NEAR(at.y, c.expectY, 1e-3f);
        float level = worldRotation(o->getHpBar());
        EXPECT_NEAR(std::fmin(level, 360.f - level), 0.f, 1e-3f);
    }
}

TEST_F(HpObjectTest, BarFollowsTheObjectEveryFrameWhileActive) {
    HpObject* o = body();
    o->setHp(50);
    o->setPosition(300.f, 800.f);
    step(1);
    Vec2 at = kavro::GameUtils::convertGameObjectToWorldSpace(o->getHpBar()->getPosition(), o);
    EXPECT_NEAR(at.x, 300.f, 1e-3f);
    EXPECT_NEAR(at.y, 870.f, 1e-3f);
}

}  // namespace

namespace {

// An enemy that leaves the screen soon after a hit goes back to the pool with its bar up; whichever way it is
// reused, it comes back with the bar hidden and full.
TEST_F(HpObjectTest, ReuseHidesTheBarAndFillsItWhateverItShowedWhenItLeft) {
    struct Case {
        const char* how;
        void (*reuse)(HpObject*);
    };
    const Case cases[] = {
        {"object pool", [](HpObject* o) { o->reset(); }},
        {"in-game pool", [](HpObject* o) { o->resetForInGamePool(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        HpObject* o = body();
        o->setHp(50);
        step(3);
        ASSERT_TRUE(o->getHpBar()->isVisible());
        c.reuse(o);
        EXPECT_FALSE(o->getHpBar()->isVisible());
        EXPECT_FLOAT_EQ(o->barShowLeft, 0.f);
        EXPECT_FLOAT_EQ(o->barFadeLeft, 0.f);
        engine::Sprite* bar = o->getBarSprite();
        EXPECT_FLOAT_EQ(bar->getContentSize().width * bar->getScaleX(), 50.f);
        // The next hit shows it afresh, at full strength.
        o->setTotalHp(100.f);
        o->setHp(100);
        EXPECT_TRUE(o->getHpBar()->isVisible());
        EXPECT_EQ(o->getHpBar()->getOpacity(), 255);
    }
}

}  // namespace
