/*
 * Launches the whole application with the default demo and checks the scene it puts on screen.
 * Sprites are found by position and identified by a pixel of their texture, so the tests need no
 * access to the scene's members for them. Time is advanced in frames at 60 a second, through the
 * tween, the timed switch and the fade into the second scene.
 */
#include <gtest/gtest.h>

#include <vector>

#include "AppFixture.h"
#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/render/TextureCache.h"
#include "engine/ui/Button.h"
#include "game/app/DemoScene.h"
#include "game/app/GameApplication.h"

using engine::Vec2;
using kavro::DemoScene;

namespace {

class DemoSceneTest : public app_test::AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        app = std::make_unique<kavro::GameApplication>();
        // The name has to be set before the launch, which builds the first scene from it. The
        // frame after the launch makes that scene the running one. A failed launch ends SetUp and
        // the test body is not run.
        app->setDemoName(DemoScene::DEFAULT_DEMO);
        ASSERT_TRUE(app->applicationDidFinishLaunching());
        frames(1);
    }
    void TearDown() override {
        // The application goes first, while the engine that its shutdown works on still exists.
        app.reset();
        AppFixture::TearDown();
    }

    // The sprite whose centre is at `pos` in `scene`.
    static engine::Sprite* spriteAt(engine::Node* scene, const Vec2& pos) {
        for (engine::Node* c : scene->getChildren())
            if (auto* s = dynamic_cast<engine::Sprite*>(c))
                if (s->getPosition() == pos) return s;
        return nullptr;
    }
    // The colour of the frame's first texel.
    static engine::Color4B texelOf(engine::Sprite* s) {
        const engine::SpriteFrame* f = s->getSpriteFrame();
        const auto& px = f->getTexture()->pixels();
        const int w = f->getTexture()->getPixelsWide();
        // Row times width plus column, times four bytes for RGBA. A frame at (2, 1) in a texture 8
        // wide starts at (1 * 8 + 2) * 4 = 40.
        const size_t i = static_cast<size_t>(
            (static_cast<int>(f->getRect().origin.y) * w + static_cast<int>(f->getRect().origin.x)) * 4);
        return engine::Color4B(px[i], px[i + 1], px[i + 2], px[i + 3]);
    }

    std::unique_ptr<kavro::GameApplication> app;
};

TEST_F(DemoSceneTest, ShowsItsSpritesWhereTheHeaderSays) {
    auto* demo = dynamic_cast<DemoScene*>(engine::Director::getInstance()->getRunningScene());
    ASSERT_NE(demo, nullptr);
    struct Case {
        Vec2 pos;
        engine::Color4B texel;
        bool highlighted;
    };
    // The last two sprites have the same texel, so it is the shader program that tells them apart.
    const Case cases[] = {
        {DemoScene::RED_POS, DemoScene::RED_TEXEL, false},
        {DemoScene::GREEN_POS, DemoScene::GREEN_TEXEL, false},
        {DemoScene::PROBE_POS, DemoScene::PROBE_TEXEL, false},
        {DemoScene::HIGHLIGHT_POS, DemoScene::PROBE_TEXEL, true},
    };
    for (const Case& c : cases) {
        engine::Sprite* s = spriteAt(demo, c.pos);
        ASSERT_NE(s, nullptr) << c.pos.x << ", " << c.pos.y;
        EXPECT_EQ(texelOf(s), c.texel);
        EXPECT_FLOAT_EQ(s->getBoundingBox().size.width, DemoScene::SPRITE_SIZE);
        EXPECT_FLOAT_EQ(s->getBoundingBox().size.height, DemoScene::SPRITE_SIZE);
        if (c.highlighted)
            EXPECT_EQ(s->getProgram(), kavro::GameUtils::highlightProgram);
        else
            EXPECT_NE(s->getProgram(), kavro::GameUtils::highlightProgram);
    }
    ASSERT_NE(demo->getButton(), nullptr);
    EXPECT_EQ(demo->getButton()->getPosition(), DemoScene::BUTTON_POS);
    EXPECT_EQ(demo->getButton()->getTitleText(), "press");
}

TEST_F(DemoSceneTest, TweenMovesTheWhiteSpriteBackAndForth) {
    auto* demo = dynamic_cast<DemoScene*>(engine::Director::getInstance()->getRunningScene());
    ASSERT_NE(demo, nullptr);
    engine::Node* moving = demo->getTweenedNode();
    ASSERT_NE(moving, nullptr);
    EXPECT_EQ(moving->getPositionY(), DemoScene::TWEEN_Y);
    const float start = moving->getPositionX();
    // SetUp has already run one frame, which makes 30 frames or half a second.
    frames(29);  // half way there after 0.5 s
    EXPECT_NEAR(moving->getPositionX(), (DemoScene::TWEEN_FROM_X + DemoScene::TWEEN_TO_X) * 0.5f, 1.f);
    EXPECT_GT(moving->getPositionX(), start);
}

TEST_F(DemoSceneTest, FadesIntoTheSecondSceneAfterTheSwitchTime) {
    engine::Director* d = engine::Director::getInstance();
    auto* demo = dynamic_cast<DemoScene*>(d->getRunningScene());
    ASSERT_NE(demo, nullptr);
    // The switch drops the scene, but hasSwitched() is still read afterwards.
    engine::RefPtr<DemoScene> keep(demo);
    const int switchFrame = static_cast<int>(DemoScene::SWITCH_AFTER * 60.f);
    // With the frame from SetUp, the first check comes two frames before the switch time and the
    // second two frames after it. A time of 2 s would mean 120 frames, checked at 118 and 122.
    frames(switchFrame - 3);
    EXPECT_FALSE(demo->hasSwitched());
    frames(4);
    EXPECT_TRUE(demo->hasSwitched());
    ASSERT_TRUE(d->getRunningScene()->isTransition());
    // The leaving scene's tweens went with it.
    EXPECT_EQ(kavro::KTween::getInstance()->size(), 0u);
    // Five frames more than the fade needs, so that the transition has handed over to the second
    // scene.
    frames(static_cast<int>(DemoScene::FADE_DURATION * 60.f) + 5);
    auto* second = dynamic_cast<kavro::DemoSecondScene*>(d->getRunningScene());
    ASSERT_NE(second, nullptr);
    // The second scene has the two colours swapped, which tells it from the first at the same
    // positions.
    EXPECT_EQ(texelOf(spriteAt(second, DemoScene::RED_POS)), DemoScene::GREEN_TEXEL);
    EXPECT_EQ(texelOf(spriteAt(second, DemoScene::GREEN_POS)), DemoScene::RED_TEXEL);
}

TEST_F(DemoSceneTest, UnknownDemoNameGivesNoScene) {
    EXPECT_EQ(DemoScene::create("nonesuch"), nullptr);
}

}  // namespace
