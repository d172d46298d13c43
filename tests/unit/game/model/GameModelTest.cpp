#include <gtest/gtest.h>

#include <stdexcept>

#include "unit/game/model/ModelFixture.h"

namespace {

using kavro::GameModel;

class GameModelTest : public testing_support::ModelFixture {
protected:
    // A mode with its data loaded, as the home screen leaves it.
    void enterMode(int mode, int stage) {
        model().playMode = mode;
        model().loadGameData();
        model().currentStage = stage;
    }
};

TEST_F(GameModelTest, StartsWithTheDesignedDefaults) {
    const GameModel& m = model();
    EXPECT_EQ(m.musicToggle, 0);
    EXPECT_FALSE(m.prerendered || m.askRating1 || m.askRating2 || m.askRating3 || m.isRated);
    EXPECT_EQ(m.playMode, 0);
    EXPECT_EQ(m.score.getVal(), 0);
    EXPECT_EQ(m.bestScore.getVal(), 0);
    EXPECT_EQ(m.lastFinalScore, 0.f);
    EXPECT_TRUE(m.normalScores.empty() && m.finalScores.empty() && m.bossTimes.empty() && m.stars.empty());
    EXPECT_TRUE(m.platformId.empty() && m.displayName.empty() && m.ip.empty() && m.country.empty());
    EXPECT_FALSE(m.wideScreen || m.isBossReplay || m.firstPlayHints);
    EXPECT_EQ(m.currentStage + m.starredStageCount + m.scoredStageCount, 0);
    EXPECT_EQ(m.gameScene, nullptr);
    EXPECT_EQ(m.screenSize, engine::Size(0.f, 0.f));
    EXPECT_EQ(m.userStartTime, 0u);
    EXPECT_EQ(m.userRandom, 0u);
    EXPECT_TRUE(m.soundEnabled);
    EXPECT_FALSE(m.musicEnabled);
    EXPECT_TRUE(m.config.is_null());
    EXPECT_EQ(m.getConfigState(), GameModel::ConfigState::NOT_LOADED);
}

TEST_F(GameModelTest, ResetGameClearsTheRunOnly) {
    model().score = 1234;
    model().firstPlayHints = true;
    model().bestScore = 99;
    model().resetGame();
    EXPECT_EQ(model().score.getVal(), 0);
    EXPECT_FALSE(model().firstPlayHints);
    EXPECT_EQ(model().bestScore.getVal(), 99);
}

TEST_F(GameModelTest, UserIdIsHexTimeAndDecimalRandom) {
    struct Case {
        uint64_t time;
        uint32_t random;
        const char* id;
    };
    const Case cases[] = {
        {255, 42, "ff_42"},
        {0, 42, "0_42"},
        {0x18c5a3b2f00ull, 4294967295u, "18c5a3b2f00_4294967295"},
        {0xFFFFFFFFFFFFFFFFull, 0, "ffffffffffffffff_0"},
    };
    for (const Case& c : cases) {
        model().userStartTime = c.time;
        model().userRandom = c.random;
        EXPECT_EQ(model().getUserId(), c.id);
    }
}

TEST_F(GameModelTest, CountryComesFromTheLastTokenOfTheLanguageTag) {
    struct Case {
        const char* tag;
        const char* before;
        const char* after;
    };
    const Case cases[] = {
        {"en-US", "", "US"}, {"zh-Hans-CN", "", "CN"}, {"en", "", ""},
        {"en", "FR", "FR"},  {"", "FR", "FR"},         {"-pt--BR-", "", "BR"},
    };
    for (const Case& c : cases) {
        setLanguage(c.tag);
        model().country = c.before;
        model().initLang();
        EXPECT_EQ(model().country, c.after) << c.tag;
    }
}

TEST_F(GameModelTest, SwitchesSetTheSoundManagerAndTheStore) {
    kavro::SoundManager& sound = *kavro::SoundManager::getInstance();
    model().setSoundEnable(false);
    EXPECT_FALSE(model().soundEnabled);
    EXPECT_FALSE(sound.effectsEnabled);
    EXPECT_TRUE(store().getBoolForKey(GameModel::KEY_MUTE_SOUND));
    model().setMusicEnable(false);
    EXPECT_FALSE(model().musicEnabled);
    EXPECT_FALSE(sound.musicEnabled);
    EXPECT_TRUE(store().getBoolForKey(GameModel::KEY_MUTE_MUSIC));

    model().setSoundEnable(true);
    model().setMusicEnable(true);
    EXPECT_TRUE(sound.effectsEnabled && sound.musicEnabled);
    EXPECT_TRUE(store().hasKey(GameModel::KEY_MUTE_SOUND));
    EXPECT_FALSE(store().getBoolForKey(GameModel::KEY_MUTE_SOUND, true));
    EXPECT_FALSE(store().getBoolForKey(GameModel::KEY_MUTE_MUSIC, true));
}

TEST_F(GameModelTest, BestTimeIsTheShortest) {
    enterMode(1, 0);
    model().setBossTime(45.678f);
    EXPECT_EQ(values(model().bossTimes)[0], 4567);
    model().setBossTime(50.f);  // slower: kept
    EXPECT_EQ(values(model().bossTimes)[0], 4567);
    model().setBossTime(5.f);
    EXPECT_EQ(values(model().bossTimes)[0], 500);
}

TEST_F(GameModelTest, FinalScoreKeepsTheBestButReportsTheLast) {
    enterMode(1, 0);
    model().setFinalScore(3543.22f);
    EXPECT_EQ(values(model().finalScores)[0], 3543);
    EXPECT_EQ(model().bestScore.getVal(), 3543);
    model().setFinalScore(2000.f);  // lower: kept, but the count-up shows the new one
    EXPECT_EQ(values(model().finalScores)[0], 3543);
    EXPECT_FLOAT_EQ(model().lastFinalScore, 2000.f);

    model().currentStage = 1;
    model().setFinalScore(1000.9f);
    EXPECT_EQ(values(model().finalScores)[1], 1000);
    EXPECT_EQ(model().bestScore.getVal(), 4543);  // the sum of the mode's final scores
    EXPECT_FALSE(store().hasKey(GameModel::KEY_PASS_EASY));
}

TEST_F(GameModelTest, BestScoreNeverFalls) {
    enterMode(1, 0);
    model().bestScore = 10000;  // e.g. stored from before
    model().setFinalScore(500.f);
    EXPECT_EQ(model().bestScore.getVal(), 10000);
}

TEST_F(GameModelTest, FinalScoreOnTheLastStageMarksThePassInEitherMode) {
    for (int mode : {1, 2}) {
        store().deleteValueForKey(GameModel::KEY_PASS_EASY);
        enterMode(mode, 11);
        model().setFinalScore(30000.f);
        EXPECT_TRUE(store().getBoolForKey(GameModel::KEY_PASS_EASY)) << "mode " << mode;
    }
}

TEST_F(GameModelTest, NormalScoreAndStarsRaiseTheirCounters) {
    enterMode(2, 4);
    model().setNormalScore(1500.7f);
    EXPECT_EQ(values(model().normalScores)[4], 1500);
    EXPECT_EQ(model().scoredStageCount, 5);
    model().setNormalScore(900.f);  // lower: kept
    EXPECT_EQ(values(model().normalScores)[4], 1500);

    model().setStars(2);
    EXPECT_EQ(values(model().stars)[4], 2);
    EXPECT_EQ(model().starredStageCount, 5);
    model().setStars(1);  // fewer: kept
    EXPECT_EQ(values(model().stars)[4], 2);
    model().setStars(3);
    EXPECT_EQ(values(model().stars)[4], 3);

    // An earlier stage does not lower the counters.
    model().currentStage = 1;
    model().setNormalScore(10.f);
    model().setStars(1);
    EXPECT_EQ(model().scoredStageCount, 5);
    EXPECT_EQ(model().starredStageCount, 5);
}

TEST_F(GameModelTest, ResultsBeforeTheModeIsLoadedAreAProgrammingError) {
    model().currentStage = 0;
    EXPECT_THROW(model().setNormalScore(1.f), std::logic_error);
    EXPECT_THROW(model().setStars(1), std::logic_error);
    enterMode(1, 12);
    EXPECT_THROW(model().setBossTime(1.f), std::logic_error);
}

TEST_F(GameModelTest, SignInSetsTheIdentityAndTellsTheLeaderboard) {
    int told = 0;
    model().setAuthenticateListener([&told] { ++told; });
    model().displayName = "Ace";
    model().onPlatformAuthenticateResponse(false, "nope", "");
    EXPECT_EQ(model().platformId, "");
    EXPECT_EQ(model().displayName, "Ace");
    EXPECT_EQ(told, 0);

    store().setStringForKey(GameModel::KEY_DISPLAY_NAME, "Ace");
    model().onPlatformAuthenticateResponse(true, "g-77", "");
    EXPECT_EQ(model().platformId, "g-77");
    EXPECT_EQ(model().displayName, "");  // in memory only: the stored name stays
    EXPECT_EQ(store().getStringForKey(GameModel::KEY_DISPLAY_NAME), "Ace");
    EXPECT_EQ(told, 1);
}

}  // namespace
