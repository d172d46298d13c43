#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/AutoreleasePool.h"
#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "engine/render/NullRenderer.h"
#include "support/EngineFixture.h"

namespace {

using DirectorLoop = testing_support::EngineFixture;

// A scene that logs its life cycle.
class LoggingScene : public engine::Scene {
public:
    static LoggingScene* create(std::vector<std::string>* log, const std::string& name) {
        auto* s = new LoggingScene(log, name);
        s->init();
        s->autorelease();
        return s;
    }
    void onEnter() override {
        engine::Scene::onEnter();
        log_->push_back(name_ + ":enter");
    }
    void onExit() override {
        engine::Scene::onExit();
        log_->push_back(name_ + ":exit");
    }
    void cleanup() override {
        engine::Scene::cleanup();
        log_->push_back(name_ + ":cleanup");
    }
    ~LoggingScene() override { log_->push_back(name_ + ":dead"); }

private:
    LoggingScene(std::vector<std::string>* log, std::string name) : log_(log), name_(std::move(name)) {}
    std::vector<std::string>* log_;
    std::string name_;
};

TEST_F(DirectorLoop, ReplaceSceneSwitchesAtTheNextFrameAndFreesTheOldScene) {
    std::vector<std::string> log;
    auto* d = engine::Director::getInstance();
    d->runWithScene(LoggingScene::create(&log, "one"));
    frames(1);
    EXPECT_EQ(log, (std::vector<std::string>{"one:enter"}));

    auto* two = LoggingScene::create(&log, "two");
    d->replaceScene(two);
    EXPECT_NE(d->getRunningScene(), two) << "the switch waits for the next frame";
    frames(1);
    EXPECT_EQ(d->getRunningScene(), two);
    EXPECT_EQ(log, (std::vector<std::string>{"one:enter", "one:exit", "one:cleanup", "two:enter", "one:dead"}));
    resetEngine();  // the scenes log into this test's vector
}

TEST_F(DirectorLoop, FrameHooksSeeScaledTimeAndTasksRunOnTheMainThread) {
    auto* d = engine::Director::getInstance();
    runScene();
    float hookDt = 0.f;
    int id = d->addFrameHook([&](float dt) { hookDt = dt; });
    d->setTimeScale(0.5f);
    d->mainLoop(0.1f);
    EXPECT_FLOAT_EQ(hookDt, 0.05f);
    d->removeFrameHook(id);
    hookDt = 0.f;
    d->mainLoop(0.1f);
    EXPECT_EQ(hookDt, 0.f);

    std::atomic<int> ran{0};
    std::thread::id ranOn;
    std::thread worker([&] {
        d->runOnMainThread([&] {
            ranOn = std::this_thread::get_id();
            ++ran;
        });
    });
    worker.join();
    EXPECT_EQ(ran.load(), 0) << "posted work waits for the frame";
    d->mainLoop(0.1f);
    EXPECT_EQ(ran.load(), 1);
    EXPECT_EQ(ranOn, std::this_thread::get_id());
}

TEST_F(DirectorLoop, StoppedAnimationRunsNoUpdatesButStillDeliversTasks) {
    auto* d = engine::Director::getInstance();
    engine::Scene* scene = runScene();
    int updates = 0, tasks = 0;
    scene->schedule([&](float) { ++updates; }, "count");
    d->stopAnimation();
    d->runOnMainThread([&] { ++tasks; });
    frames(3);
    EXPECT_EQ(updates, 0);
    EXPECT_EQ(tasks, 1);
    d->startAnimation();
    frames(1);
    EXPECT_EQ(updates, 1);
}

TEST_F(DirectorLoop, FadeDarkensToTheMiddleThenRevealsTheNewScene) {
    std::vector<std::string> log;
    auto* d = engine::Director::getInstance();
    engine::NullRenderer renderer;
    d->setRenderer(&renderer);
    d->runWithScene(LoggingScene::create(&log, "old"));
    frames(1);

    auto* next = LoggingScene::create(&log, "new");
    auto* fade = engine::TransitionFade::create(0.3f, next);
    d->replaceScene(fade);
    struct Sample {
        float alpha;
        bool newRunning;
    };
    std::vector<Sample> samples;
    for (int i = 0; i < 30 && d->getRunningScene() != next; ++i) {
        frames(1, 0.05f);
        if (d->getRunningScene() == fade) samples.push_back({fade->overlayAlpha(), next->isRunning()});
    }
    ASSERT_EQ(d->getRunningScene(), next);
    ASSERT_GE(samples.size(), 4u);
    size_t peak = 0;
    for (size_t i = 0; i < samples.size(); ++i)
        if (samples[i].alpha > samples[peak].alpha) peak = i;
    EXPECT_NEAR(samples[peak].alpha, 1.f, 0.01f);
    for (size_t i = 1; i <= peak; ++i) EXPECT_GT(samples[i].alpha, samples[i - 1].alpha);
    for (size_t i = peak + 1; i < samples.size(); ++i) EXPECT_LT(samples[i].alpha, samples[i - 1].alpha);
    for (size_t i = 0; i < peak; ++i) EXPECT_FALSE(samples[i].newRunning) << "frame " << i;
    EXPECT_TRUE(samples.back().newRunning);
    // The old scene leaves at the middle; the new one is entered once.
    int enters = 0;
    for (const auto& e : log) enters += e == "new:enter";
    EXPECT_EQ(enters, 1);
    EXPECT_TRUE(next->isRunning());
    EXPECT_TRUE(engine::EventDispatcher::getInstance().isEnabled());
    d->setRenderer(nullptr);
    resetEngine();
}

TEST_F(DirectorLoop, FadeRunsInRealTimeDuringSlowMotion) {
    auto* d = engine::Director::getInstance();
    runScene();
    auto* next = engine::Scene::create();
    d->replaceScene(engine::TransitionFade::create(0.3f, next));
    d->setTimeScale(0.2f);
    frames(25, 1.f / 60.f);  // 0.42 s of real time
    EXPECT_EQ(d->getRunningScene(), next);
}

TEST_F(DirectorLoop, AutoreleasePoolIsDrainedEveryFrame) {
    runScene();
    engine::Node::create();
    EXPECT_GT(engine::AutoreleasePool::getInstance().size(), 0u);
    frames(1);
    EXPECT_EQ(engine::AutoreleasePool::getInstance().size(), 0u);
}

TEST(ViewPolicy, DesignSizeAndViewportFollowThePolicy) {
    struct Case {
        const char* what;
        float fw, fh;
        float dw, dh;
        engine::ResolutionPolicy policy;
        float wantW, wantH;
        engine::Rect viewport;
    };
    using P = engine::ResolutionPolicy;
    const Case cases[] = {
        {"fixed height on 9:16", 1080, 1920, 1080, 1920, P::FIXED_HEIGHT, 1080, 1920, {0, 0, 1080, 1920}},
        {"fixed height on a half-size frame", 540, 960, 1080, 1920, P::FIXED_HEIGHT, 1080, 1920, {0, 0, 540, 960}},
        {"fixed height on a wide frame", 1300, 1920, 1080, 1920, P::FIXED_HEIGHT, 1300, 1920, {0, 0, 1300, 1920}},
        {"fixed height on a tall frame",
         1080,
         2340,
         1080,
         1920,
         P::FIXED_HEIGHT,
         1080.f * 1920.f / 2340.f,
         1920,
         {0, 0, 1080, 2340}},
        {"show all letterboxes a tall frame", 1080, 2340, 1080, 1920, P::SHOW_ALL, 1080, 1920, {0, 210, 1080, 1920}},
        {"show all pillarboxes a wide frame",
         1500,
         1920,
         1271.25f,
         1920,
         P::SHOW_ALL,
         1271.25f,
         1920,
         {114.375f, 0, 1271.25f, 1920}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        engine::View v;
        v.setFrameSize(c.fw, c.fh);
        v.setDesignResolutionSize(c.dw, c.dh, c.policy);
        EXPECT_NEAR(v.getVisibleSize().width, c.wantW, 1e-2);
        EXPECT_NEAR(v.getVisibleSize().height, c.wantH, 1e-2);
        EXPECT_NEAR(v.getViewport().origin.x, c.viewport.origin.x, 1e-2);
        EXPECT_NEAR(v.getViewport().origin.y, c.viewport.origin.y, 1e-2);
        EXPECT_NEAR(v.getViewport().size.width, c.viewport.size.width, 1e-2);
        EXPECT_NEAR(v.getViewport().size.height, c.viewport.size.height, 1e-2);
    }
}

TEST(ViewPolicy, WindowPixelsMapToDesignUnitsWithYUp) {
    engine::View v;
    v.setFrameSize(540, 960);
    v.setDesignResolutionSize(1080, 1920, engine::ResolutionPolicy::SHOW_ALL);
    engine::Vec2 topLeft = v.frameToDesign({0, 0});
    engine::Vec2 bottomRight = v.frameToDesign({540, 960});
    EXPECT_FLOAT_EQ(topLeft.x, 0);
    EXPECT_FLOAT_EQ(topLeft.y, 1920);
    EXPECT_FLOAT_EQ(bottomRight.x, 1080);
    EXPECT_FLOAT_EQ(bottomRight.y, 0);
}

}  // namespace
