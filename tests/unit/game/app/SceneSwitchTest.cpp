/*
 * Switches scenes through GameUtils::replaceScene and checks what the old scene leaves behind.
 * Timeouts and tweens live in shared managers, not in the scene, so the switch has to clear them
 * or their callbacks would run after it.
 */
#include <gtest/gtest.h>

#include "AppFixture.h"
#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "game/app/BaseGameScene.h"
#include "game/app/GameApplication.h"

namespace GU = kavro::GameUtils;

namespace {

// Counts its own updates and preOnExit calls.
class CountingScene : public kavro::BaseGameScene {
public:
    // The constructor is private, so scenes come from here autoreleased; a caller that needs one
    // later must hold a reference.
    static CountingScene* create() {
        auto* s = new CountingScene();
        s->init();
        s->autorelease();
        return s;
    }
    void onEnter() override {
        BaseGameScene::onEnter();
        scheduleUpdate();
    }
    void update(float) override { ++updates; }
    void preOnExit() override {
        ++preOnExitCalls;
        BaseGameScene::preOnExit();
    }
    int updates = 0;
    int preOnExitCalls = 0;

private:
    CountingScene() = default;
};

class SceneSwitch : public app_test::AppFixture {};

TEST_F(SceneSwitch, LeavingDropsSharedTimeoutsAndTweensAndStopsTheUpdate) {
    kavro::GameApplication app;  // advances the tweens every frame
    ASSERT_TRUE(app.applicationDidFinishLaunching());
    // Held so that the counters and the button can still be read after the switch.
    engine::RefPtr<CountingScene> home(CountingScene::create());
    runScene(home.get());
    frames(1);

    kcom::KTimerManager* timers = kcom::KTimerManager::getInstance();
    int timeouts = 0, tweenCompletions = 0;
    // Both callbacks add to one counter, so any call at all shows.
    timers->setTimeout(
        2.f, [&] { ++timeouts; }, [&](int) { ++timeouts; }, 1, false);
    engine::Node* button = engine::Node::create();
    home->addChild(button);
    kavro::KTween::getInstance()->to(button, 1.f, kavro::SCALE, 1.f, 2.f, kavro::EASE_OUT_CUBIC,
                                     [&](engine::Node*) { ++tweenCompletions; });
    // Half a second passes, short of the 2 s timeout and the 1 s tween, so both are still pending
    // at the switch.
    for (int i = 0; i < 30; ++i) {
        frames(1);
        timers->update(1.f / 60.f);  // the stage-select scene advances the shared manager
    }
    const int updatesBefore = home->updates;

    CountingScene* next = CountingScene::create();
    GU::replaceScene(home.get(), engine::TransitionFade::create(0.3f, next));
    EXPECT_EQ(home->preOnExitCalls, 1);
    EXPECT_EQ(kavro::KTween::getInstance()->size(), 0u);
    EXPECT_EQ(timers->activeCount() + timers->pendingCount(), 0u);
    EXPECT_EQ(timers->freeIdCount(), kcom::KTimerManager::ID_COUNT);
    const float scaleWhenLeft = button->getScale();

    // Three more seconds, well past when either would have finished.
    for (int i = 0; i < 180; ++i) {
        frames(1);
        timers->update(1.f / 60.f);
    }
    EXPECT_EQ(timeouts, 0);
    EXPECT_EQ(tweenCompletions, 0);
    EXPECT_EQ(button->getScale(), scaleWhenLeft);
    EXPECT_LT(scaleWhenLeft, 2.f);
    // The old scene stops updating at once, even during the 0.3 s fade.
    EXPECT_EQ(home->updates, updatesBefore);
    EXPECT_EQ(engine::Director::getInstance()->getRunningScene(), next);
    EXPECT_GT(next->updates, 0);
}

TEST_F(SceneSwitch, ReplaceWithoutACurrentSceneStillSwitches) {
    runScene(CountingScene::create());
    CountingScene* next = CountingScene::create();
    GU::replaceScene(nullptr, next);
    frames(1);
    EXPECT_EQ(engine::Director::getInstance()->getRunningScene(), next);
}

}  // namespace
