#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/platform/HttpClient.h"
#include "game/model/ByteScramble.h"
#include "game/model/GameModel.h"
#include "game/model/IntVal.h"
#include "tests/unit/game/model/ModelFixture.h"

namespace {

using kavro::GameModel;
using kavro::IntVal;
using kavro::ScoreItemData;
using json = nlohmann::json;

// What the server does with a body: drop "data=", turn "_amp;" back into "&", unscramble.
std::string serverReads(const std::string& body) {
    EXPECT_EQ(body.rfind("data=", 0), 0u) << body;
    std::string text = body.substr(5);
    for (size_t at = text.find("_amp;"); at != std::string::npos; at = text.find("_amp;", at + 1))
        text.replace(at, 5, "&");
    kavro::k_decodeBuff7(&text[0], text.size());
    return text;
}

class ScoreServerTest : public testing_support::ModelFixture {
protected:
    void SetUp() override {
        ModelFixture::SetUp();
        engine::HttpClient::getInstance()->shutdown();
    }
    void TearDown() override {
        engine::HttpClient::getInstance()->shutdown();
        ModelFixture::TearDown();
    }

    static void fill(GameModel& m, int mode, std::vector<int> stars, std::vector<int> times, std::vector<int> finals) {
        m.playMode = mode;
        m.stars = IntVal::fromVector(stars);
        m.bossTimes = IntVal::fromVector(times);
        m.finalScores = IntVal::fromVector(finals);
    }
};

struct MessageCase {
    const char* name;
    uint32_t r;
    uint64_t t;
    int lvl;
    int mode;
    bool wide;
    const char* displayName;
    const char* country;
    const char* ip;
    const char* platformId;
    int best;
    std::vector<int> stars, times, finals;
    const char* reportWithoutH;  // everything before ,"h":
    const char* leaderboardWithoutH;
    // The integrity word the server computes for r, t and lvl with the shared key and multiplier, worked out
    // by hand: r ^ low(t) ^ high(t) ^ lvl * 2654435761 ^ 0x6B3A91D5, all in 32 bits.
    uint32_t h;
};

TEST_F(ScoreServerTest, MessagesAreBuiltExactly) {
    const std::vector<int> zeros(12, 0);
    const MessageCase cases[] = {
        {"first easy run, t 255 is ff", 42, 255, 0, 1, false, "", "", "", "", 0, zeros, zeros, zeros,
         R"({"r":42,"t":"ff","lvl":0,"playMode":0,"ip":"","stars":"0,0,0,0,0,0,0,0,0,0,0,0","displayName":"",)"
         R"("country":"","score":0,"info":"0,0,0,0,0,0,0,0,0,0,0,0","scores":"0,0,0,0,0,0,0,0,0,0,0,0",)"
         R"("platform":"android","platformID":"","res":0)",
         R"({"r":42,"t":"ff","lvl":0,"playMode":0,"platform":"android")", 1799000320u},
        {"hard mode, a played stage, a wide screen",
         4000000000u,
         0x18D3A2B4C5Dull,
         3,
         2,
         true,
         "Ace",
         "US",
         "10.0.0.7",
         "G:17",
         123456,
         {3, 2, 1, 0},
         {6123, 0, 99, 0},
         {100000, 20000, 3456, 0},
         R"({"r":4000000000,"t":"18d3a2b4c5d","lvl":3,"playMode":1,"ip":"10.0.0.7","stars":"3,2,1,0",)"
         R"("displayName":"Ace","country":"US","score":123456,"info":"6123,0,99,0","scores":"100000,20000,3456,0",)"
         R"("platform":"android","platformID":"G:17","res":1)",
         R"({"r":4000000000,"t":"18d3a2b4c5d","lvl":3,"playMode":1,"platform":"android")",
         1708955926u},
        {"mode not loaded: empty lists give empty strings",
         7,
         0,
         11,
         0,
         false,
         "x",
         "",
         "",
         "",
         0,
         {},
         {},
         {},
         R"({"r":7,"t":"0","lvl":11,"playMode":1,"ip":"","stars":"","displayName":"x","country":"","score":0,)"
         R"("info":"","scores":"","platform":"android","platformID":"","res":0)",
         R"({"r":7,"t":"0","lvl":11,"playMode":1,"platform":"android")",
         2807606089u},
    };
    for (const MessageCase& c : cases) {
        SCOPED_TRACE(c.name);
        model().reset();
        GameModel& m = model();
        m.userRandom = c.r;
        m.userStartTime = c.t;
        m.currentStage = c.lvl;
        m.wideScreen = c.wide;
        m.displayName = c.displayName;
        m.country = c.country;
        m.ip = c.ip;
        m.platformId = c.platformId;
        m.bestScore = c.best;
        fill(m, c.mode, c.stars, c.times, c.finals);
        const std::string h = std::to_string(c.h);
        EXPECT_EQ(m.scoreMessage(), std::string(c.reportWithoutH) + ",\"h\":" + h + "}");
        EXPECT_EQ(m.highScoreMessage(), std::string(c.leaderboardWithoutH) + ",\"h\":" + h + "}");
    }
}

TEST_F(ScoreServerTest, IntegrityWordFollowsTheSharedSettings) {
    GameModel& m = model();
    m.userRandom = 0x12345678u;
    m.userStartTime = 0xAABBCCDD11223344ull;
    m.currentStage = 5;
    const uint32_t base = m.scoreIntegrityWord();
    EXPECT_EQ(base, 3582089281u);  // 0x12345678 ^ 0x11223344 ^ 0xAABBCCDD ^ 5 * 2654435761 ^ 0x6B3A91D5
    // The server recomputes it from r, t and lvl: each of them, and each shared value, changes it.
    m.currentStage = 6;
    EXPECT_NE(m.scoreIntegrityWord(), base);
    m.currentStage = 5;
    m.scoreServerKey ^= 1u;
    EXPECT_EQ(m.scoreIntegrityWord(), base ^ 1u);
    m.scoreServerKey = GameModel::DEFAULT_SCORE_KEY;
    m.scoreStageMultiplier = 1;
    EXPECT_EQ(m.scoreIntegrityWord(), base ^ (5u * GameModel::DEFAULT_SCORE_STAGE_MULTIPLIER) ^ 5u);
}

TEST_F(ScoreServerTest, NamesCannotChangeTheMessageStructure) {
    const std::string names[] = {
        "say \"hi\"",
        "back\\slash",
        "line\nbreak\ttab",
        "\x01\x1f",
        "Zo\xc3\xab \xe2\x9c\x88 \xf0\x9f\x9a\x80",
        "\",\"score\":999999999,\"x\":\"",
        "bad \xff utf-8",
    };
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        model().displayName = name;
        model().country = name;
        const std::string text = model().scoreMessage();
        EXPECT_TRUE(std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c < 0x7f; }))
            << "plain printable ASCII: " << text;
        json doc = json::parse(text, nullptr, false);
        ASSERT_FALSE(doc.is_discarded()) << text;
        EXPECT_EQ(doc.size(), 15u);
        EXPECT_EQ(doc["score"], 0);
        if (name.find('\xff') == std::string::npos)
            EXPECT_EQ(doc["displayName"], name);
        else
            EXPECT_EQ(doc["displayName"], "bad \xef\xbf\xbd utf-8");  // a byte that is not UTF-8 arrives as U+FFFD
    }
}

TEST_F(ScoreServerTest, RequestBodyRoundTripsAndNeverHoldsAmpersandOrNul) {
    // A character that scrambles to "&", so the escaping has something to do.
    char toAmp = 0;
    for (int c = 0x20; c < 0x7f && !toAmp; ++c) {
        uint8_t b = static_cast<uint8_t>(c);
        kavro::k_encode7(b);
        if (b == '&' && c != '"' && c != '\\') toAmp = static_cast<char>(c);
    }
    std::vector<std::string> messages;
    if (toAmp) messages.push_back(std::string("{\"displayName\":\"") + toAmp + toAmp + "x" + toAmp + "\"}");
    model().displayName = "pilot & co";
    messages.push_back(model().scoreMessage());
    messages.push_back(model().highScoreMessage());
    std::string all;
    for (int c = 0; c < 128; ++c) all.push_back(static_cast<char>(c ? c : ' '));
    messages.push_back(all);

    bool sawEscape = false;
    for (const std::string& message : messages) {
        SCOPED_TRACE(message);
        const std::string body = GameModel::scoreRequestBody(message);
        const std::string payload = body.substr(5);
        EXPECT_EQ(payload.find('&'), std::string::npos);
        EXPECT_EQ(payload.find('\0'), std::string::npos);
        sawEscape = sawEscape || payload.find("_amp;") != std::string::npos;
        EXPECT_EQ(serverReads(body), message);
    }
    EXPECT_TRUE(sawEscape) << "no test message scrambled to an ampersand";
}

TEST_F(ScoreServerTest, MessageThatDoesNotFitTheBufferIsNotSent) {
    EXPECT_EQ(GameModel::scoreRequestBody(std::string(GameModel::BUFFER_SIZE, 'a')), "");
    EXPECT_NE(GameModel::scoreRequestBody(std::string(GameModel::BUFFER_SIZE - 1, 'a')), "");

    model().displayName = std::string(GameModel::BUFFER_SIZE, 'n');
    bool called = false;
    model().saveScore([&called](const std::string&) { called = true; });
    EXPECT_EQ(engine::HttpClient::getInstance()->pendingRequests(), 0u);
    EXPECT_FALSE(called);
}

TEST_F(ScoreServerTest, UnusableAddressSendsNothing) {
    for (const char* address : {"", "ftp://scores.example", "scores.example", "http://"}) {
        SCOPED_TRACE(address);
        model().scoreServerAddress = address;
        bool called = false;
        model().saveScore([&called](const std::string&) { called = true; });
        model().loadAndroidHighScore([&called](const std::string&) { called = true; });
        EXPECT_EQ(engine::HttpClient::getInstance()->pendingRequests(), 0u);
        EXPECT_FALSE(called);
    }
}

TEST_F(ScoreServerTest, WithReportsOffNothingIsSentNorKept) {
    model().scoreServerAddress = "http://127.0.0.1:9";
    model().scoreReportsEnabled = false;
    bool called = false;
    model().saveScore([&called](const std::string&) { called = true; });
    model().sendPendingScoreReports();
    EXPECT_EQ(engine::HttpClient::getInstance()->pendingRequests(), 0u);
    EXPECT_TRUE(model().pendingScoreReports().empty());
    EXPECT_FALSE(called);
    model().scoreReportsEnabled = true;
}

TEST_F(ScoreServerTest, ServerNameLeavesOutCredentialsAndPath) {
    const std::pair<const char*, const char*> cases[] = {
        {"http://127.0.0.1:8080", "http://127.0.0.1:8080"},
        {"https://user:secret@scores.example:8443/api/", "https://scores.example:8443"},
        {"http://scores.example?x=1", "http://scores.example"},
        {"scores.example/path", "scores.example"},
    };
    for (const auto& c : cases) {
        model().scoreServerAddress = c.first;
        EXPECT_EQ(model().scoreServerName(), c.second) << c.first;
    }
}

// ---- the leaderboard reply ----

class HighScoreReplyTest : public ScoreServerTest {
protected:
    void SetUp() override {
        ScoreServerTest::SetUp();
        model().userStartTime = 255;
        model().userRandom = 42;  // identity "ff_42"
        model().scoreServerAddress = "http://scores.test:9000";
    }

    bool parse(const std::string& text) {
        rows.clear();
        rank = -1;
        error.clear();
        return model().parseHighScoreReply(text, rows, rank, &error);
    }

    std::vector<ScoreItemData> rows;
    int rank = -1;
    std::string error;
};

TEST_F(HighScoreReplyTest, GoodReplyBecomesRows) {
    ASSERT_TRUE(parse(R"({"highcores":[
        {"rank":0,"name":"Ace","score":900000,"user_id":"ff_42"},
        {"rank":1,"name":"","score":800000,"user_id":"a_1"},
        {"rank":2,"name":"Zo\u00eb","score":-5,"user_id":"ff_42"},
        {"rank":3,"score":10}],"extra":true})"))
        << error;
    ASSERT_EQ(rows.size(), 4u);
    const std::pair<const char*, int> want[] = {
        {"Ace", 900000}, {"no name", 800000}, {"Zo\xc3\xab", -5}, {"no name", 10}};
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].rank, static_cast<int>(i) + 1);
        EXPECT_EQ(rows[i].name, want[i].first);
        EXPECT_EQ(rows[i].score, want[i].second);
        EXPECT_EQ(rows[i].avatarKey, "");
        EXPECT_EQ(rows[i].extra, "");
    }
    EXPECT_EQ(rank, 3) << "the last row carrying the player's identity wins";

    ASSERT_TRUE(parse(R"({"highcores":[{"rank":0,"name":"A","score":1,"user_id":"ff_420"}]})"));
    EXPECT_EQ(rank, 0) << "no row is the player's";
    ASSERT_TRUE(parse(R"({"highcores":[]})"));
    EXPECT_TRUE(rows.empty());
    EXPECT_EQ(rank, 0);
}

TEST_F(HighScoreReplyTest, MalformedRepliesAreRejectedNamingTheServer) {
    const std::pair<const char*, const char*> cases[] = {
        {"", "not valid JSON"},
        {"<html>502 Bad Gateway</html>", "not valid JSON"},
        {R"({"highcores":[)", "not valid JSON"},
        {"[1,2,3]", "not a JSON object"},
        {R"({"highscores":[]})", "no \"highcores\""},
        {R"({"highcores":{"rank":0}})", "\"highcores\" is not an array"},
        {R"({"highcores":[7]})", "row 0 is not an object"},
        {R"({"highcores":[{"rank":"1","name":"a","score":1}]})", "row 0: \"rank\" is not an integer"},
        {R"({"highcores":[{"rank":1.5,"name":"a","score":1}]})", "row 0: \"rank\" is not an integer"},
        {R"({"highcores":[{"rank":-1,"name":"a","score":1}]})", "row 0: \"rank\" is out of range"},
        {R"({"highcores":[{"rank":2147483647,"name":"a","score":1}]})", "row 0: \"rank\" is out of range"},
        {R"({"highcores":[{"rank":0,"name":"a"}]})", "row 0: \"score\" is not an integer"},
        {R"({"highcores":[{"rank":0,"score":1},{"rank":1,"score":4294967296}]})", "row 1: \"score\" is not an integer"},
        {R"({"highcores":[{"rank":0,"name":5,"score":1}]})", "row 0: \"name\" is not a string"},
        {R"({"highcores":[{"rank":0,"name":"a","score":1,"user_id":42}]})", "row 0: \"user_id\" is not a string"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        rows = {ScoreItemData{}};
        rank = 9;
        EXPECT_FALSE(model().parseHighScoreReply(c.first, rows, rank, &error));
        EXPECT_EQ(error,
                  std::string("score server http://scores.test:9000: leaderboard reply rejected (") + c.second + ")");
        EXPECT_EQ(rows.size(), 1u) << "a rejected reply leaves the rows alone";
        EXPECT_EQ(rank, 9);
    }
}

TEST_F(HighScoreReplyTest, HugeReplyJustUnderTheBufferParses) {
    std::string text = R"({"highcores":[)";
    int count = 0;
    while (text.size() < GameModel::BUFFER_SIZE - 200) {
        if (count) text += ',';
        text += R"({"rank":)" + std::to_string(count) + R"(,"name":"pilot number )" + std::to_string(count) +
                R"(","score":)" + std::to_string(1000000 - count) + R"(,"user_id":"u_)" + std::to_string(count) + "\"}";
        ++count;
    }
    text += "]}";
    ASSERT_LT(text.size(), GameModel::BUFFER_SIZE);
    ASSERT_TRUE(parse(text)) << error;
    ASSERT_EQ(rows.size(), static_cast<size_t>(count));
    EXPECT_EQ(rows.back().rank, count);
    EXPECT_EQ(rows.back().score, 1000000 - count + 1);

    // Deeply nested junk is refused by the parser, not by the stack.
    std::string deep(100000, '[');
    EXPECT_FALSE(parse(R"({"highcores":)" + deep));
}

// Records what the model forwards, in order.
class RecordingView : public kavro::HighScoreView {
public:
    void showHighScore(int timeType, const std::vector<ScoreItemData>& rows) override {
        calls.push_back("rows " + std::to_string(timeType) + " x" + std::to_string(rows.size()));
    }
    void showUserRank(int rank, int score) override {
        calls.push_back("rank " + std::to_string(rank) + " " + std::to_string(score));
    }
    void showNoReply() override { calls.push_back("no reply"); }
    std::vector<std::string> calls;
};

TEST_F(HighScoreReplyTest, ReplyHandlerFeedsTheRegisteredScreen) {
    RecordingView view;
    model().playMode = 1;  // the best of the loaded mode goes with the rows
    model().bestScore = 1234567;
    model().onHighScoreReply(R"({"highcores":[{"rank":0,"name":"a","score":5,"user_id":"ff_42"}]})");
    EXPECT_TRUE(view.calls.empty()) << "nothing registered yet";

    model().setHighScoreView(&view);
    testing::internal::CaptureStderr();
    model().onHighScoreReply("");
    model().onHighScoreReply("not json");
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(view.calls, (std::vector<std::string>{"no reply", "no reply"}))
        << "empty and malformed replies bring no rows, only the word that none came";
    view.calls.clear();

    model().onHighScoreReply(
        R"({"highcores":[{"rank":0,"name":"a","score":5,"user_id":"x"},{"rank":1,"name":"b","score":4,"user_id":"ff_42"}]})");
    EXPECT_EQ(view.calls, (std::vector<std::string>{"rows 1 x2", "rank 2 1234567"}));
    model().setHighScoreView(nullptr);
}

}  // namespace
