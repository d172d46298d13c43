// The score-server exchange for real: a cpp-httplib server on loopback plays the server's side (reads the
// form field, unscrambles it, checks the integrity word, answers), the game's HTTP client and model send and
// read. Also the leaderboard as a player sees it: 30 rows from the loopback server drawn by the desktop
// backend on the offscreen GL driver, scrolled to the middle (kept as screenshots/leaderboard.png).
#include <gtest/gtest.h>

#include "engine/core/Director.h"
#include "engine/platform/HttpClient.h"
#include "game/model/GameModel.h"

#ifdef BRONTEL_HAVE_CPP_HTTPLIB

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/backends/desktop/DesktopBackend.h"
#include "engine/platform/KeyValueStore.h"
#include "engine/render/Image.h"
#include "engine/render/Renderer.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/ui/Helper.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Text.h"
#include "game/app/GameUtils.h"
#include "game/model/ByteScramble.h"
#include "game/model/IntVal.h"
#include "game/model/KStringUtils.h"
#include "game/ui/KVerListView.h"
#include "game/ui/PopupManager.h"
#include "game/ui/RankScene.h"
#include "game/ui/ScoreView.h"
#include "support/ServerExchange.h"

namespace {

using json = nlohmann::json;
using kavro::GameModel;
using kavro::RankScene;
using testing_support::pumpUntil;
using testing_support::resetForServerExchange;

// A port nothing listens on: bound once by us, then released.
int freePort() {
    // The port is left at 0, so bind lets the kernel choose an unused one and getsockname reads
    // back which it was. Once the socket is closed, a connection to that port is refused at once
    // instead of running into a timeout, which is what the tests of a dead server need.
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    close(fd);
    return ntohs(addr.sin_port);
}

// What the server does with a request body.
std::string unscramble(const std::string& body) {
    // rfind from position 0 tests the prefix only. The marker returned here is not JSON, so the
    // handler records such a request with integrity false instead of failing on it.
    if (body.rfind("data=", 0) != 0) return "<no data field>";
    std::string text = body.substr(5);
    // The escape stands for one byte of the scrambled text, so it is undone before decoding;
    // decoding first would alter the escape characters themselves. Each search resumes just past
    // the restored byte: "a_amp;_amp;b" becomes "a&_amp;b" and then "a&&b".
    for (size_t at = text.find("_amp;"); at != std::string::npos; at = text.find("_amp;", at + 1))
        text.replace(at, 5, "&");
    // Decodes in place over the current length, so it has to come after the escapes have shortened
    // the text.
    kavro::k_decodeBuff7(&text[0], text.size());
    return text;
}

// The server's own check of the integrity word, from "r", "t" and "lvl" and the two shared values.
bool integrityHolds(const json& m) {
    // The time travels as hexadecimal text and both of its halves go into the word. For
    // "18d3a2b4c5d" the low 32 bits are 0x3a2b4c5d and the high ones 0x18d.
    const uint64_t t = std::stoull(m.at("t").get<std::string>(), nullptr, 16);
    const uint32_t word = m.at("r").get<uint32_t>() ^ static_cast<uint32_t>(t) ^ static_cast<uint32_t>(t >> 32) ^
                          (m.at("lvl").get<uint32_t>() * GameModel::DEFAULT_SCORE_STAGE_MULTIPLIER) ^
                          GameModel::DEFAULT_SCORE_KEY;
    return m.at("h").get<uint32_t>() == word;
}

// Ranks count from zero and scores fall by a fixed step: row 0 has 2000000, row 29 has 2000000 -
// 45678 * 29 = 675338. Of thirty rows, 3, 10, 17 and 24 have an empty name, to bring out the
// list's placeholder. A playerRow of -1 matches no row, so the board then holds no entry of the
// player's own.
std::string leaderboard(int rows, const std::string& playerId, int playerRow) {
    json list = json::array();
    for (int i = 0; i < rows; ++i) {
        list.push_back({{"rank", i},
                        {"name", i % 7 == 3 ? "" : "Pilot " + std::to_string(i + 1)},
                        {"score", 2000000 - 45678 * i},
                        {"user_id", i == playerRow ? playerId : "u_" + std::to_string(i)}});
    }
    return json{{"highcores", list}}.dump();
}

// One request as the handler took it in. The values are copies, so they stay valid after httplib
// has finished with the request.
struct Seen {
    std::string path, method, contentType, message;
    bool integrity = false;
};

// The loopback server: what it answers is set per test; what it was sent is kept.
class ScoreServerHost {
public:
    // Binds, starts listening on a thread of its own and returns only when the server is running,
    // so address() can be used as soon as the object exists.
    ScoreServerHost() {
        // In seconds: bounds how long a worker can sit on an idle connection that was kept alive,
        // and with it the wait when the server is stopped.
        server.set_keep_alive_timeout(1);
        // Runs on httplib's worker threads, possibly several at once. It records the request
        // first, then waits as the test asks, and only then picks the reply.
        auto handle = [this](const httplib::Request& req, httplib::Response& res) {
            Seen s;
            s.path = req.path;
            s.method = req.method;
            s.contentType = req.get_header_value("Content-Type");
            s.message = unscramble(req.body);
            // With exceptions turned off, text that is not JSON gives a discarded value; the next
            // line tests for that before it looks for a field.
            json m = json::parse(s.message, nullptr, false);
            s.integrity = !m.is_discarded() && m.contains("h") && integrityHolds(m);
            {
                // Recorded before the wait, so a test can see that a held request has arrived. The
                // lock ends with this block: kept through the wait, it would block requests(),
                // setReplies() and the other handlers.
                std::lock_guard<std::mutex> lock(mutex);
                seen.push_back(s);
            }
            // The flags are read again every 10 ms, so a test can release a held answer at any
            // moment. A delayMs of 3000 means at least 300 rounds, and stopping ends the wait
            // early whatever else is set.
            const bool board = req.path == "/high_score.php";
            for (int waited = 0; (waited < delayMs || holding || (board && holdingBoards)) && !stopping; waited += 10)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            // The reply and its status are read after the wait, so a held request gets what is set
            // at the time of its release. The lock covers the two reply strings, which the test
            // thread may be replacing.
            std::lock_guard<std::mutex> lock(mutex);
            res.set_content(req.path == "/score.php" ? scoreReply : highScoreReply, "application/json");
            res.status = board ? highScoreStatus.load() : scoreStatus.load();
        };
        server.Post("/score.php", handle);
        server.Post("/high_score.php", handle);
        // Binding is done on the constructing thread, so the port is known before the listening
        // thread starts.
        port = server.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { server.listen_after_bind(); });
        while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~ScoreServerHost() {
        // Set before the server is stopped: a handler still waiting on a hold would otherwise
        // never return, and the join below would hang.
        stopping = true;
        server.stop();
        if (thread.joinable()) thread.join();
    }
    std::string address() const { return "http://127.0.0.1:" + std::to_string(port); }
    // Hands out a copy taken under the lock, since workers may append while the test looks through
    // it.
    std::vector<Seen> requests() {
        std::lock_guard<std::mutex> lock(mutex);
        return seen;
    }
    // Takes effect for each answer not yet composed, including those of requests already waiting.
    void setReplies(std::string score, std::string highScore) {
        std::lock_guard<std::mutex> lock(mutex);
        scoreReply = std::move(score);
        highScoreReply = std::move(highScore);
    }

    // Milliseconds each answer waits at least. The switches here are atomic because the test
    // thread sets them while workers poll them.
    std::atomic<int> delayMs{0};
    // The HTTP status of report replies.
    std::atomic<int> scoreStatus{200};
    // The same for leaderboard replies, so that one path can fail while the other works.
    std::atomic<int> highScoreStatus{200};
    // While set, every answer waits.
    std::atomic<bool> holding{false};
    // While set, leaderboard answers wait.
    std::atomic<bool> holdingBoards{false};

private:
    // The handlers use the members declared below, which are destroyed before the server is;
    // joining the thread in the destructor body is what keeps that order harmless.
    httplib::Server server;
    std::thread thread;
    int port = 0;
    std::atomic<bool> stopping{false};
    std::mutex mutex;
    std::vector<Seen> seen;
    std::string scoreReply = "ok";
    // A well-formed board without rows, so a scene opened before setReplies() gets a valid answer
    // and closes its loading popup.
    std::string highScoreReply = "{\"highcores\":[]}";
};

// Can be called again for each scene, as a sheet that is already loaded is skipped.
// LeaderboardScreenshot removes the sheets in its TearDown, and the next call then loads them
// anew.
void registerSheets() {
    engine::SpriteFrameCache& cache = engine::SpriteFrameCache::getInstance();
    for (const char* sheet : {"common.plist", "ui.plist"})
        if (!cache.isPlistLoaded(sheet)) cache.addSpriteFramesWithFile(sheet);
}

// Gives each test its own loopback server and a model with known values that points at it. Tests
// change the replies or the model, start a request and then pump until its callback has run.
class ScoreServerExchange : public ::testing::Test {
protected:
    // The host is a member, so it is already listening when its address is read here. The reset
    // comes first, as it would otherwise undo the values set after it.
    void SetUp() override {
        resetForServerExchange();
        GameModel& m = *GameModel::getInstance();
        m.scoreServerAddress = host.address();
        // Goes out as 1: the report's "playMode" and the key of a kept report, "4_1", both show it
        // one lower.
        m.playMode = 2;
        m.currentStage = 4;
        // Wider than 32 bits, so that both halves of the time count in the integrity word.
        m.userStartTime = 0x18D3A2B4C5Dull;
        // Above 2147483647, so a conversion to a signed 32-bit number on the way would change it.
        m.userRandom = 3000000001u;
        // Quotation marks need escaping in the JSON, and the ampersand would end a form field if
        // it were sent bare.
        m.displayName = "Ace \"&\" Co";
        m.country = "FR";
        m.bestScore = 345678;
        m.stars = kavro::IntVal::fromVector({3, 3, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0});
        // The four scores add up to 345678, the same as bestScore.
        m.finalScores = kavro::IntVal::fromVector({100000, 90000, 80000, 75678, 0, 0, 0, 0, 0, 0, 0, 0});
        m.bossTimes = kavro::IntVal::fromVector({4000, 5000, 6000, 7000, 0, 0, 0, 0, 0, 0, 0, 0});
    }
    // Runs while the host is still alive; the server is stopped only when the fixture is
    // destroyed.
    void TearDown() override { resetForServerExchange(); }

    // The sheets are registered before the scene is created, so its sprites find their frames. The
    // one frame run here brings the scene on stage, which is enough for it to ask for the
    // leaderboard by itself.
    RankScene* openLeaderboard() {
        registerSheets();
        RankScene* scene = RankScene::create();
        engine::Director::getInstance()->runWithScene(scene);
        engine::Director::getInstance()->mainLoop(1.f / 60.f);
        return scene;
    }
    // Returns 0 as long as the view has no list, so it can be polled from the moment the scene is
    // open.
    static size_t shownRows(RankScene* scene) {
        kavro::KVerListView* list = scene->getScoreView(RankScene::ALL_TIME)->getListView();
        return list ? static_cast<size_t>(list->getItemCount()) : 0u;
    }

    ScoreServerHost host;
};

TEST_F(ScoreServerExchange, ReportArrivesIntactAndItsReplyIsHandedBack) {
    std::vector<std::string> replies;
    // The callback appends instead of assigning, so a reply handed back twice would fail the
    // comparison below.
    GameModel::getInstance()->saveScore([&replies](const std::string& text) { replies.push_back(text); });
    ASSERT_TRUE(pumpUntil([&] { return !replies.empty(); }));
    EXPECT_EQ(replies, std::vector<std::string>{"ok"});

    const std::vector<Seen> seen = host.requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, "POST");
    EXPECT_EQ(seen[0].path, "/score.php");
    // The message is built again from the model, which has not changed since the report was sent,
    // so the two texts must match byte for byte.
    EXPECT_EQ(seen[0].message, GameModel::getInstance()->scoreMessage());
    EXPECT_TRUE(seen[0].integrity) << seen[0].message;
    json m = json::parse(seen[0].message);
    EXPECT_EQ(m["displayName"], "Ace \"&\" Co") << "quotation marks and ampersands arrive intact";
    EXPECT_EQ(m["t"], "18d3a2b4c5d");
    EXPECT_EQ(m["lvl"], 4);
    EXPECT_EQ(m["playMode"], 1);
    EXPECT_EQ(m["stars"], "3,3,2,1,0,0,0,0,0,0,0,0");
    EXPECT_EQ(m["scores"], "100000,90000,80000,75678,0,0,0,0,0,0,0,0");
    EXPECT_EQ(m["score"], 345678);
}

// An address written with a trailing "/" (or several) still asks for the paths the server knows.
TEST_F(ScoreServerExchange, ATrailingSlashOfTheAddressIsNotKeptInThePath) {
    for (const char* tail : {"/", "//"}) {
        SCOPED_TRACE(tail);
        // The host lives through both rounds, so the requests of this round are those past the
        // earlier count.
        const size_t before = host.requests().size();
        GameModel::getInstance()->scoreServerAddress = host.address() + tail;
        std::vector<std::string> replies;
        GameModel::getInstance()->saveScore([&replies](const std::string& text) { replies.push_back(text); });
        GameModel::getInstance()->loadAndroidHighScore(
            [&replies](const std::string& text) { replies.push_back(text); });
        // Both callbacks fill the same vector and only the number of replies matters here: the two
        // requests may finish in either order, which is also why the paths are sorted before they
        // are compared.
        ASSERT_TRUE(pumpUntil([&] { return replies.size() == 2u; }));
        const std::vector<Seen> seen = host.requests();
        ASSERT_EQ(seen.size(), before + 2u);
        std::vector<std::string> paths;
        for (size_t i = before; i < seen.size(); ++i) paths.push_back(seen[i].path);
        std::sort(paths.begin(), paths.end());
        EXPECT_EQ(paths, (std::vector<std::string>{"/high_score.php", "/score.php"}));
    }
}

// A reply that cannot be used reaches the two callers differently: the report's callback gets
// "errorCode:1", the leaderboard's an empty string.
TEST_F(ScoreServerExchange, RepliesAreReadAsText) {
    struct Case {
        const char* name;
        std::string body;
        std::string report, leaderboard;
    };
    // The second body is 12 bytes: seven of JSON, the NUL and "junk", and only the seven come
    // through. The last two cases sit on both sides of the limit: BUFFER_SIZE - 1 bytes are
    // accepted, one more is a failure and not a shortened text.
    const Case cases[] = {
        {"empty body", "", "errorCode:1", ""},
        {"text ends at its first NUL", std::string("{\"a\":1}\0junk", 12), "{\"a\":1}", "{\"a\":1}"},
        {"too large for the buffer", std::string(GameModel::BUFFER_SIZE, 'x'), "errorCode:1", ""},
        {"just fits", std::string(GameModel::BUFFER_SIZE - 1, 'y'), std::string(GameModel::BUFFER_SIZE - 1, 'y'),
         std::string(GameModel::BUFFER_SIZE - 1, 'y')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host.setReplies(c.body, c.body);
        std::vector<std::string> report, board;
        GameModel::getInstance()->saveScore([&report](const std::string& t) { report.push_back(t); });
        GameModel::getInstance()->loadAndroidHighScore([&board](const std::string& t) { board.push_back(t); });
        ASSERT_TRUE(pumpUntil([&] { return !report.empty() && !board.empty(); }));
        EXPECT_EQ(report.size(), 1u);
        EXPECT_EQ(board.size(), 1u);
        // Compared inside EXPECT_TRUE so that a failure prints 40 characters at most, not a body
        // as long as the buffer.
        EXPECT_TRUE(report[0] == c.report) << report[0].substr(0, 40);
        EXPECT_TRUE(board[0] == c.leaderboard) << board[0].substr(0, 40);
    }
}

// An error page is no reply, whatever its body: a leaderboard read from a 500 would be shown as the board.
TEST_F(ScoreServerExchange, AnErrorStatusIsAFailureEvenWithABody) {
    // Both bodies would be accepted with status 200, so only the status can make the calls below
    // fail.
    host.setReplies("ok", leaderboard(3, GameModel::getInstance()->getUserId(), 1));
    for (int status : {404, 500, 503}) {
        SCOPED_TRACE(status);
        host.scoreStatus = status;
        host.highScoreStatus = status;
        // Declared anew for each status, so the pump waits for this round's answers and not for
        // those of the round before.
        std::vector<std::string> report, board;
        GameModel::getInstance()->saveScore([&report](const std::string& t) { report.push_back(t); });
        GameModel::getInstance()->loadAndroidHighScore([&board](const std::string& t) { board.push_back(t); });
        ASSERT_TRUE(pumpUntil([&] { return !report.empty() && !board.empty(); }));
        EXPECT_EQ(report, std::vector<std::string>{GameModel::SCORE_NO_REPLY});
        EXPECT_EQ(board, std::vector<std::string>{""});
    }
}

TEST_F(ScoreServerExchange, HangingLeaderboardsDoNotHoldAReportBack) {
    // Only leaderboard answers wait. If reports had to queue behind leaderboards, the three
    // requests below would keep the report from leaving and the pump would give up.
    host.holdingBoards = true;
    int boards = 0;
    for (int i = 0; i < 3; ++i)
        GameModel::getInstance()->loadAndroidHighScore([&boards](const std::string&) { ++boards; });
    std::vector<std::string> report;
    GameModel::getInstance()->saveScore([&report](const std::string& t) { report.push_back(t); });
    EXPECT_TRUE(pumpUntil([&] { return !report.empty(); }));
    EXPECT_EQ(report, std::vector<std::string>{"ok"});
    EXPECT_EQ(boards, 0) << "still held";
    // Lets the waiting handlers answer now rather than when the host is destroyed.
    host.holdingBoards = false;
}

TEST_F(ScoreServerExchange, LeaderboardIsFetchedAndShown) {
    // The player is put in row 11, whose rank is sent as 11 and shown counted from one, as "12".
    host.setReplies("ok", leaderboard(30, GameModel::getInstance()->getUserId(), 11));
    RankScene* scene = openLeaderboard();
    // Checked after a single frame, while the request is still under way.
    EXPECT_TRUE(scene->getPopupManager()->getPopup("loadingPopup")->isVisible());
    ASSERT_TRUE(pumpUntil([&] { return shownRows(scene) == 30u; }));
    EXPECT_FALSE(scene->getPopupManager()->getPopupLayer()->isVisible());
    EXPECT_EQ(scene->getRankText()->getString(), "12");
    // This is the model's bestScore. The player's row on the served board has 2000000 - 45678 * 11
    // = 1497542, so the two sources cannot be mixed up.
    EXPECT_EQ(scene->getScoreText()->getString(), "345 678");

    const std::vector<Seen> seen = host.requests();
    // Nothing in the test asked for the board: opening the scene sent this one request.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].path, "/high_score.php");
    EXPECT_EQ(seen[0].message, GameModel::getInstance()->highScoreMessage());
    EXPECT_TRUE(seen[0].integrity);
    EXPECT_EQ(json::parse(seen[0].message).size(), 6u);

    // Row 3 is the first one served with an empty name.
    kavro::KVerListView* list = scene->getScoreView(RankScene::ALL_TIME)->getListView();
    auto* name = engine::ui::Helper::seekWidgetByName<engine::ui::Text>(list->getItem(3), "usernameTf");
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->getString(), "no name");
}

TEST_F(ScoreServerExchange, ServerDownSaysSoAtOnceWithThePlayersOwnBest) {
    // The refused connection ends the request quickly, so the test need not wait for
    // scoreServerTimeout.
    GameModel::getInstance()->scoreServerAddress = "http://127.0.0.1:" + std::to_string(freePort());
    std::vector<std::string> report;
    GameModel::getInstance()->saveScore([&report](const std::string& t) { report.push_back(t); });
    ASSERT_TRUE(pumpUntil([&] { return !report.empty(); }));
    EXPECT_EQ(report, std::vector<std::string>{"errorCode:1"}) << "no reply: the report is lost";

    RankScene* scene = openLeaderboard();
    ASSERT_TRUE(pumpUntil([] { return engine::HttpClient::getInstance()->pendingRequests() == 0; }));
    // The failure has been handed over by now; a few more frames give the scene time to close its
    // popup and set its texts.
    for (int i = 0; i < 10; ++i) engine::Director::getInstance()->mainLoop(1.f / 60.f);
    // The refused connection is the answer: no waiting out the loading timer.
    EXPECT_FALSE(scene->getPopupManager()->getPopupLayer()->isVisible());
    EXPECT_EQ(scene->getTimeoutId(), -1);
    EXPECT_EQ(shownRows(scene), 0u);
    EXPECT_EQ(scene->getScoreView(RankScene::ALL_TIME)->getMessage(), RankScene::SCORES_NOT_LOADED);
    EXPECT_EQ(scene->getRankText()->getString(), "");
    // Room for the digits, the separators and the closing NUL: "2 147 483 647" takes 14 of the 16
    // bytes.
    char best[16];
    kcom::KStringUtils::getNumInFormat(GameModel::getInstance()->leaderboardBestScore(), best, ' ');
    EXPECT_EQ(scene->getScoreText()->getString(), best) << "the player's own best, from the saved data";
}

TEST_F(ScoreServerExchange, SlowServerPastTheRequestTimeoutCountsAsNoReply) {
    // In seconds, far below the server's delay of 3000 ms. The bound of 2.5 s further down leaves
    // room for a slow machine and still lies under the moment at which the server would answer.
    GameModel::getInstance()->scoreServerTimeout = 0.4;
    host.delayMs = 3000;
    // A valid board, so the empty string expected below can come only from the timeout and not
    // from the reply's content. With -1 no row belongs to the player.
    host.setReplies("ok", leaderboard(5, "", -1));
    std::vector<std::string> board;
    const auto start = std::chrono::steady_clock::now();
    GameModel::getInstance()->loadAndroidHighScore([&board](const std::string& t) { board.push_back(t); });
    ASSERT_TRUE(pumpUntil([&] { return !board.empty(); }));
    const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(board, std::vector<std::string>{""});
    EXPECT_LT(waited, 2.5) << "given up before the server answered";
}

TEST_F(ScoreServerExchange, ReplyAfterTheLoadingTimerStillFillsTheList) {
    // The server holds its answer until five seconds of game time have passed.
    host.holding = true;
    host.setReplies("ok", leaderboard(8, "", -1));
    RankScene* scene = openLeaderboard();
    // Makes sure the request has reached the server and is being held before game time runs on.
    ASSERT_TRUE(pumpUntil([&] { return host.requests().size() == 1u; }));
    // 305 frames of 1/60 s are a little over five seconds, just past the loading timer.
    for (int i = 0; i < 5 * 60 + 5; ++i) engine::Director::getInstance()->mainLoop(1.f / 60.f);
    EXPECT_FALSE(scene->getPopupManager()->getPopupLayer()->isVisible()) << "closed by its timer";
    EXPECT_EQ(shownRows(scene), 0u);
    // The request was never given up, only the popup was closed, so the late reply still has to
    // fill the list.
    host.holding = false;
    ASSERT_TRUE(pumpUntil([&] { return shownRows(scene) == 8u; }));
}

TEST_F(ScoreServerExchange, MalformedLeaderboardShowsNoRowsAndSaysTheScoresCouldNotBeLoaded) {
    // Three depths of damage: no JSON at all, the right key with a number in place of the list,
    // and a list whose row has text for its rank and lacks the other fields.
    const char* bodies[] = {"<html>oops</html>", "{\"highcores\":7}", "{\"highcores\":[{\"rank\":\"x\"}]}"};
    RankScene* scene = openLeaderboard();
    // The first, empty leaderboard is shown (and the loading popup closed) before the bad ones are asked for.
    ASSERT_TRUE(pumpUntil([&] { return !scene->getPopupManager()->getPopupLayer()->isVisible(); }));
    for (const char* body : bodies) {
        host.setReplies("ok", body);
        // Counted before the request leaves: the server may have it before the next line runs.
        const size_t before = host.requests().size();
        scene->loadHighScore();
        // Both conditions are needed: the count shows that this round's request arrived, and the
        // empty queue shows that its answer has been handed back.
        ASSERT_TRUE(pumpUntil([&] {
            return host.requests().size() > before && engine::HttpClient::getInstance()->pendingRequests() == 0;
        }));
        // A few frames for the scene to act on the answer before its state is checked.
        for (int i = 0; i < 5; ++i) engine::Director::getInstance()->mainLoop(1.f / 60.f);
        EXPECT_EQ(shownRows(scene), 0u) << body;
        EXPECT_FALSE(scene->getPopupManager()->getPopupLayer()->isVisible()) << body;
        EXPECT_EQ(scene->getScoreView(RankScene::ALL_TIME)->getMessage(), RankScene::SCORES_NOT_LOADED) << body;
    }
}

// ---- reports kept until the server has them ----

TEST_F(ScoreServerExchange, ReportsWithoutAReplyAreKeptAndGoFirstWithTheNextExchange) {
    GameModel& m = *GameModel::getInstance();
    m.scoreServerAddress = "http://127.0.0.1:" + std::to_string(freePort());
    // Sends one report and waits until nothing is under way, so the reports do not overlap. A
    // failed ASSERT leaves only this lambda, not the test.
    auto report = [&m] {
        bool replied = false;
        m.saveScore([&replied](const std::string&) { replied = true; });
        ASSERT_TRUE(pumpUntil([&] { return replied && engine::HttpClient::getInstance()->pendingRequests() == 0; }));
    };
    report();
    // Taken before the stage changes, because scoreMessage() is built from the model's current
    // values.
    const std::string stage4 = m.scoreMessage();
    m.currentStage = 5;
    report();
    m.bestScore = 400000;  // stage 6 won again, better: the newer report replaces the kept one
    report();
    const std::string stage5 = m.scoreMessage();
    // The key is the stage and the mode as sent: stage 4 in playMode 2 gives "4_1". Three reports
    // leave two entries, since the second and third share "5_1" and the later text wins.
    EXPECT_EQ(m.pendingScoreReports(), (std::map<std::string, std::string>{{"4_1", stage4}, {"5_1", stage5}}));

    // The server is back: the leaderboard's exchange sends the kept reports again, unchanged.
    m.scoreServerAddress = host.address();
    std::vector<std::string> board;
    m.loadAndroidHighScore([&board](const std::string& t) { board.push_back(t); });
    // The board's reply alone is not enough: the repeated reports are separate requests and may be
    // answered after it.
    ASSERT_TRUE(pumpUntil([&] { return !board.empty() && engine::HttpClient::getInstance()->pendingRequests() == 0; }));
    // A set, as the two reports may arrive in either order.
    std::set<std::string> reports;
    int boards = 0;
    for (const Seen& seen : host.requests()) {
        if (seen.path == "/score.php") reports.insert(seen.message);
        if (seen.path == "/high_score.php") ++boards;
    }
    EXPECT_EQ(reports, (std::set<std::string>{stage4, stage5}));
    EXPECT_EQ(boards, 1);
    EXPECT_TRUE(m.pendingScoreReports().empty()) << "acknowledged, so no longer kept";
}

TEST_F(ScoreServerExchange, AKeptReportLeavesOnlyWhenTheServerIsDoneWithIt) {
    // 2xx answers and the plain refusals 403 and 422 end a report's life; 408, 429 and the 5xx
    // ones keep it for another try.
    struct Case {
        int status;
        bool kept;
    };
    // Taken, refused for good, or to be tried again later.
    const Case cases[] = {{200, false}, {201, false}, {422, false}, {403, false},
                          {429, true},  {408, true},  {503, true},  {500, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        engine::KeyValueStore::getInstance().close();
        host.scoreStatus = c.status;
        bool replied = false;
        // The model does not change between cases, so each one writes the same key and the number
        // kept is either 0 or 1.
        GameModel::getInstance()->saveScore([&replied](const std::string&) { replied = true; });
        // No frame is pumped after the callback, so the decision to keep or drop must have been
        // made by the time it runs.
        ASSERT_TRUE(pumpUntil([&] { return replied; }));
        EXPECT_EQ(GameModel::getInstance()->pendingScoreReports().size(), c.kept ? 1u : 0u);
    }
}

TEST_F(ScoreServerExchange, AKeptReportOutlivesTheProcess) {
    // The process id keeps test runs going on side by side out of each other's store; removing the
    // directory first clears what an earlier run with the same id may have left.
    const std::string dir =
        (std::filesystem::temp_directory_path() / ("brontel-kept-" + std::to_string(getpid()))).string();
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    ASSERT_TRUE(engine::KeyValueStore::getInstance().open(dir, nullptr));
    GameModel::getInstance()->scoreServerAddress = "http://127.0.0.1:" + std::to_string(freePort());
    // Read before the model is reset further down, since the reset takes the values it is built
    // from.
    const std::string message = GameModel::getInstance()->scoreMessage();
    // The game ends before any reply: the report was kept when it was sent.
    GameModel::getInstance()->saveScore(nullptr);
    // Together these three steps stand in for the end of the process: no request goes on, the
    // store is closed and the model forgets its state. What is found after reopening can only have
    // come from the directory.
    engine::HttpClient::getInstance()->shutdown();
    engine::KeyValueStore::getInstance().close();
    GameModel::getInstance()->reset();

    ASSERT_TRUE(engine::KeyValueStore::getInstance().open(dir, nullptr));
    EXPECT_EQ(GameModel::getInstance()->pendingScoreReports(), (std::map<std::string, std::string>{{"4_1", message}}));
    GameModel::getInstance()->scoreServerAddress = host.address();
    // Sends what is kept without a new report or leaderboard to set it off.
    GameModel::getInstance()->sendPendingScoreReports();
    ASSERT_TRUE(pumpUntil([] { return engine::HttpClient::getInstance()->pendingRequests() == 0; }));
    // An idle client alone would not prove success; the report must also have been dropped after
    // the server's 200.
    ASSERT_TRUE(pumpUntil([] { return GameModel::getInstance()->pendingScoreReports().empty(); }));
    ASSERT_EQ(host.requests().size(), 1u);
    EXPECT_EQ(host.requests()[0].message, message);
    // Closed before its directory is deleted, so the store does not work on files that are gone.
    engine::KeyValueStore::getInstance().close();
    std::filesystem::remove_all(dir);
}

// ---- what the player sees ----

constexpr int kW = 540, kH = 960;  // one design unit is half a pixel

// Adds a real renderer to the server fixture, so that the leaderboard can be checked in pixels.
class LeaderboardScreenshot : public ScoreServerExchange {
protected:
    void SetUp() override {
        ScoreServerExchange::SetUp();
        backend_ = std::make_unique<engine::DesktopBackend>();
        engine::BackendConfig config;
        config.windowWidth = kW;
        config.windowHeight = kH;
        config.resizable = false;
        std::string error;
        if (!backend_->open(config, error)) {
            // TearDown runs after a skip too, and the empty pointer tells it that there is no
            // backend to close.
            backend_.reset();
            GTEST_SKIP() << "no GL context: " << error;
        }
        engine::Director* d = engine::Director::getInstance();
        engine::Size frame = backend_->frameSizePixels();
        d->getView()->setFrameSize(frame.width, frame.height);
        // Design and window have the same 9:16 shape, so SHOW_ALL scales both axes by 540 / 1080 =
        // 0.5 and leaves no bars. The test's conversions to pixels count on that factor.
        d->getView()->setDesignResolutionSize(1080.f, 1920.f, engine::ResolutionPolicy::SHOW_ALL);
        d->setRenderer(backend_->renderer());
        kavro::GameUtils::SCREEN_W = 1080.f;
        kavro::GameUtils::SCREEN_H = 1920.f;
        kavro::GameUtils::init();
    }
    void TearDown() override {
        engine::Director* d = engine::Director::getInstance();
        // The scene, the renderer and the sheets go before the backend is closed, because textures
        // can be freed only while their GL context exists.
        d->reset();
        d->setRenderer(nullptr);
        for (const char* sheet : {"common.plist", "ui.plist"})
            engine::SpriteFrameCache::getInstance().removeSpriteFramesFromFile(sheet);
        kavro::GameUtils::clear();
        if (backend_) backend_->close();
        ScoreServerExchange::TearDown();
    }

    // Draws one more frame, reads it back and keeps it as a PNG under BRONTEL_BINARY_DIR, or under
    // the working directory when that is not set. A failed read leaves width_ and height_ at 0,
    // which the caller's size checks catch.
    void grab() {
        engine::Director::getInstance()->mainLoop(1.f / 60.f);
        ASSERT_TRUE(backend_->renderer()->readPixels(pixels_, width_, height_));
        const char* dir = std::getenv("BRONTEL_BINARY_DIR");
        std::filesystem::path out = std::filesystem::path(dir ? dir : ".") / "screenshots";
        std::filesystem::create_directories(out);
        engine::Image image;
        image.assign(width_, height_, pixels_);
        std::string error;
        EXPECT_TRUE(image.savePng((out / "leaderboard.png").string(), error)) << error;
    }
    // Sum of red, green and blue, from 0 to 765, for a pixel counted from the top left. Pixels are
    // four bytes each and the alpha is left out.
    int brightness(int px, int py) const {
        const uint8_t* p = &pixels_[(static_cast<size_t>(py) * width_ + px) * 4];
        return p[0] + p[1] + p[2];
    }

    std::unique_ptr<engine::DesktopBackend> backend_;
    std::vector<uint8_t> pixels_;
    int width_ = 0, height_ = 0;
};

TEST_F(LeaderboardScreenshot, ThirtyRowsScrolledToTheMiddleTouchWithoutGaps) {
    host.setReplies("ok", leaderboard(30, GameModel::getInstance()->getUserId(), 14));
    RankScene* scene = openLeaderboard();
    ASSERT_TRUE(pumpUntil([&] { return shownRows(scene) == 30u; }));
    kavro::KVerListView* list = scene->getScoreView(RankScene::ALL_TIME)->getListView();
    engine::ui::ScrollView* sv = list->getScrollView();
    // The position runs from the minimum, which is negative, up to 0. With 30 rows of 120 units
    // behind a 1260-unit window the minimum is 1260 - 3600 = -2340, so half of it is -1170.
    sv->setInnerContainerPosition(engine::Vec2(0.f, sv->getMinInnerPosition().y * 0.5f));
    // Gives the list a few frames to set up the rows for its new position before the picture is
    // taken.
    for (int i = 0; i < 3; ++i) engine::Director::getInstance()->mainLoop(1.f / 60.f);
    grab();
    ASSERT_EQ(width_, kW);
    ASSERT_EQ(height_, kH);

    // Down a column of the list left of the rank texts, every row edge is a sharp step between the two
    // stripe opacities: consecutive edges must be exactly one row (120 units, 60 pixels) apart.
    const engine::Rect area =
        engine::ui::Helper::seekByPath(scene->getView(), "panel/uiAllTimeScoreView")->getBoundingBox();  // in the panel
    const engine::Vec2 origin =
        engine::ui::Helper::seekByPath(scene->getView(), "panel")->convertToWorldSpace(area.origin);
    // Twelve units inside the list's left edge, turned into pixels by the factor 0.5.
    const int px = static_cast<int>((origin.x + 12.f) * 0.5f);
    // Design coordinates count upwards and pixel rows downwards, hence the subtraction from 1920.
    // The two pixels taken off at each end keep the list's own border from counting as a row edge.
    const int top = static_cast<int>((1920.f - (origin.y + area.size.height)) * 0.5f) + 2;
    const int bottom = static_cast<int>((1920.f - origin.y) * 0.5f) - 2;
    std::vector<int> edges;
    for (int py = top + 1; py <= bottom; ++py)
        if (std::abs(brightness(px, py) - brightness(px, py - 1)) > 24) edges.push_back(py);
    // The list shows 1260 / 120 = 10.5 rows. The minimum also makes sure that the loops below have
    // edges to compare.
    ASSERT_GE(edges.size(), 9u) << "a 1260-high list shows more than nine row edges";
    for (size_t i = 1; i < edges.size(); ++i)
        EXPECT_NEAR(edges[i] - edges[i - 1], 60, 1)
            << "between row edges at pixel rows " << edges[i - 1] << " and " << edges[i];
    // Stripes alternate: the middles of neighbouring rows differ in the same direction every other row.
    for (size_t i = 2; i < edges.size(); ++i) {
        // 30 pixels below an edge is the middle of a 60-pixel row. The samples a, b and c lie in
        // three successive rows, so b must be darker than both others or brighter than both.
        const int a = brightness(px, edges[i - 2] + 30), b = brightness(px, edges[i - 1] + 30);
        // The row under the last edge may be cut off by the bottom of the picture; the sample is
        // then taken at the edge itself to stay inside the pixels.
        const int c = brightness(px, edges[i] + 30 < height_ ? edges[i] + 30 : edges[i]);
        EXPECT_TRUE((a < b && c < b) || (a > b && c > b)) << "stripes around pixel row " << edges[i - 1];
    }
    // The rows showing are consecutive ranks, and the middle of the list is on screen.
    const float c = sv->getInnerContainerPosition().y;
    for (int k = 0; k < 30; ++k) {
        const float y = list->rowY(k);
        // Skips rows wholly outside the window, as only those in view must exist. With the
        // container at -1170 the window covers 1170 to 2430: a row at 1080 reaches 1200 and
        // counts, one at 2520 does not.
        if (y + 120.f <= -c || y >= 1260.f - c) continue;
        engine::Node* row = list->getItem(k);
        ASSERT_NE(row, nullptr) << "rank " << k + 1;
        auto* rank = engine::ui::Helper::seekWidgetByName<engine::ui::Text>(row, "rankTf");
        EXPECT_EQ(rank->getString(), std::to_string(k + 1));
    }
    // Row 14 is next to the middle of thirty, and it is the player's own.
    EXPECT_NE(list->getItem(14), nullptr);
}

}  // namespace

#else

// Takes the place of the whole suite when the library is absent, so the run reports a skip instead
// of silently having fewer tests.
TEST(ScoreServerExchange, NeedsCppHttplib) {
    GTEST_SKIP() << "built without cpp-httplib: the loopback score server is not available";
}

#endif
