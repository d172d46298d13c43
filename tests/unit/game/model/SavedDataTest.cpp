#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "game/app/GameUtils.h"
#include "unit/game/model/ModelFixture.h"
#include "unit/game/model/TestFiles.h"

namespace {

using kavro::GameModel;

uint64_t nowMs() {
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count());
}

std::vector<int> zeros() {
    return std::vector<int>(12, 0);
}

class SavedDataTest : public testing_support::ModelFixture {
protected:
    void loadMode(int mode) {
        model().playMode = mode;
        model().loadGameData();
    }
};

TEST_F(SavedDataTest, GameRecordIsCompactInKeyOrder) {
    loadMode(1);
    model().bestScore = 4543;
    model().bossTimes = kavro::IntVal::fromVector({4567, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 12});
    model().finalScores = kavro::IntVal::fromVector({3543, 1000, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    model().normalScores = kavro::IntVal::fromVector({3000, 900, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    model().stars = kavro::IntVal::fromVector({3, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    model().saveGameData();
    EXPECT_EQ(storedRecord("gameDataEasy"),
              "{\"bestScore\":4543,\"bossTimes\":[4567,0,0,0,0,0,0,0,0,0,0,12],"
              "\"finalScores\":[3543,1000,0,0,0,0,0,0,0,0,0,0],\"normalScores\":[3000,900,0,0,0,0,0,0,0,0,0,0],"
              "\"stars\":[3,1,0,0,0,0,0,0,0,0,0,0]}");
    EXPECT_FALSE(store().hasKey("gameDataHard"));
}

TEST_F(SavedDataTest, UserRecordIsCompactInKeyOrder) {
    model().askRating2 = true;
    model().country = "DE";
    model().ip = "10.0.0.1";
    model().userRandom = 42;
    model().userStartTime = 1700000000123ull;
    model()._saveUserData();
    EXPECT_EQ(storedRecord("userData"),
              "{\"askRating1\":false,\"askRating2\":true,\"askRating3\":false,\"country\":\"DE\",\"ip\":\"10.0.0.1\","
              "\"isRated\":false,\"userRandom\":42,\"userStartTime\":1700000000123}");
}

TEST_F(SavedDataTest, NeverPlayedModeLoadsZeros) {
    loadMode(2);
    EXPECT_EQ(values(model().normalScores), zeros());
    EXPECT_EQ(values(model().finalScores), zeros());
    EXPECT_EQ(values(model().bossTimes), zeros());
    EXPECT_EQ(values(model().stars), zeros());
    EXPECT_EQ(model().bestScore.getVal(), 0);
    EXPECT_EQ(model().currentStage, 0);
    EXPECT_EQ(model().scoredStageCount + model().starredStageCount, 0);
}

TEST_F(SavedDataTest, CountersAndCurrentStageFollowTheStoredRecord) {
    struct Case {
        std::vector<int> stars;
        std::vector<int> normal;
        int starred, scored, current;
    };
    const Case cases[] = {
        {{3, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {5, 5, 5, 5, 0, 0, 0, 0, 0, 0, 0, 0}, 3, 4, 3},
        {std::vector<int>(12, 2), std::vector<int>(12, 9), 12, 12, 11},
        {{0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}, zeros(), 1, 0, 1},
    };
    for (const Case& c : cases) {
        model().playMode = 1;
        model().loadGameData();
        model().stars = kavro::IntVal::fromVector(c.stars);
        model().normalScores = kavro::IntVal::fromVector(c.normal);
        model().saveGameData();
        model().reset();
        loadMode(1);
        EXPECT_EQ(model().starredStageCount, c.starred);
        EXPECT_EQ(model().scoredStageCount, c.scored);
        EXPECT_EQ(model().currentStage, c.current);
        EXPECT_EQ(values(model().stars), c.stars);
    }
}

TEST_F(SavedDataTest, ModesNeverShareARecord) {
    loadMode(1);
    model().setFinalScore(777.f);
    model().saveGameData();
    loadMode(2);
    EXPECT_EQ(values(model().finalScores), zeros());
    EXPECT_EQ(model().bestScore.getVal(), 0);
    loadMode(1);
    EXPECT_EQ(values(model().finalScores)[0], 777);
    EXPECT_EQ(model().bestScore.getVal(), 777);
}

TEST_F(SavedDataTest, ModeZeroIsRefused) {
    model().playMode = 0;
    for (auto op : {&GameModel::loadGameData, &GameModel::saveGameData}) {
        try {
            (model().*op)();
            ADD_FAILURE() << "no error";
        } catch (const std::logic_error& e) {
            EXPECT_STREQ(e.what(), "playMode not set!!!");
        }
    }
}

TEST_F(SavedDataTest, FirstStartWritesDefaultsThenAFreshIdentity) {
    setLanguage("en-GB");
    srand48(4242);
    uint64_t before = nowMs();
    model().loadUserData();
    uint64_t after = nowMs();

    uint64_t start = model().userStartTime;
    EXPECT_GE(start, before);
    EXPECT_LE(start, after);
    // The identity's random part comes from elsewhere: the game's generator is where the seed left it.
    const uint64_t seeded = kavro::GameUtils::randomState();
    srand48(4242);
    EXPECT_EQ(kavro::GameUtils::randomState(), seeded);
    EXPECT_LT(model().userRandom - static_cast<uint32_t>(start % 2147483646ull), 2147483647u);
    EXPECT_EQ(model().country, "GB");
    EXPECT_TRUE(model().soundEnabled);
    EXPECT_TRUE(model().musicEnabled);

    std::string stored = storedRecord("userData");
    EXPECT_NE(stored.find("\"userStartTime\":" + std::to_string(start)), std::string::npos) << stored;
    EXPECT_NE(stored.find("\"country\":\"GB\""), std::string::npos) << stored;

    // The identity is made once: a later start keeps it.
    std::string id = model().getUserId();
    model().reset();
    model().loadUserData();
    EXPECT_EQ(model().getUserId(), id);
}

TEST_F(SavedDataTest, StoredSettingsAndNameAreApplied) {
    store().setBoolForKey("isMuteMusic", true);
    store().setStringForKey("USER_DATA_KEY_USE_DISPLAY_NAME", "Maverick");
    model().loadUserData();
    EXPECT_FALSE(model().musicEnabled);
    EXPECT_FALSE(kavro::SoundManager::getInstance()->musicEnabled);
    EXPECT_TRUE(model().soundEnabled);
    EXPECT_TRUE(kavro::SoundManager::getInstance()->effectsEnabled);
    EXPECT_EQ(model().displayName, "Maverick");
}

TEST_F(SavedDataTest, UserRecordReadsTheLaterAliasesAndDefaults) {
    setLanguage("fr-FR");
    storeRecord("userData",
                "{\"askRating3\":true,\"ip\":\"1.1.1.1\",\"query\":\"2.2.2.2\",\"country\":\"US\","
                "\"country_name\":\"CA\",\"userStartTime\":255,\"userRandom\":42,\"extra\":[1]}");
    model().askRating1 = true;  // missing booleans read as false
    model().loadUserData();
    EXPECT_EQ(model().ip, "2.2.2.2");
    EXPECT_EQ(model().country, "CA");  // the saved country wins over the locale
    EXPECT_FALSE(model().askRating1);
    EXPECT_TRUE(model().askRating3);
    EXPECT_EQ(model().getUserId(), "ff_42");
}

TEST_F(SavedDataTest, UserRecordWithoutCountryKeepsTheLocaleOne) {
    setLanguage("pt-BR");
    storeRecord("userData", "{\"userStartTime\":1,\"userRandom\":2}");
    model().loadUserData();
    EXPECT_EQ(model().country, "BR");
    EXPECT_EQ(model().getUserId(), "1_2");
}

TEST_F(SavedDataTest, ParseUserDataRejectsWrongTypesWithoutTouchingTheModel) {
    const char* bad[] = {
        "not json",
        "[]",
        "{\"askRating1\":1}",
        "{\"ip\":5}",
        "{\"country_name\":null}",
        "{\"userStartTime\":-5}",
        "{\"userStartTime\":1.5}",
        "{\"userRandom\":4294967296}",
    };
    for (const char* text : bad) {
        model().ip = "keep";
        model().userStartTime = 9;
        EXPECT_FALSE(model().parseUserData(text)) << text;
        EXPECT_EQ(model().ip, "keep") << text;
        EXPECT_EQ(model().userStartTime, 9u) << text;
    }
    EXPECT_TRUE(model().parseUserData("{}"));
    EXPECT_EQ(model().userStartTime, 0u);
    EXPECT_EQ(model().ip, "keep");
}

// Stored game records the game cannot read: each is kept aside under a backup key, the mode starts from
// zeros, and the next save works.
TEST_F(SavedDataTest, UnreadableGameRecordIsKeptAsideAndTheModeStartsOver) {
    const std::string goodLists =
        "\"bossTimes\":[0,0,0,0,0,0,0,0,0,0,0,0],\"finalScores\":[0,0,0,0,0,0,0,0,0,0,0,0],"
        "\"normalScores\":[0,0,0,0,0,0,0,0,0,0,0,0]";
    std::string fortyZeros = "0";
    for (int i = 1; i < 40; ++i) fortyZeros += ",0";
    struct Case {
        const char* what;
        std::string text;
    };
    const Case cases[] = {
        {"not JSON", "{\"bestScore\":12,"},
        {"not an object", "[1,2,3]"},
        {"missing stars", "{\"bestScore\":12," + goodLists + "}"},
        {"string score", "{\"bestScore\":\"12\"," + goodLists + ",\"stars\":[0,0,0,0,0,0,0,0,0,0,0,0]}"},
        {"float in list", "{\"bestScore\":12," + goodLists + ",\"stars\":[1.5,0,0,0,0,0,0,0,0,0,0,0]}"},
        {"list not array", "{\"bestScore\":12," + goodLists + ",\"stars\":3}"},
        {"too large for int", "{\"bestScore\":4294967296," + goodLists + ",\"stars\":[0,0,0,0,0,0,0,0,0,0,0,0]}"},
        // Values no game of ours writes: shown and sent on as they are if taken.
        {"stars above three", "{\"bestScore\":12," + goodLists + ",\"stars\":[99999,0,0,0,0,0,0,0,0,0,0,0]}"},
        {"negative stars", "{\"bestScore\":12," + goodLists + ",\"stars\":[-1,0,0,0,0,0,0,0,0,0,0,0]}"},
        {"negative best score", "{\"bestScore\":-12," + goodLists + ",\"stars\":[0,0,0,0,0,0,0,0,0,0,0,0]}"},
        {"negative boss time",
         "{\"bestScore\":12,\"bossTimes\":[-5,0,0,0,0,0,0,0,0,0,0,0],\"finalScores\":[0,0,0,0,0,0,0,0,0,0,0,0],"
         "\"normalScores\":[0,0,0,0,0,0,0,0,0,0,0,0],\"stars\":[0,0,0,0,0,0,0,0,0,0,0,0]}"},
        {"negative score",
         "{\"bestScore\":12,\"bossTimes\":[0,0,0,0,0,0,0,0,0,0,0,0],\"finalScores\":[0,0,0,0,0,0,0,0,0,0,0,0],"
         "\"normalScores\":[0,-3,0,0,0,0,0,0,0,0,0,0],\"stars\":[0,0,0,0,0,0,0,0,0,0,0,0]}"},
        {"forty stages", "{\"bestScore\":12," + goodLists + ",\"stars\":[" + fortyZeros + "]}"},
    };
    for (const Case& c : cases) {
        store().close();
        model().reset();
        storeRecord("gameDataHard", c.text);
        std::vector<uint8_t> original = store().getDataForKey("gameDataHard");

        loadMode(2);
        EXPECT_EQ(values(model().stars), zeros()) << c.what;
        EXPECT_EQ(model().bestScore.getVal(), 0) << c.what;
        EXPECT_EQ(model().lastBackupKey(), "gameDataHard.unreadable") << c.what;
        EXPECT_EQ(store().getDataForKey("gameDataHard.unreadable"), original) << c.what;
        EXPECT_FALSE(store().hasKey("gameDataHard")) << c.what;

        model().setFinalScore(10.f);
        model().saveGameData();
        model().reset();
        loadMode(2);
        EXPECT_EQ(model().bestScore.getVal(), 10) << c.what;
    }
}

TEST_F(SavedDataTest, SecondUnreadableRecordDoesNotOverwriteTheFirstBackup) {
    storeRecord("gameDataEasy", "garbage one");
    loadMode(1);
    storeRecord("gameDataEasy", "garbage two");
    loadMode(1);
    EXPECT_EQ(model().lastBackupKey(), "gameDataEasy.unreadable.2");
    std::vector<uint8_t> first = store().getDataForKey("gameDataEasy.unreadable");
    kavro::k_decodeBuff(first.data(), first.size());
    EXPECT_EQ(std::string(first.begin(), first.end()), "garbage one");
    // The same bad bytes again are not copied a third time.
    storeRecord("gameDataEasy", "garbage one");
    loadMode(1);
    EXPECT_EQ(model().lastBackupKey(), "gameDataEasy.unreadable");
}

TEST_F(SavedDataTest, ShortListsFromAnOlderRecordArePadded) {
    storeRecord("gameDataEasy",
                "{\"bestScore\":5,\"bossTimes\":[1],\"finalScores\":[5],\"normalScores\":[4],\"stars\":[2]}");
    loadMode(1);
    EXPECT_EQ(model().lastBackupKey(), "");
    std::vector<int> stars = zeros();
    stars[0] = 2;
    EXPECT_EQ(values(model().stars), stars);
    EXPECT_EQ(model().currentStage, 1);
}

TEST_F(SavedDataTest, UnreadableUserRecordIsKeptAsideAndANewIdentityMade) {
    storeRecord("userData", "{\"userStartTime\":\"yesterday\"}");
    std::vector<uint8_t> original = store().getDataForKey("userData");
    model().loadUserData();
    EXPECT_EQ(store().getDataForKey("userData.unreadable"), original);
    EXPECT_NE(model().userStartTime, 0u);
    EXPECT_NE(storedRecord("userData").find("\"userStartTime\":" + std::to_string(model().userStartTime)),
              std::string::npos);
}

// The real SQLite file, written by another process that then exits.
TEST_F(SavedDataTest, RecordsSurviveAProcessRestart) {
    testing_support::ScratchDir dir;
    fflush(nullptr);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        bool ok = store().open(dir.path(), nullptr);
        GameModel& m = model();
        m.loadUserData();
        m.playMode = 2;
        m.loadGameData();
        m.currentStage = 3;
        m.setNormalScore(2500.f);
        m.setBossTime(61.25f);
        m.setFinalScore(2888.f);
        m.setStars(2);
        m.saveGameData();
        std::string id = m.getUserId();
        store().setStringForKey("child.id", id);
        _exit(ok ? 0 : 3);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

    ASSERT_TRUE(store().open(dir.path(), nullptr));
    ASSERT_TRUE(store().isPersistent());
    model().loadUserData();
    EXPECT_EQ(model().getUserId(), store().getStringForKey("child.id"));
    loadMode(2);
    EXPECT_EQ(values(model().normalScores)[3], 2500);
    EXPECT_EQ(values(model().bossTimes)[3], 6125);
    EXPECT_EQ(values(model().finalScores)[3], 2888);
    EXPECT_EQ(values(model().stars)[3], 2);
    EXPECT_EQ(model().bestScore.getVal(), 2888);
    EXPECT_EQ(model().currentStage, 1);  // one starred stage
    loadMode(1);
    EXPECT_EQ(values(model().finalScores), zeros());
    store().close();
}

}  // namespace
