/*
 * Drives the Director frame by frame and checks when scene switches, frame hooks, posted tasks,
 * fades and the draining of the autorelease pool take effect. Two scene classes report their life
 * cycle into storage that the test owns: LoggingScene appends to one ordered log, CountingScene
 * keeps a tally per name. Their destructors write there as well, so those tests reset the engine
 * while the storage still exists. The ViewPolicy tests need no Director: they set up a View of
 * their own and check its design size, viewport and coordinate mapping.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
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
    // The scene borrows the log, which must outlive it. The result is autoreleased, so it stays
    // alive past the frame's drain only if something such as the Director retains it.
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
    // The old scene exits and is cleaned up before the new one enters, but it is freed only after
    // that, so "one:dead" comes last.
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
    // Cleared first, because a removed hook would otherwise leave the 0.05 of the earlier frame
    // and the check could not tell.
    hookDt = 0.f;
    d->mainLoop(0.1f);
    EXPECT_EQ(hookDt, 0.f);

    // Atomic because a task run at once would write it from the worker thread.
    std::atomic<int> ran{0};
    std::thread::id ranOn;
    std::thread worker([&] {
        d->runOnMainThread([&] {
            ranOn = std::this_thread::get_id();
            ++ran;
        });
    });
    // Joining before the check makes sure the task has been posted, so a count of 0 means it is
    // waiting and not that the worker is late.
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
    // Three frames run the task once, since a delivered task is not kept for the next frame.
    frames(3);
    EXPECT_EQ(updates, 0);
    EXPECT_EQ(tasks, 1);
    d->startAnimation();
    // A single frame gives a single update: the three stopped frames are not made up for.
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
    // The limit of 30 frames ends the loop if the fade never hands over; at 0.05 s a frame, 0.3 s
    // takes about 6. Samples are taken only while the fade itself is the running scene.
    for (int i = 0; i < 30 && d->getRunningScene() != next; ++i) {
        frames(1, 0.05f);
        if (d->getRunningScene() == fade) samples.push_back({fade->overlayAlpha(), next->isRunning()});
    }
    ASSERT_EQ(d->getRunningScene(), next);
    ASSERT_GE(samples.size(), 4u);
    // Finds the first sample with the greatest alpha. The checks after it want a strict rise up to
    // that sample and a strict fall from it, so two equal neighbours fail as well.
    size_t peak = 0;
    for (size_t i = 0; i < samples.size(); ++i)
        if (samples[i].alpha > samples[peak].alpha) peak = i;
    EXPECT_NEAR(samples[peak].alpha, 1.f, 0.01f);
    for (size_t i = 1; i <= peak; ++i) EXPECT_GT(samples[i].alpha, samples[i - 1].alpha);
    for (size_t i = peak + 1; i < samples.size(); ++i) EXPECT_LT(samples[i].alpha, samples[i - 1].alpha);
    // Before the peak the new scene must not have been entered, as it would show through an
    // overlay that is not yet opaque.
    for (size_t i = 0; i < peak; ++i) EXPECT_FALSE(samples[i].newRunning) << "frame " << i;
    EXPECT_TRUE(samples.back().newRunning);
    // The old scene leaves at the middle; the new one is entered once.
    int enters = 0;
    for (const auto& e : log) enters += e == "new:enter";
    EXPECT_EQ(enters, 1);
    EXPECT_TRUE(next->isRunning());
    EXPECT_TRUE(engine::EventDispatcher::getInstance().isEnabled());
    // The renderer lives on this test's stack, so the Director has to let go of it before the test
    // returns.
    d->setRenderer(nullptr);
    resetEngine();
}

TEST_F(DirectorLoop, FadeRunsInRealTimeDuringSlowMotion) {
    auto* d = engine::Director::getInstance();
    runScene();
    auto* next = engine::Scene::create();
    d->replaceScene(engine::TransitionFade::create(0.3f, next));
    // At this scale the 25 frames amount to only about 0.08 s of game time, so a fade of 0.3 s
    // that followed scaled time would still be running at the check.
    d->setTimeScale(0.2f);
    frames(25, 1.f / 60.f);  // 0.42 s of real time
    EXPECT_EQ(d->getRunningScene(), next);
}

// What happened to each scene of a switching order, by name.
struct LifeCounts {
    int enters = 0, exits = 0, cleanups = 0, ticks = 0;
    bool dead = false;
};

class CountingScene : public engine::Scene {
public:
    static CountingScene* create(std::map<std::string, LifeCounts>* counts, const std::string& name) {
        auto* s = new CountingScene(counts, name);
        s->init();
        s->autorelease();
        return s;
    }
    void onEnter() override {
        engine::Scene::onEnter();
        ++mine().enters;
        // Scheduled on entering, so a scene dropped before it ran keeps a count of 0, and a count
        // that grows after leaving means the schedule outlived the scene.
        schedule([this](float) { ++mine().ticks; }, "tick");
    }
    void onExit() override {
        engine::Scene::onExit();
        ++mine().exits;
    }
    void cleanup() override {
        engine::Scene::cleanup();
        ++mine().cleanups;
    }
    ~CountingScene() override { mine().dead = true; }

private:
    // The body creates the map entry at once, so a scene that is never entered still appears with
    // zeros and is checked with the others.
    CountingScene(std::map<std::string, LifeCounts>* counts, std::string name)
        : counts_(counts), name_(std::move(name)) {
        (*counts_)[name_];
    }
    // Found by name on each call, so two scenes with the same name would share one tally; names
    // must differ within a case.
    LifeCounts& mine() { return (*counts_)[name_]; }
    std::map<std::string, LifeCounts>* counts_;
    std::string name_;
};

// Replacements in every order against a 0.3 s fade (its middle comes at frame 9): each scene that ran is
// exited and cleaned up once and freed, a scene dropped before it ran is only freed, nothing left behind
// keeps ticking, and touches are off exactly while a transition is the running scene.
TEST_F(DirectorLoop, EveryLeftSceneIsExitedAndCleanedUpOnceWhateverTheOrderOfReplacements) {
    struct Step {
        // Counted from the previous step and not from the start of the case; 0 puts both
        // replacements before the same frame.
        int afterFrames;   // frames run before this replacement
        char how;          // 'r' plain replace, 'f' fade of 0.3 s, 'x' director reset
        const char* name;  // the scene switched to
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
        const char* last;              // the scene running at the end ("" after a reset)
        // A scene belongs here only if the fade to it passed its middle: replaced after 4 frames
        // "b" was never entered and is left out, after 12 it was entered at frame 9 and is listed.
        std::vector<std::string> ran;  // the scenes that ran and were left, besides "a", the first
    };
    const Case cases[] = {
        {"plain fade", {{0, 'f', "b"}}, "b", {}},
        {"replace during a fade, before its middle", {{0, 'f', "b"}, {4, 'r', "c"}}, "c", {}},
        {"replace during a fade, after its middle", {{0, 'f', "b"}, {12, 'r', "c"}}, "c", {"b"}},
        {"fade during a fade, before its middle", {{0, 'f', "b"}, {4, 'f', "c"}}, "c", {}},
        {"fade during a fade, after its middle", {{0, 'f', "b"}, {12, 'f', "c"}}, "c", {"b"}},
        {"fade during a fade during a fade", {{0, 'f', "b"}, {12, 'f', "c"}, {12, 'f', "d"}}, "d", {"b", "c"}},
        {"replace during a fade over a fade", {{0, 'f', "b"}, {12, 'f', "c"}, {4, 'r', "d"}}, "d", {"b"}},
        {"replace twice in one frame", {{0, 'r', "b"}, {0, 'r', "c"}}, "c", {}},
        {"fade, then replace in the same frame", {{0, 'f', "b"}, {0, 'r', "c"}}, "c", {}},
        {"replace, then fade in the same frame", {{0, 'r', "b"}, {0, 'f', "c"}}, "c", {}},
        {"replace twice in one frame during a fade", {{0, 'f', "b"}, {12, 'f', "c"}, {0, 'r', "d"}}, "d", {"b"}},
        {"replace in the last frames of a fade", {{0, 'f', "b"}, {17, 'r', "c"}}, "c", {"b"}},
        {"reset during a fade, after its middle", {{0, 'f', "b"}, {12, 'x', ""}}, "", {"b"}},
        {"reset during a fade over a fade", {{0, 'f', "b"}, {12, 'f', "c"}, {3, 'x', ""}}, "", {"b"}},
    };
    auto* d = engine::Director::getInstance();
    auto& touches = engine::EventDispatcher::getInstance();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        resetEngine();
        std::map<std::string, LifeCounts> counts;
        // Plain pointers that keep nothing alive. Only the last scene's is compared; the others
        // may have been freed by then.
        std::map<std::string, engine::Scene*> scenes;
        // Frames run one at a time so that the touch state is checked after each. A failed ASSERT
        // here leaves only this lambda, and the case goes on.
        auto step = [&](int n) {
            for (int i = 0; i < n; ++i) {
                frames(1);
                engine::Scene* running = d->getRunningScene();
                // With no running scene, as after a reset, touches are expected to be on.
                ASSERT_EQ(touches.isEnabled(), !running || !running->isTransition()) << "frame " << i;
            }
        };
        d->runWithScene(CountingScene::create(&counts, "a"));
        step(1);
        for (const Step& s : c.steps) {
            step(s.afterFrames);
            if (s.how == 'x') {
                // A reset has no scene to switch to, so the rest of the loop body is skipped.
                d->reset();
                continue;
            }
            auto* scene = CountingScene::create(&counts, s.name);
            scenes[s.name] = scene;
            // The cast gives both branches a common type, as a fade and a CountingScene do not
            // convert to each other.
            d->replaceScene(s.how == 'f' ? static_cast<engine::Scene*>(engine::TransitionFade::create(0.3f, scene))
                                         : scene);
        }
        // Long enough for a fade started in the last step to finish: 0.3 s is about 18 frames.
        step(40);
        const std::string last = c.last;
        if (last.empty()) {
            EXPECT_EQ(d->getRunningScene(), nullptr);
        } else {
            EXPECT_EQ(d->getRunningScene(), scenes[last]);
        }
        EXPECT_TRUE(touches.isEnabled());

        std::map<std::string, int> ticksBefore;
        // A snapshot before five more frames: the last scene's ticks must grow past it and those
        // of the left scenes must stay equal to it.
        for (const auto& [name, n] : counts) ticksBefore[name] = n.ticks;
        step(5);
        std::vector<std::string> ran = c.ran;
        ran.push_back("a");
        for (const auto& [name, n] : counts) {
            SCOPED_TRACE("scene " + name);
            if (name == last) {
                EXPECT_EQ(n.enters, 1);
                EXPECT_EQ(n.exits, 0);
                EXPECT_EQ(n.cleanups, 0);
                EXPECT_FALSE(n.dead);
                EXPECT_GT(n.ticks, ticksBefore[name]);
                continue;
            }
            // 1 for a scene that ran and was left, 0 for one dropped before it ran; enters, exits
            // and cleanups must all match it.
            const int once = std::find(ran.begin(), ran.end(), name) != ran.end() ? 1 : 0;
            EXPECT_EQ(n.enters, once);
            EXPECT_EQ(n.exits, once);
            EXPECT_EQ(n.cleanups, once);
            EXPECT_TRUE(n.dead) << "a left scene is still held";
            EXPECT_EQ(n.ticks, ticksBefore[name]) << "a left scene still ticks";
        }
        resetEngine();  // the scenes count into this case's map
    }
}

TEST_F(DirectorLoop, AutoreleasePoolIsDrainedEveryFrame) {
    runScene();
    // The node is not kept, so the pool alone accounts for it until the frame drains the pool.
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
    // Fixed height keeps the design height and derives the width from the frame: 1080 * 1920 /
    // 2340 is about 886 on the tall one. Show all keeps the whole design size and centres it,
    // leaving bars of (2340 - 1920) / 2 = 210 above and below, or (1500 - 1271.25) / 2 = 114.375
    // at the sides.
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

// The frame is exactly half the design size, so there are no bars and each pixel is 2 units.
// Window y runs down, so y = 0 maps to 1920 and y = 960 to 0.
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
