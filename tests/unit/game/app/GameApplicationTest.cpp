/*
 * Covers the application from start to shutdown: choosing the design resolution, deriving speeds
 * from the screen height, building the shader programs and the first scene, pausing in the
 * background and releasing it all at the end. The results land in process-wide state, which the
 * fixture resets around each test. Where a launch has to prove that it set a value, the test first
 * puts a different one there.
 */
#include <gtest/gtest.h>

#include <vector>

#include "AppFixture.h"
#include "engine/backends/headless/HeadlessAudio.h"
#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "engine/render/ShaderProgram.h"
#include "game/app/GameApplication.h"
#include "game/app/GameConfig.h"

using kavro::GameApplication;
using kavro::GameModel;
namespace GU = kavro::GameUtils;

namespace {

class GameApplicationTest : public app_test::AppFixture {};

TEST_F(GameApplicationTest, DesignResolutionFollowsTheScreenShape) {
    struct Case {
        float frameW, frameH;
        float screenW;
        engine::ResolutionPolicy policy;
        engine::Size design;
        bool wide;
    };
    using P = engine::ResolutionPolicy;
    // The height stays 1920 and the width follows the frame: 540x960 gives 540 / 960 * 1920 =
    // 1080. A frame narrower than 9:16 keeps 1080, where 1080x2340 would give about 886. A width
    // above 1440 falls back to 1271.25, as for 1600x2000, which would give 1536. Both of these use
    // SHOW_ALL. The wide flag is off at 1134 / 1920 = 0.590625 and on at 1136 / 1920, about
    // 0.5917.
    const Case cases[] = {
        {1080.f, 1920.f, 1080.f, P::FIXED_HEIGHT, {1080.f, 1920.f}, false},  // 9:16 exactly
        {540.f, 960.f, 1080.f, P::FIXED_HEIGHT, {1080.f, 1920.f}, false},
        {1080.f, 2340.f, 1080.f, P::SHOW_ALL, {1080.f, 1920.f}, false},      // narrower than 9:16
        {1134.f, 1920.f, 1134.f, P::FIXED_HEIGHT, {1134.f, 1920.f}, false},  // 0.590625: not above
        {1136.f, 1920.f, 1136.f, P::FIXED_HEIGHT, {1136.f, 1920.f}, true},
        {1300.f, 1920.f, 1300.f, P::FIXED_HEIGHT, {1300.f, 1920.f}, true},
        {1440.f, 1920.f, 1440.f, P::FIXED_HEIGHT, {1440.f, 1920.f}, true},  // not above 1440
        {1500.f, 1920.f, 1271.25f, P::SHOW_ALL, {1271.25f, 1920.f}, true},
        {1600.f, 2000.f, 1271.25f, P::SHOW_ALL, {1271.25f, 1920.f}, true},  // 4:5 tablet
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.frameW << "x" << c.frameH);
        // Cleared by hand because applyDesignResolution() does not do it; a wide case would
        // otherwise leak into the next one.
        GameModel::getInstance()->wideScreen = false;
        engine::View* view = engine::Director::getInstance()->getView();
        view->setFrameSize(c.frameW, c.frameH);
        GameApplication::applyDesignResolution();
        EXPECT_FLOAT_EQ(GU::SCREEN_W, c.screenW);
        EXPECT_EQ(GU::SCREEN_H, 1920.f);
        EXPECT_EQ(GameModel::getInstance()->screenSize, engine::Size(GU::SCREEN_W, GU::SCREEN_H));
        EXPECT_EQ(view->getResolutionPolicy(), c.policy);
        EXPECT_FLOAT_EQ(view->getDesignResolutionSize().width, c.design.width);
        EXPECT_FLOAT_EQ(view->getDesignResolutionSize().height, c.design.height);
        EXPECT_EQ(GameModel::getInstance()->wideScreen, c.wide);
    }
}

TEST_F(GameApplicationTest, WideScreenFlagIsNeverClearedByStartUp) {
    GameModel::getInstance()->wideScreen = true;
    // A 9:16 frame does not set the flag itself, so a true value afterwards is the old one.
    engine::Director::getInstance()->getView()->setFrameSize(1080.f, 1920.f);
    GameApplication::applyDesignResolution();
    EXPECT_TRUE(GameModel::getInstance()->wideScreen);
}

TEST_F(GameApplicationTest, ConfigSpeedsFollowTheScreenHeight) {
    EXPECT_EQ(kavro::GameConfig::missileSpeed, 0.f);
    // init() reads the height, so it must be set first. The speeds are shares of it: 0.5 gives
    // 960, 0.2 gives 384 and 1.4 gives 2688.
    GU::SCREEN_H = 1920.f;
    kavro::GameConfig::init();
    EXPECT_FLOAT_EQ(kavro::GameConfig::missileSpeed, 960.f);
    EXPECT_FLOAT_EQ(kavro::GameConfig::jetMoveSpeed, 384.f);
    EXPECT_FLOAT_EQ(kavro::GameConfig::bulletMoveSpeed, 2688.f);
    EXPECT_FLOAT_EQ(kavro::GameConfig::bulletFireDelay, 0.05f);
    EXPECT_EQ(kavro::GameConfig::BULLET_SIZE_SMALL, 80.f);
    EXPECT_EQ(kavro::GameConfig::BULLET_SIZE_LONG, 150.f);
    EXPECT_EQ(kavro::GameConfig::missileDamage_2, 100.f);
}

TEST_F(GameApplicationTest, SurfaceIsRgba8WithDepthAndStencilAndNoMultisampling) {
    GameApplication app;
    const engine::SurfaceAttributes a = app.surfaceAttributes();
    EXPECT_EQ(a.red, 8);
    EXPECT_EQ(a.green, 8);
    EXPECT_EQ(a.blue, 8);
    EXPECT_EQ(a.alpha, 8);
    EXPECT_EQ(a.depth, 24);
    EXPECT_EQ(a.stencil, 8);
    EXPECT_EQ(a.multisampleSamples, 0);
}

TEST_F(GameApplicationTest, LaunchBuildsProgramsSpeedsAndTheFirstScene) {
    engine::Director* d = engine::Director::getInstance();
    d->getView()->setFrameSize(1300.f, 1920.f);
    // A value the launch has to replace, so the check for 1/60 cannot pass by default.
    d->setAnimationInterval(0.5);
    const void* hookKey = nullptr;
    {
        GameApplication app;
        // The scheduler knows the update hook by the application's address. It is kept for the
        // check after the application is destroyed and serves as a key, not to reach the object.
        hookKey = &app;
        ASSERT_TRUE(app.applicationDidFinishLaunching());
        EXPECT_DOUBLE_EQ(d->getAnimationInterval(), 1.0 / 60.0);
        EXPECT_EQ(GU::SCREEN_W, 1300.f);
        EXPECT_FLOAT_EQ(kavro::GameConfig::bulletMoveSpeed, 2688.f);
        EXPECT_EQ(GU::defaultProgram, engine::ShaderProgram::getDefault());
        for (engine::ShaderProgram* p : {GU::highlightProgram, GU::darkProgram, GU::depthProgram1, GU::depthProgram2}) {
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(p->vertexSource(), engine::ShaderProgram::standardVertexSource());
            // Searching backwards from position 0 can match at the start alone, so this tests the
            // prefix. GLSL wants the version line ahead of the other code.
            EXPECT_EQ(p->fragmentSource().rfind("#version 100", 0), 0u);
            EXPECT_NE(p->fragmentSource().find("precision"), std::string::npos);
        }
        EXPECT_NE(GU::darkProgram->fragmentSource().find("kavro_texR"), std::string::npos);
        EXPECT_TRUE(d->getScheduler()->isUpdateScheduled(&app));
        frames(1);
        ASSERT_NE(d->getRunningScene(), nullptr);
    }
    // Shutdown released the programs and the hook.
    EXPECT_EQ(GU::highlightProgram, nullptr);
    EXPECT_EQ(GU::defaultProgram, nullptr);
    EXPECT_FALSE(d->getScheduler()->isUpdateScheduled(const_cast<void*>(hookKey)));
}

TEST_F(GameApplicationTest, ProgramsSurviveTheAutoreleasePool) {
    GU::init();
    // Empties the autorelease pool, after which the programs live on the references that init()
    // took.
    frames(2);
    ASSERT_NE(GU::highlightProgram, nullptr);
    EXPECT_GE(GU::highlightProgram->getReferenceCount(), 1u);
    EXPECT_NE(GU::highlightProgram->fragmentSource().find("1.3"), std::string::npos);
    GU::clear();
    EXPECT_EQ(GU::depthProgram2, nullptr);
}

TEST_F(GameApplicationTest, TweensRunInRealTimeWhateverTheTimeScale) {
    GameApplication app;
    ASSERT_TRUE(app.applicationDidFinishLaunching());
    // The tween covers 60 units in one second, so a frame of 1/60 s moves the node by 1. If tweens
    // were scaled, 0.5 would give 0.5 and 0 would leave the node in place.
    for (float scale : {1.f, 0.5f, 0.2f, 0.f}) {
        SCOPED_TRACE(scale);
        // The node is in no scene, so this reference keeps it alive during the frame.
        engine::RefPtr<engine::Node> node(engine::Node::create());
        kavro::KTween::getInstance()->to(node.get(), 1.f, kavro::POS_X, 0.f, 60.f, kavro::LINEAR);
        engine::Director::getInstance()->setTimeScale(scale);
        frames(1, 1.f / 60.f);
        EXPECT_NEAR(node->getPositionX(), 1.f, 1e-4f);
        kavro::KTween::getInstance()->removeAllTweens();
    }
}

TEST_F(GameApplicationTest, BackgroundStopsTheFrameLoopAndPausesSoundsUntilForeground) {
    engine::HeadlessAudio audio;
    engine::AudioEngine::setBackend(&audio);
    const std::string wav = writeWav("app_background.wav", 2.0);
    GameApplication app;
    ASSERT_TRUE(app.applicationDidFinishLaunching());
    // Looped, so the sound cannot run out between the checks.
    const int id = engine::AudioEngine::play2d(wav, true);
    ASSERT_NE(id, engine::AudioEngine::INVALID_AUDIO_ID);
    ASSERT_EQ(engine::AudioEngine::getState(id), engine::AudioEngine::AudioState::PLAYING);

    app.applicationDidEnterBackground();
    EXPECT_FALSE(engine::Director::getInstance()->isAnimating());
    EXPECT_EQ(engine::AudioEngine::getState(id), engine::AudioEngine::AudioState::PAUSED);

    app.applicationWillEnterForeground();
    EXPECT_TRUE(engine::Director::getInstance()->isAnimating());
    EXPECT_EQ(engine::AudioEngine::getState(id), engine::AudioEngine::AudioState::PLAYING);
    // The backend is a local variable and has to be detached before it goes out of scope.
    engine::AudioEngine::setBackend(nullptr);
    std::remove(wav.c_str());
}

TEST_F(GameApplicationTest, ShutdownEndsTheAudioEngine) {
    // Declared outside the block so that the backend still exists when the application's shutdown
    // ends the audio engine.
    engine::HeadlessAudio audio;
    engine::AudioEngine::setBackend(&audio);
    {
        GameApplication app;
        ASSERT_TRUE(app.applicationDidFinishLaunching());
    }
    EXPECT_EQ(engine::AudioEngine::getBackend(), nullptr);
}

}  // namespace
