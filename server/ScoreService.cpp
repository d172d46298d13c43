/*
 * Answers the game's HTTP requests: score reports go into the store and leaderboard queries come
 * back as JSON. install() binds both POST paths to one shared handler, which sets the cross-origin
 * headers, asks the rate limiter, reads the body up to the protocol's limit and then calls
 * report() or leaderboard(). Those two have the reader check the body before they use the store,
 * and return a Reply without touching the HTTP objects. A refused message keeps the reader's
 * status; a store failure becomes 503, with its details going only to the log.
 */
#include "server/ScoreService.h"

#include <httplib.h>

#include <cstdio>
#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "game/model/ScoreProtocol.h"

namespace kavro {
namespace server {

namespace {

using json = nlohmann::json;
namespace proto = kavro::ScoreProtocol;

// dump() throws on text that is not UTF-8, so reasons are built from fixed words and numbers and
// should not quote what a client sent.
std::string errorBody(const std::string& reason) {
    return json{{"error", reason}}.dump();
}

std::string clientAddress(const httplib::Request& req, bool trustForwardedFor) {
    if (trustForwardedFor) {
        const std::string forwarded = req.get_header_value("X-Forwarded-For");
        if (!forwarded.empty()) {
            // The first entry is the client as the balancer saw it.
            std::string first = forwarded.substr(0, forwarded.find(','));
            // Trims spaces, so " a , b" gives "a". If the first entry is blank, `a` is npos and
            // the peer address of the connection is used instead.
            const size_t a = first.find_first_not_of(' '), b = first.find_last_not_of(' ');
            if (a != std::string::npos) return first.substr(a, b - a + 1);
        }
    }
    return req.remote_addr;
}

}  // namespace

// The reader keeps a reference to `bounds`, so that object must outlive the service.
ScoreService::ScoreService(ScoreStore& store, const StageBounds& bounds, const ServiceSettings& settings)
    : store_(store),
      settings_(settings),
      reader_(bounds, settings.key, settings.multiplier),
      limiter_(settings.ratePerSecond, settings.burst),
      cors_(settings.allowedOrigins) {}

ScoreService::Reply ScoreService::refuse(const Rejection& why) const {
    return Reply{why.status, errorBody(why.reason)};
}

ScoreService::Reply ScoreService::report(const std::string& body) {
    Report r;
    Rejection why;
    if (!reader_.readReport(body, r, why)) return refuse(why);
    std::string error;
    if (!store_.submit(r, error)) {
        engine::Log::error("a report could not be stored: %s", error.c_str());
        return Reply{503, errorBody("the report could not be stored; send it again later")};
    }
    return Reply{200, "{\"ok\":true}"};
}

ScoreService::Reply ScoreService::leaderboard(const std::string& body) {
    BoardQuery q;
    Rejection why;
    if (!reader_.readBoardQuery(body, q, why)) return refuse(why);
    std::vector<BoardRow> rows;
    std::string error;
    if (!store_.top(q.stage, q.mode, settings_.boardSize, rows, error)) {
        engine::Log::error("a leaderboard could not be read: %s", error.c_str());
        return Reply{503, errorBody("the leaderboard could not be read")};
    }
    // A player outside the top rows gets their own row added at the end: with a board size of 100
    // and a player ranked 250, that row follows the list with its real rank. A player without a
    // row gets the plain list, still with 200.
    bool listed = false;
    for (const BoardRow& row : rows) listed = listed || row.userId == q.userId;
    if (!listed) {
        BoardRow own;
        bool found = false;
        if (!store_.playerRow(q.userId, q.stage, q.mode, own, found, error)) {
            engine::Log::error("a player's row could not be read: %s", error.c_str());
            return Reply{503, errorBody("the leaderboard could not be read")};
        }
        if (found) rows.push_back(std::move(own));
    }
    json list = json::array();
    for (const BoardRow& row : rows)
        list.push_back({{"rank", row.rank}, {"name", row.name}, {"score", row.score}, {"user_id", row.userId}});
    // The replace handler puts a substitute character where a stored name is not valid UTF-8; the
    // default would throw and lose the whole board.
    return Reply{200, json{{"highcores", std::move(list)}}.dump(-1, ' ', false, json::error_handler_t::replace)};
}

// The handlers keep `this` and run later, so the service must live as long as the server may call
// them.
void ScoreService::install(httplib::Server& server) {
    // A page from another origin (the browser build) may read the answers only when the server says so.
    auto allowPage = [this](const httplib::Request& req, httplib::Response& res) {
        const std::string allowed = cors_.allowOriginFor(req.get_header_value("Origin"));
        // Set before the early return, because the answer depends on the origin even when that
        // origin is not allowed, and a cache must know it.
        res.set_header("Vary", "Origin");
        if (allowed.empty()) return false;
        res.set_header("Access-Control-Allow-Origin", allowed);
        return true;
    };
    using Endpoint = Reply (ScoreService::*)(const std::string&);
    // Taking a member pointer lets both endpoints share the same limits, headers and logging. The
    // ContentReader form leaves reading the body to this code, so a request can be refused before
    // its body is read.
    auto handler = [this, allowPage](Endpoint endpoint) {
        return [this, endpoint, allowPage](const httplib::Request& req, httplib::Response& res,
                                           const httplib::ContentReader& content) {
            // Comes before the first possible answer, so that an allowed page can read the
            // refusals too. The result is ignored: a request from another origin is still served,
            // just without the allowing header.
            allowPage(req, res);
            const std::string from = clientAddress(req, settings_.trustForwardedFor);
            auto answer = [&](const Reply& reply) {
                res.status = reply.status;
                res.set_content(reply.body, "application/json");
                if (reply.status != 200 && settings_.logRejections) {
                    // Every reply other than 200 has a body from errorBody(), so it parses to an
                    // object; value() would throw on anything else.
                    const std::string reason = json::parse(reply.body, nullptr, false).value("error", "");
                    engine::Log::warning("%d %s from %s: %s", reply.status, req.path.c_str(), from.c_str(),
                                         reason.c_str());
                } else if (reply.status == 200 && engine::Log::shows(engine::Log::Level::Debug)) {
                    engine::Log::debug("%d %s from %s", reply.status, req.path.c_str(), from.c_str());
                }
            };
            if (!limiter_.allow(from)) {
                res.set_header("Retry-After", "1");
                answer(Reply{429, errorBody("too many requests from this address; try again in a second")});
                return;
            }
            const Reply tooLarge{413, errorBody("the body is over the protocol's limit of " +
                                                std::to_string(proto::MAX_BODY) + " bytes")};
            // A missing Content-Length reads as 0 and passes, so the counting below must still
            // enforce the limit.
            if (req.get_header_value<uint64_t>("Content-Length") > proto::MAX_BODY) {
                // Part of the body is still unread, so the connection cannot go on to carry
                // another request.
                res.set_header("Connection", "close");
                answer(tooLarge);
                return;
            }
            std::string body;
            bool over = false;
            content([&](const char* data, size_t length) {
                // Tested before the append, so `body` never grows past MAX_BODY. Returning false
                // stops the reading, and `over` records why.
                if (body.size() + length > proto::MAX_BODY) {
                    over = true;
                    return false;
                }
                body.append(data, length);
                return true;
            });
            if (over) {
                res.set_header("Connection", "close");
                answer(tooLarge);
                return;
            }
            answer((this->*endpoint)(body));
        };
    };
    server.Post(proto::SCORE_PATH, handler(&ScoreService::report));
    server.Post(proto::HIGH_SCORE_PATH, handler(&ScoreService::leaderboard));
    // The browser's question before a POST that is not a plain form: which methods and headers may come.
    server.Options(R"(/.*)", [allowPage](const httplib::Request& req, httplib::Response& res) {
        // The status is 204 either way; for an origin that is not allowed the missing headers tell
        // the browser not to send the POST.
        res.status = 204;
        if (!allowPage(req, res)) return;
        res.set_header("Access-Control-Allow-Methods", "POST");
        res.set_header("Access-Control-Allow-Headers", "Content-Type");
        // The browser may reuse this answer for 600 seconds, ten minutes, before it asks again.
        res.set_header("Access-Control-Max-Age", "600");
    });
    // For a load balancer's health check.
    server.Get("/health", [](const httplib::Request&, httplib::Response& res) { res.set_content("ok", "text/plain"); });
}

}  // namespace server
}  // namespace kavro
