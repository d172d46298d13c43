// The server's pieces without a network: the score bounds read from stage scripts, the pace of the rate limit,
// the integrity settings, and the game's own messages read by the server's reader.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "ServerHarness.h"
#include "game/model/GameModel.h"
#include "game/model/IntVal.h"
#include "game/model/ScoreProtocol.h"
#include "server/RateLimiter.h"
#include "server/RequestReader.h"
#include "server/ServerOptions.h"
#include "server/StageBounds.h"

namespace {

using namespace server_test;
using kavro::GameModel;
using kavro::server::StageBounds;

// The config is built so that each way of multiplying a spawn appears once with its own objType,
// which lets a wrong factor show up in the sum. MULTI_TASK repeats its child, the arrow grid gives
// row x col, and a team path multiplies its row x col by whatever its child spawns. The character
// with a BULLET_ITEM_0 adds nothing.
TEST(StageBounds, CountsEveryKillAScriptCanSpawnPlusTheBossAndTheBestTimeBonus) {
    const json config = json::parse(R"({"version":"t","map_data":[
        {"tasks":[
            {"name":"CREATE_CHARACTER","time":0,"itemType":"BULLET_ITEM_0","hp":100},
            {"name":"MULTI_TASK","time":1,"loopCount":5,"childTask":{"name":"CREATE_OBJ_STRAIGHT","time":0,"objType":"MOB_1"}},
            {"name":"CREATE_ARROWS_STRAIGHT","time":2,"objType":"MOB_2","row":2,"col":3},
            {"name":"CREATE_TEAM_PATH","time":3,"row":2,"col":2,"childTask":
                {"name":"MULTI_TASK","time":0,"loopCount":3,"childTask":{"name":"CREATE_OBJ_SIDE_DOWN","time":0,"objType":"MOB_3"}}},
            {"name":"CREATE_OBJ_STRAIGHT","time":4,"objType":"MOB_4","mode":"hard"},
            {"name":"CREATE_OBJ_STRAIGHT","time":4,"objType":"ITEM_OBJECT","mode":"easy"},
            {"name":"CREATE_BOSS_STAGE","time":5}],
         "bossTasks":[{"name":"CREATE_OBJ_STRAIGHT","time":0,"objType":"MOB_5"},{"name":"CREATE_BOSS_STAGE","time":1}]},
        {"tasks":[{"name":"CREATE_OBJ_STRAIGHT","time":0,"objType":"JET"}],"bossTasks":[]}]})");
    StageBounds b;
    std::string error;
    ASSERT_TRUE(b.loadJson(config, error)) << error;
    // 5 x 5 + 6 x 10 + 4 x 3 x 20 + the boss replay's MOB_5 (90) + stage 1's jet (200) + the largest bonus.
    const int64_t both = 25 + 60 + 240 + 90 + 200 + 1000;
    // The sum is 25 + 60 + 240 + 90 + 200 + 1000 = 1615. Mode 0 includes the easy ITEM_OBJECT,
    // which leaves the bound unchanged, and leaves out the hard MOB_4.
    EXPECT_EQ(b.stageMax(0, 0), both) << "a pickup scores nothing";
    // Mode 1 is hard: MOB_4 is worth 70, so the bound becomes 1685.
    EXPECT_EQ(b.stageMax(0, 1), both + 70) << "hard adds its own tasks";
    EXPECT_EQ(b.stageMax(1, 0), 200) << "no boss stage: no boss and no time bonus";
    // The total adds up one mode over the stages: 1685 + 200 = 1885.
    EXPECT_EQ(b.totalMax(1), both + 70 + 200);
    // Only indices 0 and 1 exist here; an index past the last stage gives 0.
    EXPECT_EQ(b.stageMax(2, 0), 0);

    json unknown = config;
    // The change goes into a copy of the config. Index 1 is reported as stage 2 because messages
    // count stages from one.
    unknown["map_data"][1]["tasks"][0]["objType"] = "MOB_9";
    EXPECT_FALSE(b.loadJson(unknown, error));
    EXPECT_NE(error.find("stage 2: unknown objType \"MOB_9\""), std::string::npos) << error;
}

TEST(StageBounds, ThePackagedStagesAdmitTheirThreeStarScores) {
    // The three-star score of each stage is reachable by design, so a bound under it would refuse honest wins.
    const int threeStars[] = {2000, 2194, 2335, 2553, 2990, 2356, 6281, 5918, 6933, 8301, 11655, 26895};
    const StageBounds& b = packagedBounds();
    // Fatal on a mismatch, because the loop below indexes both the bounds and the twelve
    // thresholds with the same number.
    ASSERT_EQ(b.stageCount(), 12);
    for (int s = 0; s < 12; ++s)
        for (int mode = 0; mode < 2; ++mode) EXPECT_GT(b.stageMax(s, mode), threeStars[s]) << s << " " << mode;
}

TEST(RateLimiter, AllowsTheBurstThenTheRatePerAddress) {
    // Two tokens a second, with room for three.
    kavro::server::RateLimiter limiter(2.0, 3.0);
    // Every call is given its time, so the test never sleeps and its result does not depend on the
    // machine's speed.
    const auto t0 = kavro::server::RateLimiter::Clock::now();
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(limiter.allow("a", t0));
    EXPECT_FALSE(limiter.allow("a", t0));
    EXPECT_TRUE(limiter.allow("b", t0)) << "another address has its own bucket";
    // At 2 per second, 490 ms refill 0.98 of a token, still short of one.
    EXPECT_FALSE(limiter.allow("a", t0 + std::chrono::milliseconds(490)));
    // 510 ms make 1.02 tokens, so one passes and 0.02 remain; ten milliseconds later there are
    // 0.04, too few. That this call passes also shows that the refused ones before it cost
    // nothing.
    EXPECT_TRUE(limiter.allow("a", t0 + std::chrono::milliseconds(510))) << "one more every half second";
    EXPECT_FALSE(limiter.allow("a", t0 + std::chrono::milliseconds(520)));
    // A long pause refills only up to the burst.
    const auto later = t0 + std::chrono::seconds(60);
    // Sixty seconds would earn 120 tokens, but only three calls pass.
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(limiter.allow("a", later));
    EXPECT_FALSE(limiter.allow("a", later));
    // A rate of zero turns the limit off, even with a burst of one: a hundred calls at the same
    // instant all pass.
    kavro::server::RateLimiter off(0.0, 1.0);
    for (int i = 0; i < 100; ++i) EXPECT_TRUE(off.allow("a", t0));
}

TEST(ServerOptions, IntegrityValuesComeFromTheGameTheEnvironmentOrTheSecretsFile) {
    uint32_t key = 0, multiplier = 0;
    std::string error;
    // Values inherited from the shell running the tests would hide the defaults checked next.
    unsetenv("BRONTEL_SCORE_KEY");
    unsetenv("BRONTEL_SCORE_MULTIPLIER");
    ASSERT_TRUE(kavro::server::loadSecrets("", key, multiplier, error)) << error;
    EXPECT_EQ(key, GameModel::DEFAULT_SCORE_KEY) << "the server's default is the game's own";
    EXPECT_EQ(multiplier, GameModel::DEFAULT_SCORE_STAGE_MULTIPLIER);

    // The key comes from the environment, in hexadecimal, and the multiplier from the file, so the
    // load has to combine both sources: 0x10 reads as 16.
    setenv("BRONTEL_SCORE_KEY", "0x10", 1);
    const std::string file = scratchDir("brontel-secrets") + "/secrets";
    // The temporary stream closes at the end of this statement, so the text is on disk before
    // loadSecrets opens the file.
    std::ofstream(file) << "# shared with the game build\nmultiplier = 77\n";
    ASSERT_TRUE(kavro::server::loadSecrets(file, key, multiplier, error)) << error;
    EXPECT_EQ(key, 16u);
    EXPECT_EQ(multiplier, 77u);

    // Opening the file again truncates it, so this is its only line. The number exceeds the 32-bit
    // maximum of 4294967295, and the load fails although the environment still holds a usable key.
    std::ofstream(file) << "key = 123456789012\n";
    EXPECT_FALSE(kavro::server::loadSecrets(file, key, multiplier, error));
    EXPECT_EQ(error.find("123456789012"), std::string::npos) << "a secret is never quoted back: " << error;
    // The environment belongs to the whole process and would otherwise carry over into later
    // tests.
    unsetenv("BRONTEL_SCORE_KEY");

    kavro::server::ServerOptions opt;
    EXPECT_TRUE(
        kavro::server::parseServerOptions({"--port", "0", "--data-dir", "d", "--db", "postgresql://x/y"}, opt, error));
    EXPECT_EQ(opt.port, 0);
    // One above the highest 16-bit port, 65535, while 0 is accepted above.
    EXPECT_FALSE(kavro::server::parseServerOptions({"--port", "65536"}, opt, error));
    EXPECT_FALSE(kavro::server::parseServerOptions({"--bogus"}, opt, error));
    // An option that takes a value is refused when the arguments end before it.
    EXPECT_FALSE(kavro::server::parseServerOptions({"--db"}, opt, error));
    std::string usage = kavro::server::serverUsage();
    // An option added to the parser belongs in this list too, or its absence from the usage text
    // goes unnoticed.
    for (const char* option : {"--port", "--host", "--data-dir", "--db", "--config", "--threads", "--rate", "--burst",
                               "--trust-forwarded-for", "--address-file", "--secrets", "--quiet", "--help"})
        EXPECT_NE(usage.find(option), std::string::npos) << option;
}

// Fills the shared GameModel with a game in progress and resets it afterwards, so no test sees
// another's values. The reader holds the default key and multiplier, and a message is accepted
// only while the model signs with the same ones.
class GameMessages : public ::testing::Test {
protected:
    void SetUp() override {
        GameModel::getInstance()->reset();
        GameModel& m = *GameModel::getInstance();
        // The model counts modes from one and the reader from zero, so this arrives as mode 1.
        m.playMode = 2;
        m.currentStage = 4;
        // Wider than 32 bits, and the random number below is above the signed 32-bit maximum, so a
        // narrowing on either side would change them.
        m.userStartTime = 0x18D3A2B4C5Dull;
        m.userRandom = 3000000001u;
        // Quotes, an ampersand and non-ASCII letters have to survive both the message format and
        // the request encoding.
        m.displayName = "Ace \"&\" Çö";
        m.country = "FR";
        // Equals the sum of the final scores below: 2400 + 2500 + 2000 + 2100 = 9000. Change them
        // together.
        m.bestScore = 9000;
        // One entry per stage, with values only in the first four to agree with currentStage.
        m.stars = kavro::IntVal::fromVector({3, 3, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0});
        m.finalScores = kavro::IntVal::fromVector({2400, 2500, 2000, 2100, 0, 0, 0, 0, 0, 0, 0, 0});
        m.bossTimes = kavro::IntVal::fromVector({4000, 5000, 6000, 7000, 0, 0, 0, 0, 0, 0, 0, 0});
    }
    void TearDown() override { GameModel::getInstance()->reset(); }

    kavro::server::RequestReader reader{packagedBounds(), kavro::ScoreProtocol::DEFAULT_KEY,
                                        kavro::ScoreProtocol::DEFAULT_STAGE_MULTIPLIER};
};

TEST_F(GameMessages, TheGamesOwnReportAndBoardRequestAreRead) {
    GameModel& m = *GameModel::getInstance();
    kavro::server::Report r;
    kavro::server::Rejection why;
    // Fatal, since the fields of r mean nothing after a refusal.
    ASSERT_TRUE(reader.readReport(GameModel::scoreRequestBody(m.scoreMessage()), r, why)) << why.reason;
    EXPECT_EQ(r.userId, m.getUserId());
    EXPECT_EQ(r.stage, 4);
    EXPECT_EQ(r.mode, 1);
    EXPECT_EQ(r.score, 9000);
    EXPECT_EQ(r.displayName, "Ace \"&\" Çö");
    // The list arrives as comma-separated text with all twelve entries, trailing zeros included.
    EXPECT_EQ(r.finalScores, "2400,2500,2000,2100,0,0,0,0,0,0,0,0");
    EXPECT_EQ(r.bossTimes, "4000,5000,6000,7000,0,0,0,0,0,0,0,0");

    kavro::server::BoardQuery q;
    ASSERT_TRUE(reader.readBoardQuery(GameModel::scoreRequestBody(m.highScoreMessage()), q, why)) << why.reason;
    EXPECT_EQ(q.userId, m.getUserId());
    EXPECT_EQ(q.stage, 4);
    EXPECT_EQ(q.mode, 1);

    // Played with other integrity values than the server's: refused.
    m.scoreServerKey ^= 1;
    // One flipped key bit is enough, with the rest of the model as it was when the report was
    // accepted.
    EXPECT_FALSE(reader.readReport(GameModel::scoreRequestBody(m.scoreMessage()), r, why));
    EXPECT_EQ(why.status, 403);
}

}  // namespace
