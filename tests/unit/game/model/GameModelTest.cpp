/*
 * Checks the game model's defaults, its rules for recording results, and what it exchanges with
 * the store, the sound manager and the platform sign-in. Tests that record results first pick a
 * mode, load its data and choose a stage, since the setters write to the current stage of the
 * loaded mode. Results are kept as whole numbers and replaced only by better ones. Where a test
 * needs to know what really reached the store, it resets the model and reads again.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "unit/game/model/ModelFixture.h"

namespace {

using kavro::GameModel;

class GameModelTest : public testing_support::ModelFixture {
protected:
    // A mode with its data loaded, as the home screen leaves it.
    void enterMode(int mode, int stage) {
        // loadGameData takes no argument, so the mode must be set before it. The stage then
        // selects the entry that the result setters change.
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

// The running score and the first-play hints belong to one run, while the best score must outlive
// it.
TEST_F(GameModelTest, ResetGameClearsTheRunOnly) {
    model().score = 1234;
    model().firstPlayHints = true;
    model().bestScore = 99;
    model().resetGame();
    EXPECT_EQ(model().score.getVal(), 0);
    EXPECT_FALSE(model().firstPlayHints);
    EXPECT_EQ(model().bestScore.getVal(), 99);
}

// The time is written in lower-case hex without leading zeros, so 255 gives ff, followed by an
// underscore and the random number in decimal. The largest values of both fields make sure that
// neither is cut to a narrower type.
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

// Empty tokens between dashes are skipped, so "-pt--BR-" still ends in BR. A tag with a single
// token is only a language and leaves the country as it was.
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
    // The store keeps the opposite of the switch: turning sound off writes true under the mute
    // key.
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
    // A missing key would also read as false by default. Asking for the key, and reading with a
    // default of true, proves that false was really written.
    EXPECT_TRUE(store().hasKey(GameModel::KEY_MUTE_SOUND));
    EXPECT_FALSE(store().getBoolForKey(GameModel::KEY_MUTE_SOUND, true));
    EXPECT_FALSE(store().getBoolForKey(GameModel::KEY_MUTE_MUSIC, true));
}

TEST_F(GameModelTest, BestTimeIsTheShortest) {
    enterMode(1, 0);
    // Times are kept in hundredths of a second and cut, not rounded: 45.678 becomes 4567.
    model().setBossTime(45.678f);
    EXPECT_EQ(values(model().bossTimes)[0], 4567);
    model().setBossTime(50.f);  // slower: kept
    EXPECT_EQ(values(model().bossTimes)[0], 4567);
    model().setBossTime(5.f);
    EXPECT_EQ(values(model().bossTimes)[0], 500);
}

TEST_F(GameModelTest, FinalScoreKeepsTheBestButReportsTheLast) {
    enterMode(1, 0);
    // The fraction is dropped for the stored score, while lastFinalScore keeps the float it was
    // given.
    model().setFinalScore(3543.22f);
    EXPECT_EQ(values(model().finalScores)[0], 3543);
    EXPECT_EQ(model().bestScore.getVal(), 3543);
    model().setFinalScore(2000.f);  // lower: kept, but the count-up shows the new one
    EXPECT_EQ(values(model().finalScores)[0], 3543);
    EXPECT_FLOAT_EQ(model().lastFinalScore, 2000.f);

    model().currentStage = 1;
    model().setFinalScore(1000.9f);
    EXPECT_EQ(values(model().finalScores)[1], 1000);
    // 3543 from stage 0 plus 1000 from stage 1; the lower 2000 entered earlier does not count.
    EXPECT_EQ(model().bestScore.getVal(), 4543);  // the sum of the mode's final scores
    // Stage 1 is not the last stage, so no pass may be recorded yet.
    EXPECT_FALSE(store().hasKey(GameModel::KEY_PASS_EASY));
}

// The sum of the final scores is only 500 here, and it may replace the best score only when it is
// higher.
TEST_F(GameModelTest, BestScoreNeverFalls) {
    enterMode(1, 0);
    model().bestScore = 10000;  // e.g. stored from before
    model().setFinalScore(500.f);
    EXPECT_EQ(model().bestScore.getVal(), 10000);
}

TEST_F(GameModelTest, FinalScoreOnTheLastStageMarksThePassInEitherMode) {
    for (int mode : {1, 2}) {
        // Removed before each mode, or the mark left by mode 1 would let mode 2 pass without
        // setting it.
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
    // The counter is the highest stage with a score plus one, so index 4 gives 5, even though
    // stages 0 to 3 have none.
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
    // Before a mode is loaded the result lists are empty, so even stage 0 has no entry to write
    // to.
    model().currentStage = 0;
    EXPECT_THROW(model().setNormalScore(1.f), std::logic_error);
    EXPECT_THROW(model().setStars(1), std::logic_error);
    // With the mode loaded the stages run from 0 to 11, so 12 is just past the end.
    enterMode(1, 12);
    EXPECT_THROW(model().setBossTime(1.f), std::logic_error);
}

TEST_F(GameModelTest, SignInSetsTheIdentityKeepsAGivenNameAndTellsTheLeaderboard) {
    struct Case {
        bool success;
        const char* name;        // what the host sends
        const char* platformId;  // then in the model
        const char* shownName;
        int told;
    };
    const Case cases[] = {
        {false, "", "", "Ace", 0},  // a failed sign-in changes nothing
        {false, "Bo", "", "Ace", 0},
        {true, "", "g-77", "Ace", 1},   // the host sends no name: the player's stays
        {true, "Bo", "g-77", "Bo", 1},  // a platform name is shown in this process
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.success ? "ok " : "failed ") + c.name);
        model().reset();
        int told = 0;
        // Set again after each reset, with a counter that belongs to this case alone.
        model().setAuthenticateListener([&told] { ++told; });
        model().displayName = "Ace";
        store().setStringForKey(GameModel::KEY_DISPLAY_NAME, "Ace");
        model().onPlatformAuthenticateResponse(c.success, "g-77", c.name);
        EXPECT_EQ(model().platformId, c.platformId);
        EXPECT_EQ(model().displayName, c.shownName);
        // The platform's name replaces the one in memory only, so the name the player chose is
        // still there for a later start.
        EXPECT_EQ(store().getStringForKey(GameModel::KEY_DISPLAY_NAME), "Ace") << "the stored name is not touched";
        EXPECT_EQ(told, c.told);
        // What the next report carries.
        const nlohmann::json message = nlohmann::json::parse(model().scoreMessage());
        EXPECT_EQ(message["displayName"], c.shownName);
        EXPECT_EQ(message["platformID"], c.platformId);
    }
}

TEST_F(GameModelTest, LeaderboardBestIsTheLoadedModesOrTheSavedOneTheRequestNames) {
    struct Case {
        const char* what;
        int easyBest, hardBest;  // saved; -1 for no record
        int playMode;            // picked before the leaderboard opens
        int shown;
    };
    const Case cases[] = {
        {"easy loaded", 111, 4200, 1, 111},
        {"hard loaded", 111, 4200, 2, 4200},
        {"no mode picked: the hard list is asked for", 111, 4200, 0, 4200},
        {"no mode picked, hard never played", 111, -1, 0, 0},
        {"nothing saved", -1, -1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        model().reset();
        // Both records go first, because the store still holds what the previous case saved, and a
        // -1 must mean that no record exists.
        store().deleteValueForKey(GameModel::KEY_GAME_DATA_EASY);
        store().deleteValueForKey(GameModel::KEY_GAME_DATA_HARD);
        for (int mode : {1, 2}) {
            const int best = mode == 1 ? c.easyBest : c.hardBest;
            if (best < 0) continue;
            enterMode(mode, 0);
            model().bestScore = best;
            model().saveGameData();
        }
        // Drops the values used for saving, so a best score found below comes from the store.
        model().reset();
        if (c.playMode != 0) enterMode(c.playMode, 0);
        EXPECT_EQ(model().leaderboardBestScore(), c.shown);
        EXPECT_EQ(model().playMode, c.playMode) << "reading it loads no mode";
        // Without a picked mode the model's own best stays 0, even when the leaderboard shows 4200
        // from the saved hard record.
        EXPECT_EQ(model().bestScore.getVal(), c.playMode == 0 ? 0 : c.shown);
    }

    // A hard record that cannot be read shows 0 and stays where it is for loading the mode to deal with.
    model().reset();
    store().setDataForKey(GameModel::KEY_GAME_DATA_HARD, std::vector<uint8_t>{1, 2, 3});
    EXPECT_EQ(model().leaderboardBestScore(), 0);
    // Reading for the leaderboard leaves the damaged bytes in place and names no backup, so it has
    // no side effect on the record.
    EXPECT_EQ(store().getDataForKey(GameModel::KEY_GAME_DATA_HARD), (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(model().lastBackupKey(), "");
}

}  // namespace
