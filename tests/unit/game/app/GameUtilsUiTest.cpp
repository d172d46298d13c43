/*
 * Tests three UI helpers on real engine nodes: press feedback for buttons, scaling one node to
 * cover another, and scaling a layout by screen and frame size. The button tests build their
 * buttons first, register them, and then send touches through the shared EventDispatcher. They
 * read the outcome from the title's position and from the play log of a headless audio backend
 * that the fixture installs. The two sizing helpers are mostly checked with tables of inputs and
 * expected scales.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AppFixture.h"
#include "engine/backends/headless/HeadlessAudio.h"
#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "engine/input/EventDispatcher.h"
#include "engine/render/SpriteFrame.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/render/Texture.h"
#include "engine/ui/Button.h"
#include "engine/ui/Layout.h"

namespace GU = kavro::GameUtils;
using engine::Vec2;
using engine::ui::Button;

namespace {

// A running scene with buttons; clicks are heard through a headless audio device playing a real file.
class ButtonTouches : public app_test::AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        engine::Texture* t = engine::Texture::create(200, 80, std::vector<uint8_t>(200 * 80 * 4, 255));
        // Registered under a name because addButton asks for a PLIST texture, which is looked up
        // in this cache and not on disk.
        engine::SpriteFrameCache::getInstance().addSpriteFrame(
            engine::SpriteFrame::create(t, engine::Rect(0.f, 0.f, 200.f, 80.f)), "apptest/button");
        clickFile = writeWav("app_click.wav", 0.2);
        // The sound table points at the file just written, so the tests can compare the last play
        // log entry with clickFile.
        kavro::SoundManager::getInstance()->soundFiles[kavro::CLICK] = clickFile;
        engine::AudioEngine::setBackend(&audio);
        scene = engine::Scene::create();
        runScene(scene);
    }
    void TearDown() override {
        // The backend is a member of this fixture and dies with it, so the engine must let go of
        // its pointer first.
        engine::AudioEngine::setBackend(nullptr);
        // The frame cache is a singleton, so the frame would otherwise stay there for later tests.
        engine::SpriteFrameCache::getInstance().removeSpriteFrameByName("apptest/button");
        std::remove(clickFile.c_str());
        AppFixture::TearDown();
    }

    // A 200x80 button centred on `at`, titled unless told otherwise.
    Button* addButton(engine::Node* parent, const Vec2& at, bool titled = true) {
        Button* b = Button::create("apptest/button", "", "", engine::ui::Widget::TextureResType::PLIST);
        b->setAnchorPoint(Vec2(0.5f, 0.5f));
        b->setPosition(at);
        b->setTouchEnabled(true);
        if (titled) b->setTitleText("go");
        parent->addChild(b);
        return b;
    }
    // Counts whatever was played, so tests with several presses compare it with an earlier
    // reading.
    size_t clicks() const { return audio.playLog().size(); }

    engine::HeadlessAudio audio;
    std::string clickFile;
    engine::Scene* scene = nullptr;
};

// The title shifts by the offset on touch down, stays shifted while the finger moves, and returns
// on release or cancel. The sound belongs to the end of the press, wherever the finger is by then.
TEST_F(ButtonTouches, LabelFollowsThePressAndEveryEndedOrCancelledPressClicks) {
    struct Case {
        const char* name;
        Vec2 releaseAt;
        bool cancel;
    };
    // The button spans x 440 to 640 and y 920 to 1000, so (900, 300) is well outside it.
    const Case cases[] = {
        {"lifted inside", {540.f, 960.f}, false},
        {"dragged off and lifted", {900.f, 300.f}, false},
        {"cancelled", {540.f, 960.f}, true},
    };
    Button* b = addButton(scene, Vec2(540.f, 960.f));
    engine::Node* title = b->getChildByName("tf");
    ASSERT_NE(title, nullptr);
    GU::registerBtnsBasicTouchEvents(scene, Vec2(3.f, -2.f));
    auto& ed = engine::EventDispatcher::getInstance();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Vec2 rest = title->getPosition();
        const size_t before = clicks();
        ed.touchBegan(1, Vec2(540.f, 960.f));
        EXPECT_EQ(title->getPosition(), rest + Vec2(3.f, -2.f));
        ed.touchMoved(1, c.releaseAt);
        EXPECT_EQ(title->getPosition(), rest + Vec2(3.f, -2.f));
        // Neither the touch down nor the move may play anything; the one new sound comes with the
        // end of the press.
        EXPECT_EQ(clicks(), before);
        if (c.cancel)
            ed.touchCancelled(1, c.releaseAt);
        else
            ed.touchEnded(1, c.releaseAt);
        EXPECT_EQ(title->getPosition(), rest);
        // An ASSERT, because back() on an empty log would be undefined behaviour.
        ASSERT_EQ(clicks(), before + 1);
        EXPECT_EQ(audio.playLog().back(), clickFile);
    }
}

TEST_F(ButtonTouches, AButtonWithoutTitleNeitherMovesNorClicks) {
    Button* b = addButton(scene, Vec2(540.f, 960.f), false);
    // A child that is not a title: it must not be taken for one and shifted by (3, -2).
    engine::Node* decoration = engine::Node::create();
    decoration->setPosition(10.f, 10.f);
    b->addChild(decoration);
    GU::registerBtnsBasicTouchEvents(scene, Vec2(3.f, -2.f));
    auto& ed = engine::EventDispatcher::getInstance();
    ed.touchBegan(1, Vec2(540.f, 960.f));
    ed.touchEnded(1, Vec2(540.f, 960.f));
    EXPECT_EQ(clicks(), 0u);
    EXPECT_EQ(decoration->getPosition(), Vec2(10.f, 10.f));
}

TEST_F(ButtonTouches, ButtonsAreFoundThroughPlainNodesButNotInsideButtons) {
    engine::Node* container = engine::Node::create();
    scene->addChild(container);
    Button* outer = addButton(container, Vec2(300.f, 300.f));
    // A button nested in another is left alone: the search stops at the first button.
    Button* inner = addButton(outer, Vec2(100.f, 40.f));
    Button* other = addButton(container, Vec2(800.f, 1500.f));
    GU::registerBtnsBasicTouchEvents(scene, Vec2(0.f, -5.f));
    auto& ed = engine::EventDispatcher::getInstance();

    const Vec2 otherRest = other->getChildByName("tf")->getPosition();
    ed.touchBegan(1, Vec2(800.f, 1500.f));
    EXPECT_EQ(other->getChildByName("tf")->getPosition(), otherRest + Vec2(0.f, -5.f));
    ed.touchEnded(1, Vec2(800.f, 1500.f));
    EXPECT_EQ(clicks(), 1u);

    bool innerTouched = false;
    // Set after the first registration, so the second one below would replace it if the search
    // went into the outer button.
    inner->addTouchEventListener([&](engine::Ref*, engine::ui::Widget::TouchEventType) { innerTouched = true; });
    GU::registerBtnsBasicTouchEvents(container, Vec2(0.f, -5.f));
    const Vec2 innerRest = inner->getChildByName("tf")->getPosition();
    // (100, 40) is the middle of a 200x80 button in its own space. The inner button sits in the
    // middle of the outer one, so the touch lands at about (300, 300) in the world.
    const Vec2 innerWorld = inner->convertToWorldSpace(Vec2(100.f, 40.f));
    ed.touchBegan(2, innerWorld);
    ed.touchEnded(2, innerWorld);
    EXPECT_TRUE(innerTouched);  // its own handler was not replaced
    EXPECT_EQ(inner->getChildByName("tf")->getPosition(), innerRest);
}

TEST_F(ButtonTouches, NullNodeDoesNothing) {
    EXPECT_NO_THROW(GU::registerBtnsBasicTouchEvents(nullptr, Vec2(1.f, 1.f)));
}

class ExpandSize : public testing_support::EngineFixture {};

// The scale is the larger of the two side ratios, so no gap is left. For 100x200 in 300x300 the
// ratios are 3 and 1.5; 3 wins, the height becomes 600, and y is (300 - 600) / 2 = -150.
TEST_F(ExpandSize, CoversTheTargetAndCentresUnlessAskedToKeepPosition) {
    struct Case {
        engine::Size node, target;
        bool keep;
        float scale;
        Vec2 position;
    };
    const Case cases[] = {
        {{100.f, 200.f}, {300.f, 300.f}, false, 3.f, {0.f, -150.f}},
        {{200.f, 100.f}, {300.f, 300.f}, false, 3.f, {-150.f, 0.f}},
        {{100.f, 100.f}, {300.f, 300.f}, false, 3.f, {0.f, 0.f}},
        {{1080.f, 1920.f}, {1300.f, 1920.f}, false, 1300.f / 1080.f, {0.f, (1920.f - 1920.f * 1300.f / 1080.f) * 0.5f}},
        {{100.f, 200.f}, {300.f, 300.f}, true, 3.f, {7.f, 8.f}},
    };
    for (const Case& c : cases) {
        engine::RefPtr<engine::Node> node(engine::Node::create()), target(engine::Node::create());
        node->setContentSize(c.node);
        target->setContentSize(c.target);
        // A start position that no centred row expects, so a row passes only if the position was
        // really set, or really kept in the last row.
        node->setPosition(7.f, 8.f);
        GU::expandSize(node.get(), target.get(), c.keep);
        EXPECT_FLOAT_EQ(node->getScaleX(), c.scale);
        EXPECT_FLOAT_EQ(node->getScaleY(), c.scale);
        EXPECT_NEAR(node->getPositionX(), c.position.x, 1e-3f);
        EXPECT_NEAR(node->getPositionY(), c.position.y, 1e-3f);
    }
}

// A new node has zero size, so dividing the target's size by it would give no finite scale. Scale
// and position must stay at their defaults even though keeping the position was not asked for.
TEST_F(ExpandSize, EmptyNodeIsLeftAlone) {
    engine::RefPtr<engine::Node> node(engine::Node::create()), target(engine::Node::create());
    target->setContentSize(engine::Size(300.f, 300.f));
    GU::expandSize(node.get(), target.get(), false);
    EXPECT_EQ(node->getScale(), 1.f);
    EXPECT_EQ(node->getPosition(), Vec2());
}

class UpdateUISize : public app_test::AppFixture {};

// On the 1300 wide screen the scale is 1366 divided by the frame height while that height is under
// 1366: 1366 / 960 is about 1.42. From 1366 upwards, and on the 1080 wide screen, it stays 1.
TEST_F(UpdateUISize, ScalesUpOnlyWideScreensWithASmallFrame) {
    struct Case {
        float screenW, frameH;
        float scale;
    };
    const Case cases[] = {
        {1080.f, 960.f, 1.f},  // 9:16: never
        {1080.f, 640.f, 1.f},
        {1300.f, 960.f, 1366.f / 960.f},  // wide, small frame
        {1300.f, 1365.f, 1366.f / 1365.f},
        {1300.f, 1366.f, 1.f},  // not below 1366
        {1300.f, 1920.f, 1.f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.screenW << " wide, frame height " << c.frameH);
        GU::SCREEN_W = c.screenW;
        GU::SCREEN_H = 1920.f;
        engine::Director::getInstance()->getView()->setFrameSize(c.frameH * 0.6f, c.frameH);
        engine::RefPtr<engine::ui::Layout> layout(engine::ui::Layout::create());
        // Starts above zero so that the reset to 0 shows in each row, also where the scale does
        // not change.
        layout->setBackGroundColorOpacity(200);
        GU::updateUISize(layout.get());
        EXPECT_EQ(layout->getBackGroundColorOpacity(), 0);
        EXPECT_FLOAT_EQ(layout->getScaleX(), c.scale);
        EXPECT_FLOAT_EQ(layout->getScaleY(), c.scale);
    }
}

}  // namespace
