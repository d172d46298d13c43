/*
 * Runs the engine's HTTP client over real loopback sockets and checks what reaches the caller:
 * status, body, tag, error text and the thread of the callback. A cpp-httplib server, listening on
 * its own thread, plays the well-behaved and the slow peer, while a bare socket server sends
 * replies that a proper library would refuse to produce. Answers wait in the director's
 * main-thread queue, so a test first sends, then pumps until its callback has stored the response.
 * Server handlers run on other threads and share only atomics with the test. Without cpp-httplib,
 * a single skipped test takes the place of the suite.
 */
#include <gtest/gtest.h>

#include "engine/core/Director.h"
#include "engine/platform/HttpClient.h"

#ifdef BRONTEL_HAVE_CPP_HTTPLIB

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "support/ServerExchange.h"

namespace {

using engine::HttpClient;
using engine::HttpRequest;
using engine::HttpResponse;
using testing_support::pumpUntil;

// The 512 bytes begin with a zero and include values above 127, so a body handled as a C string
// anywhere on the way would come out empty or cut instead of equal.
std::string everyByteTwice() {
    std::string s;
    for (int r = 0; r < 2; ++r) {
        for (int i = 0; i < 256; ++i) s.push_back(static_cast<char>(i));
    }
    return s;
}

// A port nothing listens on: bound once by us, then released.
int freePort() {
    // The zeroed address leaves the port at 0, which asks the system to choose one. The socket
    // never listens, so a later connection to that port is refused.
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    // Only this call reveals which port was chosen; it comes back in network byte order, hence
    // ntohs below.
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    close(fd);
    return ntohs(addr.sin_port);
}

// Answers one connection with fixed bytes, whatever was asked, then hangs up.
class RawReplyServer {
public:
    // Listening starts before the thread does, so a client may connect as soon as the constructor
    // returns: its connection waits in the backlog until accept takes it.
    explicit RawReplyServer(std::string reply) : reply_(std::move(reply)) {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        listen(fd_, 4);
        socklen_t len = sizeof addr;
        getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        thread_ = std::thread([this] {
            int c = accept(fd_, nullptr, nullptr);
            // Reached when the destructor shuts the listening socket down before a client came.
            if (c < 0) return;
            char buf[4096];
            ssize_t n = recv(c, buf, sizeof buf, 0);  // the request head; enough to answer
            (void)n;
            // MSG_NOSIGNAL turns a write to a client that has already hung up into an error
            // return; otherwise SIGPIPE would end the whole test process. An empty reply sends
            // nothing and goes straight to the hang-up.
            ssize_t sent = ::send(c, reply_.data(), reply_.size(), MSG_NOSIGNAL);
            (void)sent;
            ::shutdown(c, SHUT_RDWR);
            close(c);
        });
    }
    // The shutdown wakes a thread still blocked in accept, so the join returns even if no client
    // connected. The join must come before the members go, because the thread uses fd_ and reply_
    // through this.
    ~RawReplyServer() {
        ::shutdown(fd_, SHUT_RDWR);
        close(fd_);
        thread_.join();
    }
    int port() const { return port_; }

private:
    std::string reply_;
    int fd_ = -1;
    int port_ = 0;
    std::thread thread_;
};

// A loopback server owned by the test, and a clean client and director around it.
class HttpClientTest : public ::testing::Test {
protected:
    // The director and the client are singletons that outlive a test, so both are reset before the
    // server starts.
    void SetUp() override {
        mainThread = std::this_thread::get_id();
        engine::Director::getInstance()->reset();
        HttpClient::getInstance()->shutdown();

        server.set_keep_alive_timeout(1);
        // Joins the body and one header with a bar, so a single string comparison proves that both
        // arrived.
        server.Post("/echo", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(req.body + "|" + req.get_header_value("X-Game"), "text/plain");
        });
        server.Post("/fail", [](const httplib::Request&, httplib::Response& res) {
            res.status = 500;
            res.set_content("server broke", "text/plain");
        });
        server.Post("/garbage", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(everyByteTwice(), "application/octet-stream");
        });
        // Holds the reply for up to 100 steps of 50 ms, that is 5 s, but looks at the stop flag
        // before each step so that a test can release it early.
        server.Post("/slow", [this](const httplib::Request&, httplib::Response& res) {
            ++slowStarted;
            for (int i = 0; i < 100 && !stopping; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
            res.set_content("late", "text/plain");
        });
        server.Post("/busy", [this](const httplib::Request& req, httplib::Response& res) {
            // Raises the high-water mark without a lock. With now = 3 and seen = 2 the exchange
            // stores 3; if another handler stored 4 first, the failed exchange reloads seen as 4
            // and the loop ends.
            int now = ++active;
            int seen = maxActive.load();
            while (now > seen && !maxActive.compare_exchange_weak(seen, now)) {
            }
            // Keeps the handler busy long enough for parallel requests to overlap and be counted.
            std::this_thread::sleep_for(std::chrono::milliseconds(60));
            --active;
            res.set_content(req.body, "text/plain");
        });
        // Binding here, apart from listening, makes the port known before the server thread
        // exists.
        port = server.bind_to_any_port("127.0.0.1");
        ASSERT_GT(port, 0);
        serverThread = std::thread([this] { server.listen_after_bind(); });
        while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    // The order matters: the flag frees handlers stuck in /slow, the client then drops callbacks
    // that point into this fixture, and only then is the server stopped and its thread joined.
    void TearDown() override {
        stopping = true;
        HttpClient::getInstance()->shutdown();
        server.stop();
        // The thread does not exist if SetUp gave up at the port check, since TearDown still runs
        // then.
        if (serverThread.joinable()) serverThread.join();
        engine::Director::getInstance()->reset();
    }

    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port) + path; }

    // Sends one request whose reply lands in `got`, noting the thread it ran on.
    void send(const std::string& target, const std::string& body, const std::string& tag, double timeout = 5.0,
              std::vector<std::string> headers = {}) {
        HttpRequest req;
        req.url = target;
        req.body = body;
        req.tag = tag;
        req.timeoutSeconds = timeout;
        req.headers = std::move(headers);
        // Captures the fixture, so it must not run after the test has ended; the client's shutdown
        // in TearDown sees to that.
        req.callback = [this](const HttpResponse& r) {
            got.push_back(r);
            if (std::this_thread::get_id() != mainThread) ++offMainThread;
        };
        HttpClient::getInstance()->send(std::move(req));
    }

    // Waits, without running a frame, until the answer to the one request sent is queued for the main thread.
    static bool waitAnswered(double seconds = 5.0) {
        // Polls the queue's length and leaves the queue itself alone. Anything queued ends the
        // wait, so this suits just one outstanding request.
        auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (engine::Director::getInstance()->mainThreadQueue().pending() == 0) {
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }

    httplib::Server server;
    std::thread serverThread;
    int port = 0;
    std::atomic<bool> stopping{false};
    std::atomic<int> slowStarted{0};
    std::atomic<int> active{0};
    // The highest value active has reached, raised by the /busy handler.
    std::atomic<int> maxActive{0};
    std::thread::id mainThread;
    // Responses in the order of their callbacks; tests that send several requests in turn clear it
    // between them.
    std::vector<HttpResponse> got;
    int offMainThread = 0;
};

TEST_F(HttpClientTest, PostCarriesBodyHeadersAndTagAndRepliesOnTheMainThread) {
    send(url("/echo"), "name=ace&score=1200", "score", 5.0, {"X-Game: brontel"});
    ASSERT_TRUE(waitAnswered());
    // The transfer is over, but nothing runs until the main thread drains its queue, and until then it is pending.
    EXPECT_TRUE(got.empty());
    EXPECT_EQ(HttpClient::getInstance()->pendingRequests(), 1u);
    ASSERT_TRUE(pumpUntil([&] { return !got.empty(); }));
    const HttpResponse& r = got[0];
    EXPECT_TRUE(r.succeed) << r.errorBuffer;
    EXPECT_EQ(r.responseCode, 200);
    EXPECT_EQ(std::string(r.responseData.begin(), r.responseData.end()), "name=ace&score=1200|brontel");
    EXPECT_EQ(r.tag, "score");
    EXPECT_EQ(r.errorBuffer, "");
    EXPECT_EQ(offMainThread, 0);
}

TEST_F(HttpClientTest, StatusAndBodyAreReportedAsTheServerSentThem) {
    const struct {
        const char* path;
        bool succeed;
        long code;
        std::string body;
    } cases[] = {
        {"/fail", false, 500, "server broke"},
        {"/nowhere", false, 404, ""},
        {"/garbage", true, 200, everyByteTwice()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        got.clear();
        send(url(c.path), "x", c.path);
        ASSERT_TRUE(pumpUntil([&] { return !got.empty(); }));
        const HttpResponse& r = got[0];
        EXPECT_EQ(r.succeed, c.succeed);
        EXPECT_EQ(r.responseCode, c.code);
        EXPECT_EQ(r.tag, c.path);
        // The 404 case is left out of the body checks, because that text is the server library's
        // choice and not the test's.
        if (c.code == 500) {
            EXPECT_EQ(std::string(r.responseData.begin(), r.responseData.end()), c.body);
            EXPECT_NE(r.errorBuffer.find("500"), std::string::npos) << r.errorBuffer;
        }
        if (c.succeed) {
            EXPECT_EQ(std::string(r.responseData.begin(), r.responseData.end()), c.body);
        }
    }
    EXPECT_EQ(offMainThread, 0);
}

TEST_F(HttpClientTest, UnreachableTargetsFailOnTheMainThread) {
    const struct {
        const char* name;
        std::string target;
    } cases[] = {
        {"nothing listening", "http://127.0.0.1:" + std::to_string(freePort()) + "/score.php"},
        {"no URL", ""},
        {"unknown scheme", "nosuchscheme://127.0.0.1/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        got.clear();
        send(c.target, "body", c.name);
        ASSERT_TRUE(pumpUntil([&] { return !got.empty(); }));
        EXPECT_FALSE(got[0].succeed);
        // Code 0 means that no HTTP status was ever received, unlike a 404 or 500, which also
        // count as failures.
        EXPECT_EQ(got[0].responseCode, 0);
        EXPECT_FALSE(got[0].errorBuffer.empty());
        EXPECT_EQ(got[0].tag, c.name);
    }
    EXPECT_EQ(offMainThread, 0);
}

TEST_F(HttpClientTest, MalformedRepliesFailWithoutHarm) {
    const struct {
        const char* name;
        // The first case needs its explicit length: built from the literal alone, the string would
        // end at the embedded zero, after three bytes.
        std::string reply;
    } cases[] = {
        {"not HTTP at all", std::string("\x01\x02\xff\0garbage\r\n\r\n", 16)},
        {"body cut short", "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nonly a bit"},
        {"broken status line", "HTTP/1.1 two hundred\r\n\r\n"},
        {"hang-up before a reply", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new server for each case, as it answers a single connection; its destructor joins the
        // thread before the next case begins.
        RawReplyServer raw(c.reply);
        got.clear();
        send("http://127.0.0.1:" + std::to_string(raw.port()) + "/score.php", "x", c.name);
        ASSERT_TRUE(pumpUntil([&] { return !got.empty(); }));
        // Holds for the shortened body too: its status line says 200, but only 10 of the 100
        // promised bytes arrive. That is why the response code is not checked here.
        EXPECT_FALSE(got[0].succeed);
        EXPECT_FALSE(got[0].errorBuffer.empty());
        EXPECT_EQ(got[0].tag, c.name);
    }
    EXPECT_EQ(offMainThread, 0);
}

TEST_F(HttpClientTest, SlowServerTimesOutWithinTheRequestTimeout) {
    send(url("/slow"), "", "slow", 0.5);
    // The server would answer after 5 s; the failure must come well before that.
    ASSERT_TRUE(pumpUntil([&] { return !got.empty(); }, 3.0));
    EXPECT_FALSE(got[0].succeed);
    EXPECT_EQ(got[0].responseCode, 0);
    // The missing first letter lets the text match both "Timed out" and "timed out".
    EXPECT_NE(got[0].errorBuffer.find("imed out"), std::string::npos) << got[0].errorBuffer;
    EXPECT_EQ(offMainThread, 0);
}

TEST_F(HttpClientTest, ManyRequestsAllArriveOverBoundedConnections) {
    constexpr int kRequests = 10;
    for (int i = 0; i < kRequests; ++i) send(url("/busy"), std::to_string(i), "t" + std::to_string(i));
    ASSERT_TRUE(pumpUntil([&] { return got.size() == kRequests; }, 10.0));
    std::vector<std::string> tags;
    for (const HttpResponse& r : got) {
        EXPECT_TRUE(r.succeed) << r.errorBuffer;
        // Each body is the request's number, so reply "7" must carry tag "t7"; a mismatch would
        // mean answers were swapped between parallel requests.
        EXPECT_EQ("t" + std::string(r.responseData.begin(), r.responseData.end()), r.tag);
        tags.push_back(r.tag);
    }
    std::sort(tags.begin(), tags.end());
    // unique only finds neighbouring duplicates, hence the sort. Ten answers without a repeated
    // tag mean that each request was answered once.
    EXPECT_EQ(std::unique(tags.begin(), tags.end()), tags.end());
    EXPECT_LE(maxActive.load(), HttpClient::kWorkers);
    EXPECT_GE(maxActive.load(), 1);
}

// Slow requests of one lane (a leaderboard that hangs) never hold every worker: a request of another lane
// (a score report) goes through at once, and the lane's own next request waits its turn.
TEST_F(HttpClientTest, ALaneOfHangingRequestsLeavesAWorkerForTheOthers) {
    auto sendIn = [this](int lane, const std::string& path, const std::string& tag) {
        HttpRequest req;
        req.url = url(path);
        req.body = tag;
        req.tag = tag;
        req.lane = lane;
        // Longer than the 5 s /slow can take, so a held request ends with an answer and not with a
        // timeout.
        req.timeoutSeconds = 10.0;
        req.callback = [this](const HttpResponse& r) { got.push_back(r); };
        HttpClient::getInstance()->send(std::move(req));
    };
    for (int i = 0; i < HttpClient::kWorkers; ++i) sendIn(1, "/slow", "board" + std::to_string(i));
    sendIn(0, "/echo", "report");
    ASSERT_TRUE(pumpUntil([&] { return !got.empty(); }, 3.0)) << "the report waited behind the hanging lane";
    // The report can only come first if it got a worker while the slow lane was still held: the
    // wait above is 3 s, and /slow answers after 5 s.
    EXPECT_EQ(got.front().tag, "report");
    EXPECT_TRUE(got.front().succeed) << got.front().errorBuffer;
    EXPECT_EQ(slowStarted.load(), HttpClient::kWorkersPerLane) << "the lane's third request waits for a worker";
    stopping = true;  // let the slow ones answer
    ASSERT_TRUE(pumpUntil([&] { return got.size() == 1u + HttpClient::kWorkers; }, 10.0));
    // The request that was held back did reach the server once its lane had room.
    EXPECT_EQ(slowStarted.load(), HttpClient::kWorkers);
}

TEST_F(HttpClientTest, NothingIsCalledBackAfterShutdown) {
    // One reply already waiting in the main-thread queue...
    send(url("/echo"), "early", "queued");
    ASSERT_TRUE(waitAnswered());
    // ...one transfer in flight and more waiting behind it.
    send(url("/slow"), "", "in flight", 20.0);
    send(url("/slow"), "", "in flight 2", 20.0);
    for (int i = 0; i < 3; ++i) send(url("/echo"), "late", "waiting");
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // Shutting down before the server has seen a slow request would not test a transfer in flight,
    // so wait for the handler to count one.
    while (slowStarted.load() < 1 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_GE(slowStarted.load(), 1);

    HttpClient::getInstance()->shutdown();  // must not wait for the slow server
    EXPECT_EQ(HttpClient::getInstance()->pendingRequests(), 0u);
    // Gives a leftover callback twenty frames in which to show itself, including the early reply
    // that was already queued.
    for (int i = 0; i < 20; ++i) engine::Director::getInstance()->mainLoop(1.f / 60.f);
    EXPECT_TRUE(got.empty());

    // The client starts afresh.
    send(url("/echo"), "again", "after");
    ASSERT_TRUE(pumpUntil([&] { return !got.empty(); }));
    // Being first in the list also shows that no answer from before the shutdown slipped in ahead.
    EXPECT_EQ(got[0].tag, "after");
    EXPECT_TRUE(got[0].succeed);
}

}  // namespace

#else

// Keeps the suite visible as skipped in such a build, where it would otherwise vanish from the
// results.
TEST(HttpClientTest, NeedsCppHttplib) {
    GTEST_SKIP() << "built without the cpp-httplib test server";
}

#endif
