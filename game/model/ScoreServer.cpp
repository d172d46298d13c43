// The score-server side of the model: the report and leaderboard messages, their scrambled form-field body,
// the POSTs, the reports kept until the server has them, and the reading of the leaderboard reply.
#include <cinttypes>
#include <climits>
#include <cstdio>
#include <functional>
#include <map>
#include <utility>

#include "engine/core/Log.h"
#include "engine/platform/HttpClient.h"
#include "engine/platform/KeyValueStore.h"
#include "game/model/ByteScramble.h"
#include "game/model/GameModel.h"
#include "game/model/KStringUtils.h"
#include "game/model/ScoreProtocol.h"

namespace kavro {

namespace {

using json = nlohmann::json;

// Standard JSON string escaping, everything outside ASCII as \u escapes: the message stays plain ASCII and a
// name cannot change its structure. Bytes that are not UTF-8 become U+FFFD.
std::string quoted(const std::string& text) {
    return json(text).dump(-1, ' ', true, json::error_handler_t::replace);
}

std::string joined(const std::vector<IntVal>& list) {
    std::string out;
    for (size_t i = 0; i < list.size(); ++i) {
        if (i) out += ',';
        out += std::to_string(list[i].getVal());
    }
    return out;
}

std::string hex(uint64_t v) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "%" PRIx64, v);
    return buf;
}

// Builds {"k":v,...} in call order, without spaces.
class MessageWriter {
public:
    MessageWriter() : text_("{") {}
    MessageWriter& number(const char* key, const std::string& decimal) { return field(key, decimal); }
    MessageWriter& text(const char* key, const std::string& value) { return field(key, quoted(value)); }
    std::string done() { return text_ + "}"; }

private:
    MessageWriter& field(const char* key, const std::string& value) {
        if (text_.size() > 1) text_ += ',';
        text_ += '"';
        text_ += key;
        text_ += "\":";
        text_ += value;
        return *this;
    }
    std::string text_;
};

bool isHttpAddress(const std::string& address) {
    auto starts = [&address](const char* prefix) { return address.rfind(prefix, 0) == 0; };
    return (starts("http://") && address.size() > 7) || (starts("https://") && address.size() > 8);
}

bool isInt(const json& v) {
    if (v.is_number_unsigned()) return v.get<uint64_t>() <= static_cast<uint64_t>(INT_MAX);
    if (v.is_number_integer()) {
        int64_t i = v.get<int64_t>();
        return i >= INT_MIN && i <= INT_MAX;
    }
    return false;
}

}  // namespace

uint32_t GameModel::scoreIntegrityWord() const {
    return ScoreProtocol::integrityWord(userRandom, userStartTime, static_cast<uint32_t>(currentStage),
                                        scoreStageMultiplier, scoreServerKey);
}

std::string GameModel::scoreMessage() const {
    return MessageWriter()
        .number("r", std::to_string(userRandom))
        .text("t", hex(userStartTime))
        .number("lvl", std::to_string(currentStage))
        .number("playMode", playMode == 1 ? "0" : "1")
        .text("ip", ip)
        .text("stars", joined(stars))
        .text("displayName", displayName)
        .text("country", country)
        .number("score", std::to_string(bestScore.getVal()))
        .text("info", joined(bossTimes))
        .text("scores", joined(finalScores))
        .text("platform", "android")
        .text("platformID", platformId)
        .number("res", wideScreen ? "1" : "0")
        .number("h", std::to_string(scoreIntegrityWord()))
        .done();
}

std::string GameModel::highScoreMessage() const {
    return MessageWriter()
        .number("r", std::to_string(userRandom))
        .text("t", hex(userStartTime))
        .number("lvl", std::to_string(currentStage))
        .number("playMode", playMode == 1 ? "0" : "1")
        .text("platform", "android")
        .number("h", std::to_string(scoreIntegrityWord()))
        .done();
}

std::string GameModel::scoreRequestBody(const std::string& message) {
    return ScoreProtocol::encodeBody(message);
}

std::string GameModel::scoreServerName() const {
    std::string name = scoreServerAddress;
    size_t scheme = name.find("://");
    size_t hostStart = scheme == std::string::npos ? 0 : scheme + 3;
    size_t pathStart = name.find_first_of("/?#", hostStart);
    if (pathStart != std::string::npos) name.resize(pathStart);
    size_t at = name.rfind('@');
    if (at != std::string::npos && at >= hostStart) name.erase(hostStart, at + 1 - hostStart);
    return name;
}

namespace {

using ResponseHook = std::function<void(const engine::HttpResponse&)>;

// Reports and leaderboard requests go in lanes of their own, so a hanging leaderboard never holds a report back.
constexpr int REPORT_LANE = 0;
constexpr int LEADERBOARD_LANE = 1;

// False when the request could not be sent at all (then nothing is called back).
bool sendScoreRequest(const GameModel& model, const char* path, const char* tag, int lane, const std::string& message,
                      std::string noReplyText, GameModel::ScoreCallback callback, ResponseHook onResponse = {}) {
    const std::string server = model.scoreServerName();
    if (!isHttpAddress(model.scoreServerAddress)) {
        engine::Log::warning("score server address \"%s\" is not an http(s) address; %s not sent", server.c_str(), tag);
        return false;
    }
    std::string body = GameModel::scoreRequestBody(message);
    if (body.empty()) {
        engine::Log::warning("score server %s: message of %zu bytes is too large; %s not sent", server.c_str(),
                             message.size(), tag);
        return false;
    }
    std::string address = model.scoreServerAddress;
    while (!address.empty() && address.back() == '/') address.pop_back();

    engine::HttpRequest request;
    request.url = address + path;
    request.body = std::move(body);
    request.tag = tag;
    request.lane = lane;
    request.timeoutSeconds = model.scoreServerTimeout;
    request.callback = [server, address, noReplyText = std::move(noReplyText), callback = std::move(callback),
                        onResponse = std::move(onResponse)](const engine::HttpResponse& response) {
        if (onResponse) onResponse(response);
        if (!response.succeed) {
            // The reason may quote the address; never with a user name or password in it.
            std::string why = response.errorBuffer.empty() ? "no body" : response.errorBuffer;
            if (address != server) {
                for (size_t at = why.find(address); at != std::string::npos; at = why.find(address, at + 1))
                    why.replace(at, address.size(), server);
            }
            // A body that came with an error status is the server's or a proxy's error page, not a reply: a
            // leaderboard read from a 500 would be shown as the board.
            if (response.responseCode != 0)
                engine::Log::warning("score server %s: %s failed (%s); its body is not read as a reply", server.c_str(),
                                     response.tag.c_str(), why.c_str());
            else
                engine::Log::warning("score server %s: %s got no reply (%s)", server.c_str(), response.tag.c_str(),
                                     why.c_str());
            if (callback) callback(noReplyText);
            return;
        }
        if (!callback) return;
        const std::vector<char>& data = response.responseData;
        if (data.empty()) {
            callback(noReplyText);
            return;
        }
        if (data.size() >= GameModel::BUFFER_SIZE) {
            engine::Log::warning("score server %s: reply of %zu bytes to %s is too large (limit %zu); ignored",
                                 server.c_str(), data.size(), response.tag.c_str(), GameModel::BUFFER_SIZE - 1);
            callback(noReplyText);
            return;
        }
        // The reply is read as a C string: it ends at its first NUL.
        size_t end = 0;
        while (end < data.size() && data[end] != '\0') ++end;
        callback(std::string(data.data(), end));
    };
    engine::HttpClient::getInstance()->send(std::move(request));
    return true;
}

// The kept reports are one stored blob, scrambled like the other records: {"<stage>_<mode>": message, ...}.
std::map<std::string, std::string> readPending() {
    std::map<std::string, std::string> out;
    engine::KeyValueStore& kv = engine::KeyValueStore::getInstance();
    std::vector<uint8_t> bytes = kv.getDataForKey(GameModel::KEY_PENDING_SCORES);
    if (bytes.empty()) return out;
    k_decodeBuff(bytes.data(), bytes.size());
    json doc = json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (!doc.is_object()) {
        engine::Log::warning("the kept score reports cannot be read; they are dropped");
        kv.deleteValueForKey(GameModel::KEY_PENDING_SCORES);
        return out;
    }
    for (auto it = doc.begin(); it != doc.end(); ++it)
        if (it->is_string()) out[it.key()] = it->get<std::string>();
    return out;
}

void writePending(const std::map<std::string, std::string>& pending) {
    engine::KeyValueStore& kv = engine::KeyValueStore::getInstance();
    if (pending.empty()) {
        kv.deleteValueForKey(GameModel::KEY_PENDING_SCORES);
        return;
    }
    const std::string text = json(pending).dump(-1, ' ', false, json::error_handler_t::replace);
    std::vector<uint8_t> bytes(text.begin(), text.end());
    k_encodeBuff(bytes.data(), bytes.size());
    kv.setDataForKey(GameModel::KEY_PENDING_SCORES, bytes);
}

// Whether the server is done with a report: it has it, or it will never take this one.
bool settled(const engine::HttpResponse& response) {
    const long code = response.responseCode;
    if (code >= 200 && code < 300) return true;
    return code >= 400 && code < 500 && code != 408 && code != 429;
}

}  // namespace

std::map<std::string, std::string> GameModel::pendingScoreReports() const {
    return readPending();
}

namespace {

// Sends one kept report; when the server settles it, it leaves the store unless a newer one took its place.
void sendKept(GameModel& model, std::map<std::string, std::string>& inFlight, const std::string& key,
              const std::string& message, GameModel::ScoreCallback callback) {
    const std::string server = model.scoreServerName();
    auto onResponse = [&inFlight, key, message, server](const engine::HttpResponse& response) {
        auto flying = inFlight.find(key);
        if (flying != inFlight.end() && flying->second == message) inFlight.erase(flying);
        if (!settled(response)) return;
        if (response.responseCode >= 400) {
            const std::string reason(response.responseData.begin(), response.responseData.end());
            engine::Log::warning("score server %s refused a report (HTTP %ld: %s); it is not sent again",
                                 server.c_str(), response.responseCode, reason.substr(0, 200).c_str());
        }
        std::map<std::string, std::string> pending = readPending();
        auto kept = pending.find(key);
        if (kept != pending.end() && kept->second == message) {
            pending.erase(kept);
            writePending(pending);
        }
    };
    if (sendScoreRequest(model, GameModel::SCORE_PATH, GameModel::SCORE_TAG, REPORT_LANE, message,
                         GameModel::SCORE_NO_REPLY, std::move(callback), std::move(onResponse))) {
        inFlight[key] = message;
    } else if (GameModel::scoreRequestBody(message).empty()) {
        // It can never be sent: keeping it would only say so again at every exchange.
        std::map<std::string, std::string> pending = readPending();
        pending.erase(key);
        writePending(pending);
    }
}

}  // namespace

void GameModel::sendPendingScoreReports() {
    if (!scoreReportsEnabled) return;
    for (const auto& kept : readPending()) {
        auto flying = reportsInFlight_.find(kept.first);
        if (flying != reportsInFlight_.end() && flying->second == kept.second) continue;
        sendKept(*this, reportsInFlight_, kept.first, kept.second, nullptr);
    }
}

void GameModel::saveScore(ScoreCallback callback) {
    if (!scoreReportsEnabled) return;
    const std::string message = scoreMessage();
    const std::string key = std::to_string(currentStage) + "_" + (playMode == 1 ? "0" : "1");
    // Kept before it is sent: the process may end before the reply comes.
    std::map<std::string, std::string> pending = readPending();
    pending[key] = message;
    writePending(pending);
    sendKept(*this, reportsInFlight_, key, message, std::move(callback));
    sendPendingScoreReports();
}

void GameModel::loadAndroidHighScore(ScoreCallback callback) {
    // Kept reports go out with every exchange. They go first but do not hold the board back (another lane, so
    // a hanging report cannot keep the board from showing): the board may still come back without them, and
    // the next one has them.
    sendPendingScoreReports();
    sendScoreRequest(*this, HIGH_SCORE_PATH, HIGH_SCORE_TAG, LEADERBOARD_LANE, highScoreMessage(), std::string(),
                     std::move(callback));
}

void GameModel::showHighScore(int timeType, const std::vector<ScoreItemData>& rows) {
    if (highScoreView_) highScoreView_->showHighScore(timeType, rows);
}

void GameModel::showUserRank(int rank, int score) {
    if (highScoreView_) highScoreView_->showUserRank(rank, score);
}

bool GameModel::parseHighScoreReply(const std::string& text, std::vector<ScoreItemData>& rows, int& playerRank,
                                    std::string* error) const {
    auto fail = [this, error](const std::string& why) {
        if (error) *error = "score server " + scoreServerName() + ": leaderboard reply rejected (" + why + ")";
        return false;
    };
    json doc = json::parse(text, nullptr, false);
    if (doc.is_discarded()) return fail("not valid JSON");
    if (!doc.is_object()) return fail("not a JSON object");
    auto list = doc.find("highcores");
    if (list == doc.end()) return fail("no \"highcores\"");
    if (!list->is_array()) return fail("\"highcores\" is not an array");

    const std::string me = getUserId();
    std::vector<ScoreItemData> out;
    out.reserve(list->size());
    int mine = 0;
    for (size_t i = 0; i < list->size(); ++i) {
        const json& row = (*list)[i];
        const std::string where = "row " + std::to_string(i);
        if (!row.is_object()) return fail(where + " is not an object");
        auto rank = row.find("rank");
        if (rank == row.end() || !isInt(*rank)) return fail(where + ": \"rank\" is not an integer");
        int place = rank->get<int>();
        if (place < 0 || place == INT_MAX) return fail(where + ": \"rank\" is out of range");
        auto score = row.find("score");
        if (score == row.end() || !isInt(*score)) return fail(where + ": \"score\" is not an integer");
        auto name = row.find("name");
        if (name != row.end() && !name->is_string() && !name->is_null())
            return fail(where + ": \"name\" is not a string");
        auto id = row.find("user_id");
        if (id != row.end() && !id->is_string() && !id->is_null()) return fail(where + ": \"user_id\" is not a string");

        ScoreItemData item;
        item.rank = place + 1;
        item.name = (name != row.end() && name->is_string()) ? name->get<std::string>() : std::string();
        if (item.name.empty()) item.name = "no name";
        item.score = score->get<int>();
        if (id != row.end() && id->is_string() && id->get_ref<const std::string&>() == me) mine = item.rank;
        out.push_back(std::move(item));
    }
    rows = std::move(out);
    playerRank = mine;
    return true;
}

void GameModel::onHighScoreReply(const std::string& text) {
    // Said at once: the screen would otherwise wait out its loading time for an answer that has come.
    if (text.empty()) {
        if (highScoreView_) highScoreView_->showNoReply();
        return;
    }
    std::vector<ScoreItemData> rows;
    int rank = 0;
    std::string error;
    if (!parseHighScoreReply(text, rows, rank, &error)) {
        engine::Log::warning("%s", error.c_str());
        if (highScoreView_) highScoreView_->showNoReply();
        return;
    }
    showHighScore(1, rows);
    showUserRank(rank, leaderboardBestScore());
}

}  // namespace kavro
