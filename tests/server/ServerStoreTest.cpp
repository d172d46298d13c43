// The server over HTTP against the store the run names (BRONTEL_TEST_STORE): reports and boards, every kind of
// bad request, the rate limit, a burst of connections, and a kill -9 of brontel-server in the middle of a stream
// of reports.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "ServerHarness.h"
#include "game/model/ScoreProtocol.h"

namespace {

using namespace server_test;
using kavro::server::BoardRow;
using kavro::server::ScoreStore;

class ServerStore : public ::testing::Test {
protected:
    // The store must outlive the server that works on it; server is declared after store and so is
    // destroyed first. The assertion on store returns before a null pointer would be used.
    void SetUp() override {
        place = freshStorePlace();
        store = place.open();
        ASSERT_TRUE(store);
        server = std::make_unique<LoopbackServer>(*store, testSettings());
    }

    // Sends a report and expects it taken.
    void report(const Player& p, int stage, int mode, int64_t score) {
        httplib::Result res = server->post("/score.php", bodyOf(reportMessage(p, stage, mode, score)));
        ASSERT_TRUE(res);
        ASSERT_EQ(res->status, 200) << res->body;
    }
    // No answer gives a null value and a body that is not JSON a discarded one; neither throws
    // here.
    json board(const Player& asking, int stage, int mode) {
        httplib::Result res = server->post("/high_score.php", bodyOf(boardMessage(asking, stage, mode)));
        EXPECT_TRUE(res);
        if (!res) return json();
        EXPECT_EQ(res->status, 200) << res->body;
        return json::parse(res->body, nullptr, false);
    }
    int64_t rows() {
        // Starts at -1, so a count that fails cannot pass for an empty store.
        int64_t n = -1;
        std::string error;
        EXPECT_TRUE(store->countRows(n, error)) << error;
        return n;
    }

    StorePlace place;
    std::unique_ptr<ScoreStore> store;
    std::unique_ptr<LoopbackServer> server;
};

TEST_F(ServerStore, BoardIsBestFirstWithTiesToTheEarlierReport) {
    const Player ann{1, 0x100, "Ann"}, bob{2, 0x200, "Bob"}, cid{3, 0x300, "Cid"}, dee{4, 0x400, ""};
    report(ann, 0, 0, 900);
    report(bob, 0, 0, 1200);
    report(cid, 0, 0, 900);  // ties with Ann, who reached 900 first
    report(dee, 0, 0, 1500);
    // Ann reports again: a lower score keeps her best (and her place), her new name shows.
    report(Player{1, 0x100, "Ann B"}, 0, 0, 100);
    // Cid reports 900 again: the same score does not make his tie with Ann any earlier.
    report(cid, 0, 0, 900);

    const json b = board(ann, 0, 0);
    ASSERT_TRUE(b.contains("highcores")) << b;
    const json expected = json::parse(R"([
        {"rank":0,"name":"","score":1500,"user_id":"400_4"},
        {"rank":1,"name":"Bob","score":1200,"user_id":"200_2"},
        {"rank":2,"name":"Ann B","score":900,"user_id":"100_1"},
        {"rank":3,"name":"Cid","score":900,"user_id":"300_3"}])");
    EXPECT_EQ(b["highcores"], expected);
    EXPECT_EQ(rows(), 4);

    // A better score moves ahead, and is ranked by the report that reached it.
    report(cid, 0, 0, 1200);
    // Dee stays first with 1500, so places 1 and 2 hold the tie at 1200. Cid's earlier reports of
    // 900 do not help him against Bob.
    EXPECT_EQ(board(ann, 0, 0)["highcores"][1]["user_id"], "200_2") << "Bob reached 1200 first";
    EXPECT_EQ(board(ann, 0, 0)["highcores"][2]["user_id"], "300_3");
}

TEST_F(ServerStore, BoardsAreKeptApartByStageAndMode) {
    const Player p{7, 0x777, "Pat"};
    report(p, 0, 0, 100);
    report(p, 0, 1, 200);
    report(p, 5, 0, 300);
    EXPECT_EQ(board(p, 0, 0)["highcores"].size(), 1u);
    EXPECT_EQ(board(p, 0, 1)["highcores"][0]["score"], 200);
    EXPECT_EQ(board(p, 5, 0)["highcores"][0]["score"], 300);
    EXPECT_EQ(board(p, 5, 1)["highcores"], json::array()) << "nobody played stage 6 hard";
    EXPECT_EQ(rows(), 3);
}

TEST_F(ServerStore, TheTopHundredAndTheAskingPlayersOwnRowWithItsTrueRank) {
    std::vector<Player> players;
    // Scores fall by 10 from 10000, so player i has rank i. The board lists ranks 0 to 99, which
    // leaves players 100 to 104 outside it.
    for (uint32_t i = 0; i < 105; ++i) {
        players.push_back(Player{1000 + i, 0xabc0 + i, "P" + std::to_string(i)});
        report(players.back(), 2, 1, 10000 - 10 * i);
    }
    const json far = board(players[103], 2, 1)["highcores"];
    ASSERT_EQ(far.size(), 101u);
    for (size_t i = 0; i < 100; ++i) EXPECT_EQ(far[i]["rank"], i);
    // The extra row comes last and carries rank 103, its real place among all 105, not its
    // position 100 in the list.
    EXPECT_EQ(far[100],
              json({{"rank", 103}, {"name", "P103"}, {"score", 10000 - 1030}, {"user_id", players[103].userId()}}));

    EXPECT_EQ(board(players[42], 2, 1)["highcores"].size(), 100u) << "listed already: no second row";
    EXPECT_EQ(board(Player{5, 5, ""}, 2, 1)["highcores"].size(), 100u) << "no row of their own";
}

TEST_F(ServerStore, NamesComeBackAsTheyWereSent) {
    // The names try the layers they pass through: UTF-8 text, JSON quoting, HTML, the body's own
    // _amp; escape for &, SQL, and the longest name taken, 32 characters.
    const std::vector<std::string> names = {"Zoë Ångström",
                                            "飛行士",
                                            "🛩️ ace",
                                            "\"quoted\" \\ back",
                                            "<script>alert(1)</script>",
                                            "A & B _amp; C",
                                            "Robert'); DROP TABLE scores;--",
                                            std::string(32, 'x')};
    uint32_t r = 0;
    for (const std::string& name : names) {
        ++r;
        // r differs while t stays the same, which is enough to make separate players. The scores
        // rise, so the board lists the names in reverse.
        report(Player{r, 0x9, name}, 3, 0, 10 * r);
    }
    const json b = board(Player{1, 0x9, ""}, 3, 0)["highcores"];
    ASSERT_EQ(b.size(), names.size());
    std::set<std::string> back;
    for (const json& row : b) back.insert(row["name"].get<std::string>());
    EXPECT_EQ(back, std::set<std::string>(names.begin(), names.end()));
}

// Each bad kind: its status, a word of its reason, and no row stored.
TEST_F(ServerStore, BadRequestsAreRefusedWithAReasonAndStoreNothing) {
    const Player p{42, 0x18d3a2b4c5dull, "Ace"};
    // Changes one field of a good report and signs it again, so that the refusal comes from that
    // field and not from a stale integrity word. For h itself signing would undo the change, hence
    // resign is false there.
    auto with = [&](const char* key, json value, bool resign = true) {
        json m = reportMessage(p, 1, 0, 500);
        m[key] = std::move(value);
        if (resign) sign(m);
        return bodyOf(m);
    };
    // No new signature is needed, since the fields taken out below are not part of the word.
    auto without = [&](const char* key) {
        json m = reportMessage(p, 1, 0, 500);
        m.erase(key);
        return bodyOf(m);
    };
    const kavro::server::StageBounds& bounds = packagedBounds();
    // The limits come from the packaged configuration, so total + 1 is just over the limit
    // whatever the stages are worth. Mode 0 here matches the playMode of the reports.
    const int64_t total = bounds.totalMax(0);
    std::string tampered = with("h", 0, false);
    json good = reportMessage(p, 1, 0, 500);
    json tamperedScore = good;
    tamperedScore["r"] = p.r + 1;  // someone else's identity under this word
    // Five characters are replaced by the five of data=, so the length stays 16 over BUFFER_SIZE
    // and the form field is there: what is refused is the size.
    std::string bigBody(kavro::ScoreProtocol::BUFFER_SIZE + 16, 'a');
    bigBody.replace(0, 5, "data=");
    struct Case {
        const char* what;
        std::string body;
        int status;
        const char* reason;
    };
    // The statuses follow a pattern: 400 for a message that cannot be read or has a field of the
    // wrong form, 403 for a wrong integrity word, 413 for size and 422 for a well-formed value
    // that is not allowed. The last column is a piece of the expected error text.
    const Case cases[] = {
        {"no form field", "score=1", 400, "form field"},
        {"empty body", "", 400, "form field"},
        {"over the protocol's limit", bigBody, 413, "protocol"},
        {"not scrambled", "data={\"r\":1}", 400, "unscramble"},
        {"scrambled garbage", kavro::ScoreProtocol::encodeBody("not json at all"), 400, "not valid JSON"},
        {"a JSON array", kavro::ScoreProtocol::encodeBody("[1,2]"), 400, "not a JSON object"},
        {"missing score", without("score"), 400, "\"score\" is missing"},
        {"missing name", without("displayName"), 400, "\"displayName\" is missing"},
        {"score as text", with("score", "500"), 400, "\"score\" must be"},
        {"score as a fraction", with("score", 500.5), 400, "\"score\" must be"},
        {"name as a number", with("displayName", 7), 400, "\"displayName\" must be a string"},
        {"t in capitals", with("t", "18D3A2B4C5D"), 400, "\"t\""},
        {"t with a leading zero", with("t", "018d3a2b4c5d"), 400, "\"t\""},
        {"r over 32 bits", with("r", 4294967296ull), 400, "\"r\""},
        {"stage 12", with("lvl", 12), 400, "\"lvl\" is out of range"},
        {"stage -1", with("lvl", -1), 400, "\"lvl\" is out of range"},
        {"mode 2", with("playMode", 2), 400, "\"playMode\" is out of range"},
        {"wrong integrity word", tampered, 403, "integrity"},
        {"integrity word of another player", bodyOf(tamperedScore), 403, "integrity"},
        {"negative score", with("score", -1), 422, "negative"},
        {"score above every stage together", with("score", total + 1), 422, "above what the stages can give"},
        {"stage score above its bound",
         with("scores", "0," + std::to_string(bounds.stageMax(1, 0) + 1) + ",0,0,0,0,0,0,0,0,0,0"), 422,
         "above what the stage can give"},
        {"negative stage score", with("scores", "-5,0,0,0,0,0,0,0,0,0,0,0"), 422, "negative"},
        {"thirteen stages", with("stars", "0,0,0,0,0,0,0,0,0,0,0,0,0"), 400, "more than 12"},
        {"four stars", with("stars", "4,0,0,0,0,0,0,0,0,0,0,0"), 422, "0 to 3"},
        {"list with a gap", with("info", "1,,2"), 400, "decimal integers"},
        {"name with a newline", with("displayName", "Ace\nAdmin"), 422, "control character"},
        {"name with a bell", with("displayName", std::string("Ace\x07", 4)), 422, "control character"},
        {"name turned around", with("displayName", "Ace\u202Eeca"), 422, "control character"},
        {"name of 33 characters", with("displayName", std::string(33, 'n')), 422, "longer than 32"},
        {"country with a tab", with("country", "F\tR"), 422, "control character"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        httplib::Result res = server->post("/score.php", c.body);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, c.status) << res->body;
        const json reply = json::parse(res->body, nullptr, false);
        ASSERT_TRUE(reply.is_object()) << res->body;
        EXPECT_NE(reply.value("error", "").find(c.reason), std::string::npos) << reply.dump();
    }
    EXPECT_EQ(rows(), 0) << "a refused report leaves nothing behind";

    // The leaderboard refuses the same way, and the good report still goes in after all that.
    json badBoard = boardMessage(p, 1, 0);
    badBoard["h"] = 1;
    httplib::Result res = server->post("/high_score.php", bodyOf(badBoard));
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 403);
    report(p, 1, 0, 500);
    EXPECT_EQ(rows(), 1);
}

TEST_F(ServerStore, BodiesOverTheFormLimitOfTheHttpLibraryStillReachTheProtocolChecks) {
    // A long but legal message: the form parser of the HTTP library would cut at 8 KiB.
    json m = reportMessage(Player{8, 0x8, "Long"}, 0, 0, 10);
    // platformID is not part of the integrity word, so the message stays correctly signed after
    // this change.
    m["platformID"] = std::string(20000, 'p');
    httplib::Result res = server->post("/score.php", bodyOf(m));
    ASSERT_TRUE(res);
    // The error about platformID can be raised once the whole body has arrived, been unscrambled
    // and parsed; a body cut short would fail earlier with another reason.
    EXPECT_EQ(res->status, 422) << res->body;
    EXPECT_EQ(json::parse(res->body).value("error", ""), "\"platformID\" is longer than 128 bytes") << res->body;
}

TEST_F(ServerStore, RequestsArePacedPerClientAddress) {
    kavro::server::ServiceSettings paced = testSettings();
    paced.ratePerSecond = 0.5;
    paced.burst = 3;
    // A second server on the same store. The board is read through the unpaced one of the fixture,
    // so that reading does not use up the allowance.
    LoopbackServer limited(*store, paced);
    const Player p{9, 0x9, "Quick"};
    std::vector<int> statuses;
    for (int i = 0; i < 5; ++i) {
        httplib::Result res = limited.post("/score.php", bodyOf(reportMessage(p, 0, 0, 100 + i)));
        ASSERT_TRUE(res);
        statuses.push_back(res->status);
        if (res->status == 429) {
            EXPECT_EQ(res->get_header_value("Retry-After"), "1");
        }
    }
    // The burst of 3 lets the first three through. At half a request per second the next would be
    // allowed about 2 s later, and the five are sent faster than that.
    EXPECT_EQ(statuses, (std::vector<int>{200, 200, 200, 429, 429}));
    EXPECT_EQ(board(p, 0, 0)["highcores"][0]["score"], 102) << "the refused ones were not stored";
}

// Players who connect at the same moment while brontel-server is too busy to accept (here: stopped). The system
// must hold every connection for it: one it drops waits out a SYN retry (1 s, then 3 s) and the game's request
// fails. Once the server runs again, each is answered.
TEST(ServerBurst, ConnectionsMadeWhileTheServerIsBusyAreHeldAndAnswered) {
    const StorePlace place = freshStorePlace();
    ServerProcess server;
    std::string error;
    ASSERT_TRUE(server.start(place, error)) << error;

    constexpr int CONNECTIONS = 64;
    struct Sockets {
        std::vector<int> fds;
        ~Sockets() {
            for (int fd : fds) close(fd);
        }
    } sockets;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(server.port()));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A stopped process keeps its listening socket, so the kernel goes on completing handshakes
    // and queues them up to the listen backlog. Should the test return before SIGCONT, the
    // server's destructor still ends it, as SIGKILL works on stopped processes.
    ASSERT_EQ(kill(server.pid(), SIGSTOP), 0);
    for (int i = 0; i < CONNECTIONS; ++i) {
        const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        ASSERT_GE(fd, 0);
        sockets.fds.push_back(fd);
        // A non-blocking connect normally returns -1 with EINPROGRESS here, so its result says
        // little; the outcome is read from SO_ERROR below.
        connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr);  // in progress
    }
    // Loopback handshakes complete at once; well before the first SYN retry.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    int held = 0;
    for (int fd : sockets.fds) {
        pollfd p{fd, POLLOUT, 0};
        int soError = -1;
        socklen_t len = sizeof soError;
        // A failed connection can also count as ready, so writable is not enough: the socket is
        // held if SO_ERROR is 0 too. soError starts at -1 so that a value not filled in is not
        // taken for success.
        if (poll(&p, 1, 0) == 1 && getsockopt(fd, SOL_SOCKET, SO_ERROR, &soError, &len) == 0 && soError == 0) ++held;
    }
    ASSERT_EQ(kill(server.pid(), SIGCONT), 0);
    EXPECT_EQ(held, CONNECTIONS) << "connections the system held for the busy server";

    const std::string body = bodyOf(boardMessage(Player{3, 0x3, "Burst"}, 0, 0));
    // Connection: close makes the server end the connection after its reply, so the loop below can
    // read until recv gives 0 without looking at a length.
    const std::string request =
        "POST /high_score.php HTTP/1.1\r\nHost: 127.0.0.1\r\n"
        "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
        std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    int answered = 0;
    for (int fd : sockets.fds) {
        pollfd p{fd, POLLOUT, 0};
        // MSG_NOSIGNAL turns a connection closed by the server into an error; otherwise SIGPIPE
        // would end the test program. A socket that fails here is skipped and shows up as a
        // missing answer.
        if (poll(&p, 1, 5000) != 1 ||
            send(fd, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size()))
            continue;
        std::string reply;
        char buf[4096];
        for (;;) {
            pollfd in{fd, POLLIN, 0};
            if (poll(&in, 1, 10000) != 1) break;
            const ssize_t n = recv(fd, buf, sizeof buf, 0);
            if (n <= 0) break;
            reply.append(buf, static_cast<size_t>(n));
        }
        if (reply.rfind("HTTP/1.1 200", 0) == 0 && reply.find("\"highcores\"") != std::string::npos) ++answered;
    }
    EXPECT_EQ(answered, CONNECTIONS);
}

// A stream of reports from a few clients; brontel-server dies by SIGKILL in the middle of it. Every report it
// answered must be in the store when it comes back.
TEST(ServerCrash, KillNineLosesNoAnsweredReport) {
    const StorePlace place = freshStorePlace();
    ServerProcess server;
    std::string error;
    ASSERT_TRUE(server.start(place, error)) << error;

    constexpr int CLIENTS = 4;
    // Guards answered, which all client threads write. The counter is atomic because the main
    // thread polls it without the lock.
    std::mutex mutex;
    std::map<std::string, int64_t> answered;  // user id -> best score acknowledged
    std::atomic<int> acknowledged{0};
    std::atomic<bool> stop{false};
    std::vector<std::thread> clients;
    for (int c = 0; c < CLIENTS; ++c) {
        clients.emplace_back([&, c] {
            httplib::Client http("127.0.0.1", server.port());
            // Short timeouts let a client notice the killed server within seconds, so that the
            // joins below finish.
            http.set_connection_timeout(1);
            http.set_read_timeout(2);
            for (int i = 0; !stop; ++i) {
                // Each client cycles through 50 players of its own with rising scores: client 1 at
                // i = 120 is r 100020 with score 130. The same player therefore reports again
                // every 50 rounds, each time with a better score.
                const Player p{static_cast<uint32_t>(c * 100000 + i % 50), 0x5000, "C" + std::to_string(c)};
                const int64_t score = 10 + i;
                httplib::Result res =
                    http.Post("/score.php", bodyOf(reportMessage(p, 4, 1, score)), "application/x-www-form-urlencoded");
                // An unanswered report is not recorded, as it may or may not have been stored.
                if (!res) return;  // the server is gone
                if (res->status != 200) continue;
                std::lock_guard<std::mutex> lock(mutex);
                int64_t& best = answered[p.userId()];
                best = std::max(best, score);
                ++acknowledged;
            }
        });
    }
    while (acknowledged < 300) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The kill comes before stop is set, so the clients are still sending and some reports can be
    // cut off halfway.
    server.kill9();
    stop = true;
    // After the joins nothing writes to answered, so it is read below without the lock.
    for (std::thread& t : clients) t.join();

    std::unique_ptr<ScoreStore> store = place.open();
    ASSERT_TRUE(store);
    int64_t lost = 0;
    for (const auto& a : answered) {
        BoardRow row;
        bool found = false;
        ASSERT_TRUE(store->playerRow(a.first, 4, 1, row, found, error)) << error;
        // A stored score may be higher than the acknowledged one, when the last report was stored
        // but its answer was lost. Lower or absent means a loss: with 130 acknowledged, 180 in the
        // store is fine and 80 is not.
        if (!found || row.score < a.second) ++lost;
    }
    EXPECT_EQ(lost, 0) << "of " << answered.size() << " players, " << acknowledged << " answered reports";
    EXPECT_GE(acknowledged.load(), 300);
}

}  // namespace
