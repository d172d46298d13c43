/*
 * Drives the home menu the way a player would, tapping its buttons and checking what reaches the
 * model, the stored settings, the device bridge and the scene that follows. SetUp leaves a running
 * HomeScene in home_, and nodes are found in its view by name. Tests that leave the menu check
 * isLeaving first, then run frames until the target scene is current. Scene and test share the
 * model and the store, so records and popup flags have to be set before the tap that reads them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FrontFixture.h"
#include "engine/ui/Button.h"
#include "engine/ui/ImageView.h"
#include "game/app/KTween.h"
#include "game/ui/HomeScene.h"
#include "game/ui/RankScene.h"
#include "game/ui/StageScene.h"

using kavro::HomeScene;
using kavro::StageScene;

namespace {

class HomeSceneTest : public front_test::FrontFixture {
protected:
    void SetUp() override {
        FrontFixture::SetUp();
        registerMenuSheets();
        model().displayName = "pilot";  // no name popup over the stage list
        home_ = HomeScene::create();
        runScene(home_);
        frames(1);
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests use the view
        // without a null check of their own.
        ASSERT_NE(home_->getView(), nullptr);
    }

    // Searches in two steps, btnCon first and then the name below it, so a node with the same name
    // elsewhere in the view is not picked up.
    engine::Node* button(const char* name) const { return seek(seek(home_->getView(), "btnCon"), name); }

    HomeScene* home_ = nullptr;
};

TEST_F(HomeSceneTest, EachModeButtonLoadsThatModesProgressAndOpensTheStageList) {
    // Different progress in the two modes: easy has three starred stages, hard one.
    storeGameRecord(kavro::GameModel::KEY_GAME_DATA_EASY, {3, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0},
                    {900, 800, 700, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    storeGameRecord(kavro::GameModel::KEY_GAME_DATA_HARD, {2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
                    {500, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    model().askRating1 = true;  // no rating popup either

    struct Case {
        const char* button;
        int mode;
        // Number of stages with at least one star: 3, 2, 1 gives 3, a lone 2 gives 1. Stages count
        // from 0, so the same number is also the index of the first stage without stars, expected
        // below as currentStage and as the marked entry.
        int starred;
        int stage0Stars;
        const char* modeName;  // in the stage list's header
        const char* badge;
    };
    for (const Case& c : {Case{"easyBtn", 1, 3, 3, "EASY", StageScene::EASY_BADGE},
                          Case{"hardBtn", 2, 1, 2, "HARD", StageScene::HARD_BADGE}}) {
        SCOPED_TRACE(c.button);
        // Opening the stage list replaces the menu, so each mode starts from a fresh one instead
        // of home_.
        HomeScene* home = HomeScene::create();
        runScene(home);
        frames(1);
        tap(seek(seek(home->getView(), "btnCon"), c.button));
        EXPECT_TRUE(home->isLeaving());
        EXPECT_EQ(model().playMode, c.mode);
        EXPECT_EQ(model().starredStageCount, c.starred);
        EXPECT_EQ(model().currentStage, c.starred);
        ASSERT_EQ(model().stars.size(), 12u);
        EXPECT_EQ(model().stars[0].getVal(), c.stage0Stars);
        // A second press while the fade runs does nothing more.
        tap(seek(seek(home->getView(), "btnCon"), c.button));

        StageScene* stages = waitForScene<StageScene>();
        ASSERT_NE(stages, nullptr);
        int shownStars = 0;
        for (int j = 0; j < 3; ++j)
            if (path(stages->getEntry(0), "starCon/star" + std::to_string(j) + "/star")->isVisible()) ++shownStars;
        EXPECT_EQ(shownStars, c.stage0Stars);
        EXPECT_EQ(stages->getMarkedStage(), stages->getEntry(c.starred));
        auto* badge = dynamic_cast<engine::ui::ImageView*>(path(stages->getStageView(), "panel/modeBadge"));
        ASSERT_NE(badge, nullptr) << "the list says which mode it shows";
        EXPECT_TRUE(badge->isVisible());
        EXPECT_TRUE(badge->hasPicture());
        EXPECT_EQ(badge->getTextureName(), c.badge);
        EXPECT_EQ(textOf(path(badge, "tf")), c.modeName);
    }
}

TEST_F(HomeSceneTest, RankButtonOpensTheLeaderboardThroughAFade) {
    tap(button("rankBtn"));
    EXPECT_TRUE(home_->isLeaving());
    // One frame in, the running scene is still the transition and not yet RankScene; waitForScene
    // then sees it through.
    frames(1);
    EXPECT_TRUE(running()->isTransition());
    EXPECT_NE(waitForScene<kavro::RankScene>(), nullptr);
}

TEST_F(HomeSceneTest, SoundAndMusicButtonsToggleTheSettingAndItsFace) {
    struct Case {
        const char* button;
        const char* on;
        const char* off;
        const char* key;
        // A pointer to member lets one loop read either flag on the shared model.
        bool kavro::GameModel::*setting;
    };
    const Case cases[] = {
        {"soundBtn", "soundOn", "soundOff", kavro::GameModel::KEY_MUTE_SOUND, &kavro::GameModel::soundEnabled},
        {"musicBtn", "musicOn", "musicOff", kavro::GameModel::KEY_MUTE_MUSIC, &kavro::GameModel::musicEnabled},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        engine::Node* toggle = button(c.button);
        ASSERT_NE(toggle, nullptr);
        const bool initially = model().*c.setting;
        EXPECT_EQ(seek(toggle, c.on)->isVisible(), initially);
        EXPECT_EQ(seek(toggle, c.off)->isVisible(), !initially);
        // Two taps, away from the starting value and back, so the test holds whichever value the
        // model starts with.
        for (bool expected : {!initially, initially}) {
            tap(toggle);
            EXPECT_EQ(model().*c.setting, expected);
            // The key records muting, the opposite of the setting: when the setting becomes false,
            // true is expected here.
            EXPECT_EQ(store().getBoolForKey(c.key, !expected), !expected);
            EXPECT_EQ(seek(toggle, c.on)->isVisible(), expected);
            EXPECT_EQ(seek(toggle, c.off)->isVisible(), !expected);
        }
    }
    EXPECT_FALSE(home_->isLeaving());
}

TEST_F(HomeSceneTest, RateShareAndVideoButtonsCallTheDevice) {
    struct Case {
        const char* button;
        const char* method;
        std::vector<std::string> args;
    };
    const Case cases[] = {
        {"rateBtn", "rate", {}},
        {"shareBtn", "share", {HomeScene::socialPageAddress}},
        {"tutorialBtn", "share", {HomeScene::videoChannelAddress}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        // Drops the calls of the previous button, so that exactly one call is left to check.
        host.clear();
        tap(button(c.button));
        const std::vector<engine::DesktopHostBridge::Call> calls = host.calls();
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].className, "com/kavro/ExportJavaFunctions");
        EXPECT_EQ(calls[0].method, c.method);
        EXPECT_EQ(calls[0].args, c.args);
    }
    // The std::string makes this compare text, not pointers. Both buttons call share, so only
    // differing addresses let the argument check tell them apart.
    EXPECT_NE(std::string(HomeScene::socialPageAddress), HomeScene::videoChannelAddress);
    EXPECT_FALSE(home_->isLeaving());
}

TEST_F(HomeSceneTest, HardButtonIconsFlashEveryThreeSeconds) {
    kavro::KTween* tween = kavro::KTween::getInstance();
    std::vector<engine::Node*> highlights;
    for (int i = 0; i < 3; ++i)
        highlights.push_back(path(home_->getHardButton(), "tf/icon" + std::to_string(i) + "/hl"));
    // Looks through active and pending tweens alike, so a flash counts even if its tween has only
    // just been queued.
    auto flashes = [&] {
        int n = 0;
        for (const auto* list : {&tween->getActiveTweens(), &tween->getPendingTweens()})
            for (const kavro::KTweenData& t : *list)
                for (engine::Node* hl : highlights) n += t.node == hl && t.prop == kavro::OPACITY ? 1 : 0;
        return n;
    };
    ASSERT_EQ(flashes(), 0);
    // 1/32 s frames: 3 s is frame 96 exactly, and the flash needs more than 3 s.
    frames(95, 1.f / 32.f);
    EXPECT_EQ(flashes(), 0);
    // The 95 frames so far make 2.96875 s; two more make 3.03125 s, past the limit, and one tween
    // per icon gives 3.
    frames(2, 1.f / 32.f);
    EXPECT_EQ(flashes(), 3);
    EXPECT_LT(home_->getFlashTimer(), 0.1f);
}

}  // namespace
