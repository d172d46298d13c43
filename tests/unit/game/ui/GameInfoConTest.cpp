/*
 * Checks the in-game display on the real layout: score, hit point bar, red screen edge,
 * slow-motion notice and boss clock. Setters on the display only give it a target, and the shown
 * values approach that target frame by frame, so tests step frames and then read texts, node
 * visibility or the vertices the bar has drawn. The fixture loads the layout, hands one part of it
 * to the display and drives the shared tween engine through a frame hook. Screen size, tweens,
 * sprite sheets and time scale are shared state that outlives a display, which is why the fixture
 * and some tests put values back.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "engine/core/Director.h"
#include "engine/render/DrawNode.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/ui/Helper.h"
#include "engine/ui/Layout.h"
#include "engine/ui/LayoutLoader.h"
#include "engine/ui/Text.h"
#include "game/app/GameUtils.h"
#include "game/app/KTween.h"
#include "game/ui/GameInfoCon.h"
#include "support/EngineFixture.h"

using kavro::GameInfoCon;

namespace {

// Length of one frame at sixty per second, used to turn a duration into a number of frames.
constexpr float DT = 1.f / 60.f;

// The in-game layout in a running scene, its "gameInfoCon" handed to a scheduled display, and the
// tween engine advanced in real time as the application does.
class GameInfoConTest : public testing_support::EngineFixture {
protected:
    // The order matters: screen size and sprite sheets have to be ready before the layout is
    // loaded, and the layout must be found before the display can take its nodes from it. A failed
    // ASSERT leaves SetUp, and GoogleTest then skips the test body.
    void SetUp() override {
        EngineFixture::SetUp();
        // The screen size is static and would carry over into later tests, so TearDown writes
        // these values back.
        savedW_ = kavro::GameUtils::SCREEN_W;
        savedH_ = kavro::GameUtils::SCREEN_H;
        kavro::GameUtils::SCREEN_W = 1080.f;
        kavro::GameUtils::SCREEN_H = 1920.f;
        engine::SpriteFrameCache& cache = engine::SpriteFrameCache::getInstance();
        for (const char* sheet : {"common.plist", "ui.plist", "game_items.plist"}) {
            // The cache is a singleton, so a sheet may still be there from an earlier test.
            if (!cache.isPlistLoaded(sheet)) {
                ASSERT_TRUE(cache.addSpriteFramesWithFile(sheet)) << sheet;
            }
        }
        // Tweens left by another test would otherwise run on in this one.
        kavro::KTween::getInstance()->removeAllTweens();
        tweenHook_ = engine::Director::getInstance()->addFrameHook([](float dt) {
            const float scale = engine::Director::getInstance()->getTimeScale();
            // The hook receives scaled game time, and dividing by the scale turns it back into
            // real time: at 0.2 a step of 1/300 s becomes 1/60 s again. The test for a positive
            // scale avoids dividing by zero while the game is paused.
            kavro::KTween::getInstance()->update(scale > 0.f ? dt / scale : dt);
        });
        scene_ = runScene();
        engine::Node* tree = engine::ui::LayoutLoader::load("GameScene.csb");
        ASSERT_NE(tree, nullptr);
        scene_->addChild(tree);
        engine::ui::Helper::doLayout(tree);
        layout_ = engine::ui::Helper::seekWidgetByName<engine::ui::Layout>(tree, "gameInfoCon");
        ASSERT_NE(layout_, nullptr);
        hud_ = GameInfoCon::create();
        scene_->addChild(hud_);
        hud_->initView(layout_);
        hud_->scheduleUpdate();
        frames(1);
    }

    void TearDown() override {
        // The hook goes first, so no later frame can advance tweens on behalf of a finished test.
        engine::Director::getInstance()->removeFrameHook(tweenHook_);
        kavro::KTween::getInstance()->removeAllTweens();
        EngineFixture::TearDown();
        kavro::GameUtils::SCREEN_W = savedW_;
        kavro::GameUtils::SCREEN_H = savedH_;
    }

    // A new display on the same layout, the old one and its bar gone.
    void freshHud() {
        // Fill, frame and edge glow are children of the layout, not of the display, so removing
        // the display would leave them behind. They must be taken off first, because the pointers
        // to them come from the old display.
        layout_->removeChild(hud_->getHpFill());
        layout_->removeChild(hud_->getHpFrame());
        layout_->removeChild(hud_->getEdgeGlow());
        hud_->removeFromParent();
        hud_ = GameInfoCon::create();
        scene_->addChild(hud_);
        hud_->initView(layout_);
        hud_->scheduleUpdate();
    }

    std::string text(engine::ui::Text* tf) const { return tf ? tf->getString() : "<missing>"; }

    // Runs frames until the shown hit points reach the current ones; false if they never do.
    bool settleHp(int maxFrames = 2000) {
        // Compares before stepping, so a display that is already at its target costs no frame. The
        // limit of 2000 frames turns a bar that never arrives into a false result instead of an
        // endless loop. Only whole hit points are compared, so the bar itself may still be a
        // fraction away.
        for (int i = 0; i < maxFrames; ++i) {
            if (hud_->getShownHp() == target_) return true;
            frames(1);
        }
        return false;
    }
    // A new total also becomes the value the bar fills up to, so it is recorded as the target that
    // settleHp() waits for.
    void setTotal(float total) {
        hud_->setTotalHp(total);
        // Truncated just as the shown hit points are: a total of 99.95 settles at 99. Rounding to
        // 100 here would make settleHp() wait in vain.
        target_ = static_cast<int>(total);
    }
    void setHp(float hp) {
        hud_->setHp(hp);
        target_ = static_cast<int>(hp);
    }

    // The fill's vertices: their x range and whether they are all in one colour.
    struct Fill {
        // The limits start far outside the bar on the wrong side, so the first visible vertex
        // replaces them. With nothing visible they keep these values and empty stays true.
        float minX = 1e9f, maxX = -1e9f, maxY = -1e9f;
        engine::Color4F color;
        bool oneColor = true;
        bool empty = true;
    };
    Fill fill() const {
        Fill f;
        for (const auto& v : hud_->getHpFill()->triangleVertices()) {
            if (v.c.a == 0.f) continue;  // the see-through border band
            // The first visible vertex sets the colour that the following ones are compared with,
            // so empty may only be cleared after this line.
            if (f.empty) f.color = v.c;
            f.oneColor =
                f.oneColor && v.c.r == f.color.r && v.c.g == f.color.g && v.c.b == f.color.b && v.c.a == f.color.a;
            f.empty = false;
            f.minX = std::min(f.minX, v.p.x);
            f.maxX = std::max(f.maxX, v.p.x);
            f.maxY = std::max(f.maxY, v.p.y);
        }
        return f;
    }
    // Compares exactly and leaves out alpha, which BarFollowsTheHitPoints checks on its own.
    static bool isRed(const engine::Color4F& c) { return c.r == 0.8f && c.g == 0.f && c.b == 0.f; }
    static bool isBlue(const engine::Color4F& c) { return c.r == 0.f && c.g == 0.8f && c.b == 1.f; }

    engine::Scene* scene_ = nullptr;
    engine::ui::Layout* layout_ = nullptr;
    GameInfoCon* hud_ = nullptr;
    // Handle from addFrameHook(), needed to take the tween hook off again.
    int tweenHook_ = -1;
    // Whole hit points that settleHp() waits for. Only setTotal() and setHp() update it, so a test
    // that calls the display directly must not rely on settleHp() afterwards.
    int target_ = 0;
    float savedW_ = 0.f, savedH_ = 0.f;
};

TEST_F(GameInfoConTest, StartsWithTheClockHiddenAndAnEmptyBarOutlined) {
    ASSERT_NE(hud_->getTimeTf(), nullptr);
    ASSERT_NE(hud_->getScoreTf(), nullptr);
    ASSERT_NE(hud_->getHpTf(), nullptr);
    ASSERT_NE(hud_->getTimeBg(), nullptr);
    EXPECT_FALSE(hud_->getTimeBg()->isVisible());
    EXPECT_FALSE(hud_->getTimeTf()->isVisible());
    EXPECT_EQ(text(hud_->getTimeTf()), "0");
    EXPECT_EQ(text(hud_->getScoreTf()), "0");
    EXPECT_EQ(text(hud_->getHpTf()), "");

    for (engine::DrawNode* n : {hud_->getHpFill(), hud_->getHpFrame()}) {
        ASSERT_NE(n, nullptr);
        EXPECT_EQ(n->getParent(), layout_);
        EXPECT_EQ(n->getPosition(), engine::Vec2(0.f, GameInfoCon::BAR_Y));
    }
    EXPECT_TRUE(hud_->getHpFill()->isEmpty()) << "no bar before the plane's hit points are known";
    // The outline: the slanted shape, opaque light blue edges, nothing filled.
    float minX = 1e9f, maxX = -1e9f, maxY = -1e9f;
    bool opaqueEdge = false;
    for (const auto& v : hud_->getHpFrame()->triangleVertices()) {
        // Skips the transparent border vertices, which would otherwise fail the colour checks and
        // widen the measured shape.
        if (v.c.a == 0.f) continue;
        EXPECT_FLOAT_EQ(v.c.a, 1.f);
        EXPECT_FLOAT_EQ(v.c.g, 0.8f);
        EXPECT_FLOAT_EQ(v.c.b, 1.f);
        opaqueEdge = true;
        minX = std::min(minX, v.p.x);
        maxX = std::max(maxX, v.p.x);
        maxY = std::max(maxY, v.p.y);
    }
    EXPECT_TRUE(opaqueEdge);
    EXPECT_NEAR(minX, 0.f, 1.f);
    // The top edge is shifted right by the slant, so the outline reaches one slant further than
    // the bar is wide.
    EXPECT_NEAR(maxX, GameInfoCon::BAR_SLANT + GameInfoCon::BAR_WIDTH, 1.f);
    EXPECT_NEAR(maxY, GameInfoCon::BAR_HEIGHT, 1.f);

    // Nothing moves on its own.
    frames(120);
    EXPECT_EQ(text(hud_->getTimeTf()), "0");
    EXPECT_EQ(text(hud_->getScoreTf()), "0");
    EXPECT_TRUE(hud_->getHpFill()->isEmpty());
}

TEST_F(GameInfoConTest, ScoreCountsUpWithoutOvershootingAndLandsOnTheTarget) {
    hud_->setScore(1000);
    int last = 0;
    // Three seconds are 180 frames. Up to frame 179 the shown score may neither fall nor reach
    // 1000, which rules out both overshooting and landing early.
    for (int frame = 1; frame <= 179; ++frame) {
        frames(1);
        ASSERT_GE(hud_->getShownScore(), last) << "frame " << frame;
        ASSERT_LT(hud_->getShownScore(), 1000) << "frame " << frame;
        last = hud_->getShownScore();
    }
    // An even count would stand at 994 after 179 of 180 frames. Expecting 999 means that the count
    // slows down towards its end.
    EXPECT_EQ(text(hud_->getScoreTf()), "999");
    frames(1);  // three seconds
    EXPECT_EQ(text(hud_->getScoreTf()), "1 000");
    frames(60);
    EXPECT_EQ(text(hud_->getScoreTf()), "1 000");

    // A lower score leaves the shown one where it is.
    hud_->setScore(400);
    frames(60);
    EXPECT_EQ(hud_->getShownScore(), 1000);
    EXPECT_EQ(text(hud_->getScoreTf()), "1 000");
}

TEST_F(GameInfoConTest, ScoreIsShownInGroupsOfThree) {
    struct Case {
        int score;
        const char* shown;
    };
    // Counting up is monotone, so each case starts above the last.
    const Case cases[] = {{7, "7"},
                          {123, "123"},
                          {999, "999"},
                          {1000, "1 000"},
                          {65432, "65 432"},
                          {123456, "123 456"},
                          {1234567, "1 234 567"},
                          {20000001, "20 000 001"},
                          {1000000000, "1 000 000 000"}};
    for (const Case& c : cases) {
        hud_->setScore(c.score);
        // Limits the wait to about 2000 frames, so a score that never arrives fails the text check
        // below instead of hanging the test.
        int n = 0;
        while (hud_->getShownScore() != c.score && n++ < 2000) frames(1);
        EXPECT_EQ(text(hud_->getScoreTf()), c.shown) << c.score;
    }
}

TEST_F(GameInfoConTest, BarFollowsTheHitPoints) {
    struct Case {
        float total;
        float hp;     // set after the bar has filled to the total
        float share;  // x of the bar's lower right corner, in bar widths
        bool red;
        const char* shown;
    };
    // clang-format off
    const Case cases[] = {
        {100.f,  100.f,  1.f,    false, "100/100"},
        {100.f,   50.f,  0.5f,   false, "50/100"},
        {100.f,   30.f,  0.3f,   false, "30/100"},   // exactly 30 % is not low yet
        {100.f,   29.f,  0.29f,  true,  "29/100"},
        {100.f,    0.f,  0.f,    true,  "0/100"},
        {100.f,  150.f,  1.5f,   false, "150/100"},  // above the total the bar runs past its frame
        {1000.f, 250.f,  0.25f,  true,  "250/1000"},
        {99.95f,  99.95f, 99.f / 99.95f, false, "99/100"}, // the total is shown rounded, hit points truncated
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.total) + " / " + std::to_string(c.hp));
        // Every case needs a display of its own, since the bar would otherwise start from the hit
        // points of the case before.
        freshHud();

        setTotal(c.total);
        // The bar must be full before the hit points change, so that each lower value is
        // approached from above. The tolerances below depend on that direction.
        ASSERT_TRUE(settleHp());
        setHp(c.hp);
        ASSERT_TRUE(settleHp());
        const Fill f = fill();
        ASSERT_FALSE(f.empty);
        EXPECT_TRUE(f.oneColor);
        EXPECT_FLOAT_EQ(f.color.a, 0.6f);
        EXPECT_TRUE(c.red ? isRed(f.color) : isBlue(f.color));
        EXPECT_NEAR(f.minX, 0.f, 0.01f);
        EXPECT_NEAR(f.maxY, GameInfoCon::BAR_HEIGHT, 0.01f);
        // The bar stops within one hit point above the value it approaches, a tenth below.
        const float oneHp = GameInfoCon::BAR_WIDTH / c.total;
        // The share gives the lower right corner, while the largest x belongs to the upper one,
        // which lies one slant further right. At 50 of 100 that is the slant plus half the bar
        // width.
        const float right = GameInfoCon::BAR_SLANT + c.share * GameInfoCon::BAR_WIDTH;
        EXPECT_GE(f.maxX, right - 0.1f * oneHp - 0.01f);
        EXPECT_LE(f.maxX, right + oneHp);
        EXPECT_EQ(text(hud_->getHpTf()), c.shown);
    }
}

// A total of zero gives no share to draw, so hit points set on top of it must change neither the
// bar, nor the text, nor the shown value.
TEST_F(GameInfoConTest, WithoutATotalTheBarIsLeftAlone) {
    hud_->setTotalHp(0.f);
    hud_->setHp(40.f);
    frames(120);
    EXPECT_TRUE(hud_->getHpFill()->isEmpty());
    EXPECT_EQ(text(hud_->getHpTf()), "");
    EXPECT_EQ(hud_->getShownHp(), 0);
}

TEST_F(GameInfoConTest, BarTurnsRedWhileItShrinksBelowThirtyPercent) {
    setTotal(100.f);
    ASSERT_TRUE(settleHp());
    setHp(10.f);
    bool sawBlue = false, sawRed = false;
    float lastX = 1e9f;
    int lastShown = 100;
    // Ends once the bar shows 10, with 600 frames as the limit. The text check after the loop
    // fails if the bar has not arrived by then.
    for (int i = 0; i < 600 && hud_->getShownHp() != 10; ++i) {
        frames(1);
        const Fill f = fill();
        ASSERT_LE(f.maxX, lastX) << "the bar only shrinks";
        lastX = f.maxX;
        ASSERT_LE(hud_->getShownHp(), lastShown);
        lastShown = hud_->getShownHp();
        // The colour goes by the animated value, not by the target. Right after the drop to 10 the
        // bar still stands near 100 and has to stay blue until it passes 30.
        const bool low = hud_->getHpAnim() / 100.f < 0.3f;
        EXPECT_TRUE(low ? isRed(f.color) : isBlue(f.color)) << "at " << hud_->getHpAnim();
        (low ? sawRed : sawBlue) = true;
        EXPECT_EQ(text(hud_->getHpTf()), std::to_string(hud_->getShownHp()) + "/100");
    }
    // Both colours must have turned up, otherwise the loop could pass without the bar ever
    // crossing the limit.
    EXPECT_TRUE(sawBlue);
    EXPECT_TRUE(sawRed);
    EXPECT_EQ(text(hud_->getHpTf()), "10/100");
}

TEST_F(GameInfoConTest, EdgeFlashesRedOnAHitAndPulsesWhileHitPointsAreLow) {
    engine::DrawNode* edge = hud_->getEdgeGlow();
    ASSERT_NE(edge, nullptr);
    EXPECT_EQ(edge->getParent(), layout_);
    EXPECT_LT(edge->getLocalZOrder(), 0) << "under the texts and the bar";
    // The rings reach the layout's edges all round.
    float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
    // Transparent vertices count here too, unlike in fill(), because the glow may fade out towards
    // one side and its full extent is what matters.
    for (const auto& v : edge->triangleVertices()) {
        EXPECT_GT(v.c.r, 0.8f);
        EXPECT_EQ(v.c.g, 0.f);
        minX = std::min(minX, v.p.x);
        maxX = std::max(maxX, v.p.x);
        minY = std::min(minY, v.p.y);
        maxY = std::max(maxY, v.p.y);
    }
    EXPECT_NEAR(minX, 0.f, 0.01f);
    EXPECT_NEAR(minY, 0.f, 0.01f);
    EXPECT_NEAR(maxX, layout_->getContentSize().width, 0.01f);
    EXPECT_NEAR(maxY, layout_->getContentSize().height, 0.01f);

    setTotal(100.f);
    frames(2);
    // Setting the total fills the bar, and that must not be taken for a hit.
    EXPECT_FALSE(edge->isVisible()) << "full hit points, no hit";

    // The division is cut to whole frames, so the waits below add one or two frames to be certain
    // that the flash is over.
    const int flashFrames = static_cast<int>(GameInfoCon::HIT_FLASH_TIME / DT);
    setHp(80.f);
    frames(1);
    EXPECT_TRUE(edge->isVisible());
    EXPECT_GT(hud_->getEdgeStrength(), 0.9f);
    frames(flashFrames + 1);
    EXPECT_FALSE(edge->isVisible()) << "the flash is short";

    setHp(90.f);  // healing is no hit
    frames(1);
    EXPECT_FALSE(edge->isVisible());

    // 20 of 100 is below thirty percent. Waiting out the flash first means that the strengths
    // measured afterwards belong to the pulse alone.
    setHp(20.f);
    frames(flashFrames + 1);
    // Starts at the opposite ends of the range, so the first frame replaces both. The two seconds
    // that follow must contain a dim and a bright moment of the pulse.
    float low = 1.f, high = 0.f;
    for (int i = 0; i < 120; ++i) {
        frames(1);
        ASSERT_TRUE(edge->isVisible()) << "low hit points keep the edge on";
        low = std::min(low, hud_->getEdgeStrength());
        high = std::max(high, hud_->getEdgeStrength());
    }
    EXPECT_LT(low, 0.5f) << "it pulses";
    EXPECT_GT(high, 0.9f);

    // Zero is also below thirty percent but must not keep the edge pulsing. It is a hit like any
    // other, so one flash still comes first.
    setHp(0.f);  // shot down: the last flash, then nothing
    frames(flashFrames + 2);
    EXPECT_FALSE(edge->isVisible());
}

TEST_F(GameInfoConTest, TextsCarryADarkOutlineThatFollowsThem) {
    // Score and hit points are given new texts before the comparison, which shows that the outline
    // copies are updated along with their text and not just made once.
    setTotal(250.f);
    hud_->setScore(1234);
    ASSERT_TRUE(settleHp());
    // Five seconds, enough for the three-second score count to finish.
    frames(300);
    for (engine::ui::Text* tf : {hud_->getScoreTf(), hud_->getHpTf(), hud_->getTimeTf()}) {
        ASSERT_NE(tf, nullptr);
        int copies = 0;
        for (engine::Node* child : tf->getChildren()) {
            auto* copy = dynamic_cast<engine::ui::Text*>(child);
            if (!copy) continue;
            ++copies;
            // A negative order draws the copy behind its parent, so the dark text shows only
            // around the edges.
            EXPECT_LT(copy->getLocalZOrder(), 0);
            EXPECT_EQ(copy->getString(), tf->getString());
            EXPECT_EQ(copy->getTextColor().r, 0);
        }
        EXPECT_EQ(copies, 4) << tf->getName();
    }
    EXPECT_EQ(text(hud_->getScoreTf()), "1 234");

    // The boss clock comes with its label.
    ASSERT_NE(hud_->getTimeLabel(), nullptr);
    EXPECT_FALSE(hud_->getTimeLabel()->isVisible());
    hud_->startTimeCount();
    EXPECT_TRUE(hud_->getTimeLabel()->isVisible());
    EXPECT_EQ(text(dynamic_cast<engine::ui::Text*>(hud_->getTimeLabel())), "BOSS TIME");
}

TEST_F(GameInfoConTest, SlowMotionTintsTheBattlefieldAndSaysSo) {
    ASSERT_NE(hud_->getSlowTint(), nullptr);
    ASSERT_NE(hud_->getSlowTf(), nullptr);
    EXPECT_LT(hud_->getSlowTint()->getLocalZOrder(), 0);
    struct Case {
        float timeScale;
        bool shown;
    };
    // A stopped clock is a pause, not slow motion.
    const Case cases[] = {{1.f, false}, {0.2f, true}, {0.f, false}, {0.5f, true}, {1.f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE("time scale " + std::to_string(c.timeScale));
        // The sequence goes from slow motion to a pause and back to slow motion, so the notice has
        // to disappear and return, not merely appear once. Two frames give the display time to
        // notice the new scale.
        engine::Director::getInstance()->setTimeScale(c.timeScale);
        frames(2);
        EXPECT_EQ(hud_->getSlowTint()->isVisible(), c.shown);
        EXPECT_EQ(hud_->getSlowTf()->isVisible(), c.shown);
    }
    // Without a plane there is no count to give.
    EXPECT_EQ(text(hud_->getSlowTf()), "SLOW MOTION");
    // The director is shared, so the normal speed is put back for whatever runs next.
    engine::Director::getInstance()->setTimeScale(1.f);
}

TEST_F(GameInfoConTest, ClockPopsInAndCountsRealSecondsBetweenStartAndStop) {
    // The same marks have to hold at full and at a fifth of the speed. If the clock counted game
    // time, 61 frames at 0.2 would be only about 0.2 s and still show 0.
    for (float timeScale : {1.f, 0.2f}) {
        SCOPED_TRACE("time scale " + std::to_string(timeScale));
        freshHud();
        engine::Director::getInstance()->setTimeScale(timeScale);

        frames(90);  // before the boss the clock stands still
        EXPECT_FLOAT_EQ(hud_->getElapsed(), 0.f);

        hud_->startTimeCount();
        engine::ui::Text* tf = hud_->getTimeTf();
        EXPECT_TRUE(hud_->getTimeBg()->isVisible());
        EXPECT_TRUE(tf->isVisible());
        // Checked before any frame runs: startTimeCount() itself has to set the huge, fully
        // transparent starting state, or the text would flash up at its normal size first.
        EXPECT_FLOAT_EQ(tf->getScale(), 20.f);
        EXPECT_EQ(tf->getOpacity(), 0);

        struct Mark {
            int frames;  // real frames since the start
            const char* shown;
        };
        // The marks lie one frame on either side of each full second. Exactly 60 frames is
        // avoided, because the summed frame times may end up slightly above or below one second.
        const Mark marks[] = {{59, "0"}, {61, "1"}, {119, "1"}, {121, "2"}};
        int run = 0;
        for (const Mark& m : marks) {
            // The marks count from the start, so only the difference is stepped: 59, 2, 58 and 2
            // frames.
            frames(m.frames - run);
            run = m.frames;
            EXPECT_EQ(text(tf), m.shown) << "after " << m.frames << " frames";
            if (m.frames == 61) {
                // The pop-in runs in real time too: over after one second.
                EXPECT_FLOAT_EQ(tf->getScale(), 1.f);
                EXPECT_EQ(tf->getOpacity(), 255);
            }
        }
        frames(30);  // 2.52 s
        hud_->stopTimeCount();
        EXPECT_EQ(text(tf), "2");
        EXPECT_EQ(hud_->getShownSeconds(), 2);
        const float stopped = hud_->getElapsed();
        EXPECT_NEAR(stopped, 151.f / 60.f, 0.01f);
        frames(120);
        // Exact equality is intended, since nothing may be added to the clock once it has stopped.
        EXPECT_EQ(hud_->getElapsed(), stopped);
        EXPECT_EQ(text(tf), "2");
        engine::Director::getInstance()->setTimeScale(1.f);
    }
}

TEST_F(GameInfoConTest, StoppingShowsTheWholeSecondsAtOnce) {
    // Frames of a quarter second, exact in binary: stopping at 3.75 s shows 3 without waiting a frame.
    hud_->startTimeCount();
    // Fifteen frames of 0.25 s make 3.75 s. No frame runs between the stop and the checks, so they
    // see just what stopTimeCount() leaves behind.
    frames(15, 0.25f);
    hud_->stopTimeCount();
    EXPECT_FLOAT_EQ(hud_->getElapsed(), 3.75f);
    EXPECT_EQ(text(hud_->getTimeTf()), "3");
    EXPECT_FALSE(hud_->isTiming());
}

// With a null layout there are no texts or bar to update, yet score, hit points and clock must go
// on counting. The checks therefore read the shown numbers and not the nodes.
TEST_F(GameInfoConTest, WithoutALayoutItStillCounts) {
    GameInfoCon* bare = GameInfoCon::create();
    scene_->addChild(bare);
    bare->initView(nullptr);
    bare->scheduleUpdate();
    bare->setScore(50);
    bare->setTotalHp(10.f);
    bare->startTimeCount();
    // About 5.17 s: long enough for the score to finish its three seconds and for the clock to be
    // clearly past 5 without nearing 6.
    frames(310);
    bare->stopTimeCount();
    EXPECT_EQ(bare->getShownScore(), 50);
    EXPECT_EQ(bare->getShownHp(), 10);
    EXPECT_EQ(bare->getShownSeconds(), 5);
}

}  // namespace
