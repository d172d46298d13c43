/*
 * Turns a request body into a checked Report or BoardQuery, or into a Rejection that names the
 * first fault met. Both public readers start alike: decodeMessage() decodes the body and parses
 * the JSON, then readIdentity() reads the fields for player, stage and mode and compares the
 * integrity word. readReport() goes on to read the other fields by type, then checks the lists,
 * the score and the texts. A check that fails fills `why` before it returns, so callers only pass
 * the failure on. The output is written after the last check, so a refused request leaves it
 * untouched.
 */
#include "server/RequestReader.h"

#include <nlohmann/json.hpp>

#include "game/model/ScoreProtocol.h"

namespace kavro {
namespace server {

namespace {

using json = nlohmann::json;
namespace proto = kavro::ScoreProtocol;

// 400 answers a message of the wrong shape, including an identity field out of range; 422 answers
// one that reads well but holds a value outside the limits. A list can give both: in "stars",
// "3,x" gets 400 and "3,4" gets 422.
constexpr int BAD_REQUEST = 400;
constexpr int FORBIDDEN = 403;
constexpr int TOO_LARGE = 413;
constexpr int UNPROCESSABLE = 422;

// The constant false lets a check fill the reason and fail in one expression, as in `ok ||
// reject(...)`.
bool reject(Rejection& why, int status, std::string reason) {
    why.status = status;
    why.reason = std::move(reason);
    return false;
}

std::string quoted(const char* key) {
    return std::string("\"") + key + "\"";
}

bool decodeMessage(const std::string& body, json& doc, Rejection& why) {
    std::string message;
    switch (proto::decodeBody(body, message)) {
        case proto::BodyError::NO_FIELD:
            return reject(why, BAD_REQUEST, "the body is not the form field \"data\"");
        case proto::BodyError::TOO_LARGE:
            return reject(why, TOO_LARGE,
                          "the message is over the protocol's " + std::to_string(proto::BUFFER_SIZE - 1) + " bytes");
        case proto::BodyError::BAD_SCRAMBLING:
            return reject(why, BAD_REQUEST, "the field does not unscramble to a plain ASCII message");
        case proto::BodyError::NONE:
            break;
    }
    // With exceptions switched off, a syntax error comes back as a discarded value instead of a
    // throw.
    doc = json::parse(message, nullptr, false);
    if (doc.is_discarded()) return reject(why, BAD_REQUEST, "the message is not valid JSON");
    if (!doc.is_object()) return reject(why, BAD_REQUEST, "the message is not a JSON object");
    return true;
}

// The pointer leads into `doc`, so it is good only while `doc` lives unchanged. On null, `why` is
// already filled and the caller just returns false.
const json* find(const json& doc, const char* key, Rejection& why) {
    auto it = doc.find(key);
    if (it == doc.end()) {
        reject(why, BAD_REQUEST, quoted(key) + " is missing");
        return nullptr;
    }
    return &*it;
}

bool readUnsigned(const json& doc, const char* key, uint64_t max, uint64_t& out, Rejection& why) {
    const json* v = find(doc, key, why);
    if (!v) return false;
    // The parser stores whole numbers from 0 up as unsigned, so -1, 1.0 and "1" all fail the type
    // test before get() could convert them.
    if (!v->is_number_unsigned() || v->get<uint64_t>() > max)
        return reject(why, BAD_REQUEST, quoted(key) + " must be an integer from 0 to " + std::to_string(max));
    out = v->get<uint64_t>();
    return true;
}

bool readSigned(const json& doc, const char* key, int64_t& out, Rejection& why) {
    const json* v = find(doc, key, why);
    if (!v) return false;
    // A whole number from 0 up is stored as unsigned, so one above INT64_MAX, such as
    // 9223372036854775808, would turn negative in get<int64_t>() without this test.
    if (!v->is_number_integer() || (v->is_number_unsigned() && v->get<uint64_t>() > INT64_MAX))
        return reject(why, BAD_REQUEST, quoted(key) + " must be a 64-bit integer");
    out = v->get<int64_t>();
    return true;
}

bool readString(const json& doc, const char* key, std::string& out, Rejection& why) {
    const json* v = find(doc, key, why);
    if (!v) return false;
    if (!v->is_string()) return reject(why, BAD_REQUEST, quoted(key) + " must be a string");
    out = v->get<std::string>();
    return true;
}

// Code points a name must not carry: controls, line breaks of other scripts, and the marks that reorder text
// around them on the leaderboard.
bool hostile(uint32_t cp) {
    // 0x20, the plain space, is the lowest code point that passes. 0x7F to 0x9F are delete and the
    // second block of controls, 0x2028 and 0x2029 separate lines and paragraphs, 0x202A to 0x202E
    // and 0x2066 to 0x2069 steer text direction, and 0xFEFF is the byte order mark.
    return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F) || cp == 0x2028 || cp == 0x2029 || (cp >= 0x202A && cp <= 0x202E) ||
           (cp >= 0x2066 && cp <= 0x2069) || cp == 0xFEFF;
}

// Checks a text field: UTF-8, no hostile code point, at most maxChars code points and maxBytes bytes.
bool checkText(const char* key, const std::string& text, size_t maxChars, size_t maxBytes, Rejection& why) {
    // The byte limit comes first, so the walk below never covers more than maxBytes.
    if (text.size() > maxBytes)
        return reject(why, UNPROCESSABLE, quoted(key) + " is longer than " + std::to_string(maxBytes) + " bytes");
    size_t chars = 0;
    for (size_t i = 0; i < text.size(); ++chars) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // The top bits of the lead byte tell how many bytes follow: 0xC3 >> 5 is 6, so one does. 9
        // marks a byte that cannot start a character. The next test also refuses a sequence cut
        // short by the end of the text, before text[i + k] is read.
        size_t extra = lead < 0x80 ? 0 : (lead >> 5) == 6 ? 1 : (lead >> 4) == 14 ? 2 : (lead >> 3) == 30 ? 3 : 9;
        if (extra == 9 || i + extra >= text.size()) return reject(why, UNPROCESSABLE, quoted(key) + " is not UTF-8");
        // Keeps the lead byte's payload, with a mask of 0x1F, 0x0F or 0x07 for one to three extra
        // bytes. For the bytes C3 A9, 0xC3 & 0x1F is 3, and (3 << 6) | 0x29 gives code point 0xE9.
        uint32_t cp = extra == 0 ? lead : lead & (0x3F >> extra);
        for (size_t k = 1; k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) return reject(why, UNPROCESSABLE, quoted(key) + " is not UTF-8");
            cp = (cp << 6) | (next & 0x3F);
        }
        if (hostile(cp)) return reject(why, UNPROCESSABLE, quoted(key) + " holds a control character");
        i += extra + 1;
    }
    if (chars > maxChars)
        return reject(why, UNPROCESSABLE, quoted(key) + " is longer than " + std::to_string(maxChars) + " characters");
    return true;
}

// A list the game joins with ",": at most `maxEntries` decimal entries, each checked by `entryOk`.
template <typename Check>
bool checkList(const char* key, const std::string& text, size_t maxEntries, Check entryOk, Rejection& why) {
    // An empty text is a list without entries and passes; an empty entry, as in "3,,2", does not.
    if (text.empty()) return true;
    size_t index = 0;
    // `<=` gives a trailing comma its empty last entry: "3," has size 2, so a second round starts
    // at 2, finds no digits and refuses the list.
    for (size_t start = 0; start <= text.size(); ++index) {
        size_t end = text.find(',', start);
        if (end == std::string::npos) end = text.size();
        const std::string entry = text.substr(start, end - start);
        const bool negative = !entry.empty() && entry[0] == '-';
        const size_t digits = entry.size() - (negative ? 1 : 0);
        // At most ten digits keeps std::stoll() in range, and a lone "-" counts as no digits. A
        // minus sign before digits passes, so that entryOk can refuse the negative value with its
        // own reason.
        if (digits == 0 || digits > 10 || entry.find_first_not_of("0123456789", negative ? 1 : 0) != std::string::npos)
            return reject(why, BAD_REQUEST, quoted(key) + " must be decimal integers joined by \",\"");
        // This has to come before entryOk, which may use the index as a stage number. A list with
        // fewer entries than maxEntries is accepted.
        if (index >= maxEntries)
            return reject(why, BAD_REQUEST, quoted(key) + " has more than " + std::to_string(maxEntries) + " entries");
        if (!entryOk(index, std::stoll(entry), why)) return false;
        start = end + 1;
    }
    return true;
}

struct Identity {
    uint64_t r = 0;
    std::string t;
    uint64_t startTime = 0;
    int stage = 0;
    int mode = 0;
};

// The fields both messages share, checked in the order a reason is most useful: types, ranges, integrity.
bool readIdentity(const json& doc, const StageBounds& bounds, uint32_t key, uint32_t multiplier, Identity& id,
                  Rejection& why) {
    uint64_t lvl = 0, mode = 0, h = 0;
    if (!readUnsigned(doc, "r", UINT32_MAX, id.r, why) || !readString(doc, "t", id.t, why)) return false;
    // As the game writes it: lowercase hexadecimal without leading zeros, so one player has one identity.
    if (id.t.empty() || id.t.size() > 16 || id.t.find_first_not_of("0123456789abcdef") != std::string::npos ||
        (id.t.size() > 1 && id.t[0] == '0'))
        return reject(why, BAD_REQUEST, "\"t\" must be lowercase hexadecimal without leading zeros");
    // Sixteen hexadecimal digits are exactly 64 bits, so the length test above keeps std::stoull()
    // from throwing.
    id.startTime = std::stoull(id.t, nullptr, 16);
    const json* lvlValue = find(doc, "lvl", why);
    if (!lvlValue) return false;
    // Type and range are tested apart, so that -1 is reported as out of range and not as a wrong
    // type.
    if (!lvlValue->is_number_integer()) return reject(why, BAD_REQUEST, "\"lvl\" must be an integer");
    const uint64_t lastStage = static_cast<uint64_t>(bounds.stageCount() - 1);
    if (!lvlValue->is_number_unsigned() || lvlValue->get<uint64_t>() > lastStage)
        return reject(why, BAD_REQUEST, "\"lvl\" is out of range (0 to " + std::to_string(lastStage) + ")");
    lvl = lvlValue->get<uint64_t>();
    const json* modeValue = find(doc, "playMode", why);
    if (!modeValue) return false;
    if (!modeValue->is_number_integer()) return reject(why, BAD_REQUEST, "\"playMode\" must be an integer");
    if (!modeValue->is_number_unsigned() || modeValue->get<uint64_t>() > 1)
        return reject(why, BAD_REQUEST, "\"playMode\" is out of range (0 easy, 1 hard)");
    mode = modeValue->get<uint64_t>();
    if (!readUnsigned(doc, "h", UINT32_MAX, h, why)) return false;
    // The inputs have passed their range checks, so the casts to 32 bits drop nothing. The words
    // agree only if the sender worked with the same key and multiplier.
    const uint32_t expected = kavro::ScoreProtocol::integrityWord(static_cast<uint32_t>(id.r), id.startTime,
                                                                  static_cast<uint32_t>(lvl), multiplier, key);
    if (static_cast<uint32_t>(h) != expected) return reject(why, FORBIDDEN, "the integrity word does not match");
    id.stage = static_cast<int>(lvl);
    id.mode = static_cast<int>(mode);
    return true;
}

// A `t` of 1a and an `r` of 7 give 1a_7. Hexadecimal holds no underscore, so two different pairs
// cannot end up as the same string.
std::string userIdOf(const Identity& id) {
    return id.t + "_" + std::to_string(id.r);
}

}  // namespace

bool RequestReader::readReport(const std::string& body, Report& out, Rejection& why) const {
    json doc;
    Identity id;
    if (!decodeMessage(body, doc, why) || !readIdentity(doc, bounds_, key_, multiplier_, id, why)) return false;

    Report r;
    r.userId = userIdOf(id);
    r.stage = id.stage;
    r.mode = id.mode;
    uint64_t res = 0;
    // `||` stops at the first field that is missing or of the wrong type, so this order decides
    // which one the reply names.
    if (!readString(doc, "ip", r.ip, why) || !readString(doc, "stars", r.stars, why) ||
        !readString(doc, "displayName", r.displayName, why) || !readString(doc, "country", r.country, why) ||
        !readSigned(doc, "score", r.score, why) || !readString(doc, "info", r.bossTimes, why) ||
        !readString(doc, "scores", r.finalScores, why) || !readString(doc, "platform", r.platform, why) ||
        !readString(doc, "platformID", r.platformId, why) || !readUnsigned(doc, "res", 1, res, why))
        return false;
    r.wideScreen = static_cast<int>(res);

    const size_t stages = static_cast<size_t>(bounds_.stageCount());
    const int mode = r.mode;
    const StageBounds& bounds = bounds_;
    auto stars = [](size_t, int64_t v, Rejection& w) {
        return (v >= 0 && v <= 3) || reject(w, UNPROCESSABLE, "\"stars\" entries must be 0 to 3");
    };
    auto times = [](size_t, int64_t v, Rejection& w) {
        return (v >= 0 && v <= INT32_MAX) || reject(w, UNPROCESSABLE, "\"info\" entries must not be negative");
    };
    // An entry's position is its stage: entry 2 is held against stageMax(2, mode). The mode is the
    // one from the message's identity fields.
    auto finals = [&bounds, mode](size_t stage, int64_t v, Rejection& w) {
        if (v < 0) return reject(w, UNPROCESSABLE, "\"scores\" entries must not be negative");
        const int64_t max = bounds.stageMax(static_cast<int>(stage), mode);
        if (v > max)
            return reject(w, UNPROCESSABLE,
                          "\"scores\" entry " + std::to_string(stage) + " is above what the stage can give (" +
                              std::to_string(max) + ")");
        return true;
    };
    if (!checkList("stars", r.stars, stages, stars, why) || !checkList("info", r.bossTimes, stages, times, why) ||
        !checkList("scores", r.finalScores, stages, finals, why))
        return false;
    if (r.score < 0) return reject(why, UNPROCESSABLE, "\"score\" must not be negative");
    // The ceiling covers the whole mode, whichever single stage the report names.
    if (r.score > bounds_.totalMax(r.mode))
        return reject(why, UNPROCESSABLE,
                      "\"score\" is above what the stages can give (" + std::to_string(bounds_.totalMax(r.mode)) + ")");

    if (!checkText("displayName", r.displayName, MAX_NAME_CHARS, MAX_NAME_CHARS * 4, why) ||
        !checkText("country", r.country, MAX_COUNTRY_BYTES, MAX_COUNTRY_BYTES, why) ||
        !checkText("ip", r.ip, MAX_IP_BYTES, MAX_IP_BYTES, why) ||
        !checkText("platform", r.platform, MAX_PLATFORM_BYTES, MAX_PLATFORM_BYTES, why) ||
        !checkText("platformID", r.platformId, MAX_PLATFORM_ID_BYTES, MAX_PLATFORM_ID_BYTES, why))
        return false;
    out = std::move(r);
    return true;
}

bool RequestReader::readBoardQuery(const std::string& body, BoardQuery& out, Rejection& why) const {
    json doc;
    Identity id;
    if (!decodeMessage(body, doc, why) || !readIdentity(doc, bounds_, key_, multiplier_, id, why)) return false;
    // Looked up directly, because find() would refuse a message without the field. If present it
    // must be a string, but its value is not used.
    auto platform = doc.find("platform");
    if (platform != doc.end() && !platform->is_string())
        return reject(why, BAD_REQUEST, "\"platform\" must be a string");
    out.userId = userIdOf(id);
    out.stage = id.stage;
    out.mode = id.mode;
    return true;
}

}  // namespace server
}  // namespace kavro
