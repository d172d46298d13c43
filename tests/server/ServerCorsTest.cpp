// Which browser pages the score server answers (the browser build's page calls it from another origin): the
// policy's matching, its option, and the headers over HTTP, preflight included.
#include <gtest/gtest.h>
#include <httplib.h>

#include <string>
#include <vector>

#include "ServerHarness.h"
#include "server/CorsPolicy.h"
#include "server/ServerOptions.h"

namespace {

using kavro::server::CorsPolicy;
using namespace server_test;

struct OriginCase {
    const char* name;
    std::vector<std::string> allowed;  // empty: the default
    const char* origin;
    const char* expected;  // the Access-Control-Allow-Origin value, "" for none
};

// A named or loopback page gets its own origin echoed back, while "*" is answered as "*" itself.
// The near misses show that scheme, host and port all count: a longer host that begins with the
// loopback address, a port with a letter in it and https in place of http each get nothing. Naming
// a site replaces the loopback default instead of adding to it.
TEST(CorsPolicy, AnswersTheOriginsItAllowsAndNoOther) {
    const std::vector<std::string> site = {"https://play.example.org"};
    const OriginCase cases[] = {
        {"the loopback page on any port", {}, "http://127.0.0.1:8123", "http://127.0.0.1:8123"},
        {"localhost too", {}, "http://localhost:3000", "http://localhost:3000"},
        {"the scheme's own port", {}, "http://127.0.0.1", "http://127.0.0.1"},
        {"a host that only starts like it", {}, "http://127.0.0.1.evil.example:80", ""},
        {"a port that is not a number", {}, "http://127.0.0.1:80x", ""},
        {"another scheme", {}, "https://127.0.0.1:8123", ""},
        {"a page elsewhere", {}, "https://play.example.org", ""},
        {"no origin: not a browser", {}, "", ""},
        {"a sandboxed page", {"*"}, "null", ""},
        {"a named site", site, "https://play.example.org", "https://play.example.org"},
        {"the named site on another port", site, "https://play.example.org:8443", ""},
        {"the loopback page once a site is named", site, "http://127.0.0.1:8123", ""},
        {"every page", {"*"}, "https://anywhere.example", "*"},
    };
    for (const OriginCase& c : cases) {
        // An empty list here stands for the default constructor. Passing the empty list to the
        // policy would be another case, the one the option value none produces.
        const CorsPolicy policy = c.allowed.empty() ? CorsPolicy() : CorsPolicy(c.allowed);
        EXPECT_EQ(policy.allowOriginFor(c.origin), c.expected) << c.name;
    }
}

TEST(CorsPolicy, TheOptionTakesOriginsAndRefusesWhatIsNotOne) {
    kavro::server::ServerOptions opt;
    std::string error;
    ASSERT_TRUE(kavro::server::parseServerOptions({}, opt, error)) << error;
    EXPECT_EQ(opt.allowOrigins, CorsPolicy::loopbackPages());

    // opt still holds the loopback default from the parse above. The result has just the two named
    // origins, in the order given, so the first use of the option drops the default and the second
    // adds to the list.
    ASSERT_TRUE(kavro::server::parseServerOptions(
        {"--allow-origin", "https://play.example.org", "--allow-origin", "http://10.0.0.5:*"}, opt, error))
        << error;
    EXPECT_EQ(opt.allowOrigins, (std::vector<std::string>{"https://play.example.org", "http://10.0.0.5:*"}));

    ASSERT_TRUE(kavro::server::parseServerOptions({"--allow-origin", "none"}, opt, error)) << error;
    EXPECT_TRUE(opt.allowOrigins.empty());

    // In turn: no scheme, a path after the host, a scheme other than http or https, and no host at
    // all.
    for (const char* bad : {"play.example.org", "https://play.example.org/game", "ftp://x", "https://"}) {
        EXPECT_FALSE(kavro::server::parseServerOptions({"--allow-origin", bad}, opt, error)) << bad;
        EXPECT_NE(error.find("--allow-origin"), std::string::npos) << error;
    }
}

// Each member needs the one before it: the store opens in the place, the server works on the
// store, and the client needs the server's port. Destruction runs the other way, so the server
// stops before its store goes.
class ServerCors : public ::testing::Test {
protected:
    StorePlace place = freshStorePlace();
    std::unique_ptr<kavro::server::ScoreStore> store = place.open();
    LoopbackServer server{*store, testSettings()};
    httplib::Client http{"127.0.0.1", server.port()};
};

TEST_F(ServerCors, AnAllowedPageMayReadTheAnswerAndAnotherMayNot) {
    // A signed board request, so that the status is 200 and the two answers differ by their origin
    // alone.
    const std::string body = bodyOf(boardMessage(Player{7, 1700000000000ull, "web"}, 1, 1));
    auto from = [&](const char* origin) {
        return http.Post("/high_score.php", httplib::Headers{{"Origin", origin}}, body,
                         "application/x-www-form-urlencoded");
    };
    auto mine = from("http://127.0.0.1:8765");
    ASSERT_TRUE(mine);
    EXPECT_EQ(mine->status, 200);
    EXPECT_EQ(mine->get_header_value("Access-Control-Allow-Origin"), "http://127.0.0.1:8765");
    // The answer depends on the Origin header, and Vary keeps a cache from giving one page's
    // answer to another.
    EXPECT_EQ(mine->get_header_value("Vary"), "Origin");

    // Answered all the same (the browser is the one that withholds it), without the permission.
    auto other = from("https://elsewhere.example");
    ASSERT_TRUE(other);
    EXPECT_EQ(other->status, 200);
    EXPECT_FALSE(other->has_header("Access-Control-Allow-Origin"));
}

TEST_F(ServerCors, APreflightSaysWhatMayComeOnlyToAnAllowedPage) {
    auto ask = [&](const char* origin) {
        return http.Options("/score.php", httplib::Headers{{"Origin", origin},
                                                           {"Access-Control-Request-Method", "POST"},
                                                           {"Access-Control-Request-Headers", "content-type"}});
    };
    auto mine = ask("http://localhost:8080");
    ASSERT_TRUE(mine);
    EXPECT_EQ(mine->status, 204);
    EXPECT_EQ(mine->get_header_value("Access-Control-Allow-Origin"), "http://localhost:8080");
    EXPECT_EQ(mine->get_header_value("Access-Control-Allow-Methods"), "POST");
    EXPECT_NE(mine->get_header_value("Access-Control-Allow-Headers").find("Content-Type"), std::string::npos);

    // The refusal lies in the absent headers, and no status is checked. Without them a browser
    // does not send the request it asked about.
    auto other = ask("https://elsewhere.example");
    ASSERT_TRUE(other);
    EXPECT_FALSE(other->has_header("Access-Control-Allow-Origin"));
    EXPECT_FALSE(other->has_header("Access-Control-Allow-Methods"));
}

}  // namespace
