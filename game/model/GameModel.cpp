/*
 * Holds the stage configuration, the player's identity and settings, and the scores of the chosen
 * play mode, and moves them between memory and the key-value store. Records are written as JSON
 * text and scrambled; loading reverses this, checks the values before taking them over, and moves
 * an unreadable record to a backup key. playMode must be set before loadGameData or saveGameData.
 * The stage result setters work on the entry of currentStage in memory, so scores, times and stars
 * reach the store only through saveGameData.
 */
#include "game/model/GameModel.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>
#include <stdexcept>

#include "engine/core/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/JsonDepth.h"
#include "engine/platform/KeyValueStore.h"
#include "game/model/ByteScramble.h"
#include "game/model/ConfigDigest.h"
#include "game/model/KStringUtils.h"
#include "game/services/AndroidHelper.h"
#include "game/services/SoundManager.h"

namespace kavro {

GameModel GameModel::_instance;

namespace {

using json = nlohmann::json;

engine::KeyValueStore& store() {
    return engine::KeyValueStore::getInstance();
}

// Float results are truncated toward zero like a C cast, but clamped so that a wild value cannot overflow.
int32_t truncToInt(double v) {
    // NaN is the one value that differs from itself; it becomes 0.
    if (!(v == v)) return 0;
    // The limits are tested before the cast, because casting a double outside the int range is
    // undefined. In between, 12.9 gives 12 and -12.9 gives -12.
    if (v >= 2147483647.0) return 2147483647;
    if (v <= -2147483648.0) return -2147483647 - 1;
    return static_cast<int32_t>(v);
}

std::string compact(const json& doc) {
    // An indent of -1 puts everything on one line, and the replace handler substitutes invalid
    // UTF-8 where dump would otherwise throw.
    return doc.dump(-1, ' ', false, json::error_handler_t::replace);
}

// The stored bytes unscrambled, cut at the first NUL as the C-string readers of the record do.
bool decodeBlob(const std::vector<uint8_t>& bytes, std::string& text, std::string& why) {
    // The save functions refuse text of this size as well, so records they write stay below the
    // limit.
    if (bytes.size() >= GameModel::BUFFER_SIZE) {
        why = "record of " + std::to_string(bytes.size()) + " bytes is too large";
        return false;
    }
    // Unscrambling works in place, so it runs on a copy: the caller still needs the stored bytes
    // to back them up.
    std::vector<uint8_t> work(bytes);
    k_decodeBuff(work.data(), work.size());
    size_t end = 0;
    while (end < work.size() && work[end] != 0) ++end;
    text.assign(reinterpret_cast<const char*>(work.data()), end);
    return true;
}

std::vector<uint8_t> encodeText(const std::string& text) {
    std::vector<uint8_t> bytes(text.begin(), text.end());
    k_encodeBuff(bytes.data(), bytes.size());
    return bytes;
}

bool isInt32(const json& v) {
    // Unsigned values are tested first, since one above the int64_t range would turn negative in
    // the signed branch and could pass. A number written as 5.0 is a float and is refused.
    if (v.is_number_unsigned()) return v.get<uint64_t>() <= 2147483647ull;
    if (v.is_number_integer()) {
        int64_t i = v.get<int64_t>();
        return i >= -2147483648ll && i <= 2147483647ll;
    }
    return false;
}

// An array of 32-bit integers; a shorter one (a record from fewer stages) is padded with zeros. Values outside
// [low, high] make the record unreadable: they would be shown and sent on as they are.
bool readIntList(const json& record, const char* key, int low, int high, std::vector<IntVal>& out, std::string& why) {
    // The key must exist, as the const lookup does not check for it; loadGameData makes sure of
    // that first.
    const json& list = record[key];
    if (!list.is_array()) {
        why = std::string("\"") + key + "\" is not an array";
        return false;
    }
    // Shorter lists come from records of fewer stages and are filled up; longer ones from no game of ours.
    if (list.size() > static_cast<size_t>(GameModel::STAGE_COUNT)) {
        why = std::string("\"") + key + "\" has " + std::to_string(list.size()) + " entries, more than " +
              std::to_string(GameModel::STAGE_COUNT);
        return false;
    }
    std::vector<int> values;
    values.reserve(list.size());
    for (const json& v : list) {
        if (!isInt32(v)) {
            why = std::string("\"") + key + "\" holds a value that is not a 32-bit integer";
            return false;
        }
        const int value = v.get<int>();
        if (value < low || value > high) {
            why = std::string("\"") + key + "\" holds " + std::to_string(value) + ", outside " + std::to_string(low) +
                  " to " + std::to_string(high);
            return false;
        }
        values.push_back(value);
    }
    while (values.size() < static_cast<size_t>(GameModel::STAGE_COUNT)) values.push_back(0);
    // Written only when the whole list has passed, so a failure leaves out untouched.
    out = IntVal::fromVector(values);
    return true;
}

}  // namespace

GameModel* GameModel::getInstance() {
    return &_instance;
}

// Assigns a fresh model to the same object, so pointers from getInstance stay valid. The stored
// records are not touched.
void GameModel::reset() {
    *this = GameModel();
}

void GameModel::resetGame() {
    score = 0;
    firstPlayHints = false;
}

void GameModel::initLang() {
    std::vector<std::string> tokens = kcom::KStringUtils::split(AndroidHelper::getLang(), "-");
    // The last part is taken: "en" and "US" give US, while a language without a region leaves
    // country unchanged.
    if (tokens.size() >= 2) country = tokens.back();
}

void GameModel::loadMapData() {
    loadMapData(CONFIG_FILE, referenceConfigDigest());
}

// Runs its checks from cheap to detailed and stops at the first failure, recording a state and a
// message. config is assigned only at the end, so a failed load keeps the configuration that was
// there before.
void GameModel::loadMapData(const std::string& fileName, const std::string& referenceDigest) {
    engine::FileUtils& files = engine::FileUtils::getInstance();
    std::string where = files.fullPathForFilename(fileName);
    if (where.empty()) where = fileName;
    auto fail = [this, &where](ConfigState state, const std::string& why) {
        configState_ = state;
        configMessage_ = where + ": " + why;
        engine::Log::error("%s", configMessage_.c_str());
    };

    std::string text;
    std::string error;
    // A reader's message is used as it stands, without the path that fail would put in front.
    if (!files.readFile(fileName, text, &error)) {
        configState_ = ConfigState::MISSING;
        configMessage_ = error.empty() ? fileName + ": cannot be read" : error;
        engine::Log::error("%s", configMessage_.c_str());
        return;
    }
    if (text.size() >= BUFFER_SIZE) {
        fail(ConfigState::TOO_LARGE, "file of " + std::to_string(text.size()) + " bytes is too large (limit " +
                                         std::to_string(BUFFER_SIZE - 1) + ")");
        return;
    }
    size_t nul = text.find('\0');
    // The digest and the parser both see the text only up to the first NUL.
    if (nul != std::string::npos) text.resize(nul);

    std::string digest = md5Hex(text.data(), text.size());
    // Compared before parsing, so text that differs from the reference never reaches the JSON
    // parser.
    if (digest != referenceDigest) {
        fail(ConfigState::DIGEST_MISMATCH, "integrity check failed (digest " + digest + ", expected " +
                                               referenceDigest + "); stages are unavailable");
        return;
    }

    // With exceptions turned off, bad input comes back as a discarded value, tested next.
    json doc = json::parse(text, nullptr, false);
    if (doc.is_discarded()) {
        fail(ConfigState::BAD_JSON, "not valid JSON; stages are unavailable");
        return;
    }
    if (!engine::jsonNestedWithin(doc, MAX_CONFIG_DEPTH)) {
        // The stage run copies its script; deep nesting would run its stack out on the way.
        fail(ConfigState::BAD_FORMAT,
             "nested deeper than " + std::to_string(MAX_CONFIG_DEPTH) + " levels; stages are unavailable");
        return;
    }
    if (!doc.is_object() || !doc.contains("version") || !doc["version"].is_string()) {
        fail(ConfigState::BAD_FORMAT, "\"version\" is missing or not a string; stages are unavailable");
        return;
    }
    if (!doc.contains("map_data") || !doc["map_data"].is_array()) {
        fail(ConfigState::BAD_FORMAT, "\"map_data\" is missing or not an array; stages are unavailable");
        return;
    }
    config = std::move(doc);
    configState_ = ConfigState::OK;
    configMessage_.clear();
}

bool GameModel::hasStageTasks(int stageIndex, bool bossReplay) const {
    // Also covers a call before any configuration was loaded. Each level is checked for its type
    // before it is searched, so an odd stage entry gives false, not an exception.
    if (!config.is_object()) return false;
    auto mapData = config.find("map_data");
    if (mapData == config.end() || !mapData->is_array()) return false;
    // The negative test comes first, because the cast would turn -1 into a huge index.
    if (stageIndex < 0 || static_cast<size_t>(stageIndex) >= mapData->size()) return false;
    const json& stage = (*mapData)[static_cast<size_t>(stageIndex)];
    if (!stage.is_object()) return false;
    auto list = stage.find(bossReplay ? "bossTasks" : "tasks");
    return list != stage.end() && list->is_array();
}

void GameModel::setSoundEnable(bool enabled) {
    soundEnabled = enabled;
    SoundManager::getInstance()->effectsEnabled = enabled;
    // The store keeps the opposite, a mute flag, so that a missing key means the sound is on.
    store().setBoolForKey(KEY_MUTE_SOUND, !enabled);
}

void GameModel::setMusicEnable(bool enabled) {
    musicEnabled = enabled;
    SoundManager::getInstance()->setMusicEnable(enabled);
    store().setBoolForKey(KEY_MUTE_MUSIC, !enabled);
}

std::string GameModel::getUserId() const {
    char hex[24];
    // 64 bits need at most 16 hexadecimal digits and a terminator, which fit in the buffer. A
    // start time of 255 with random number 7 gives "ff_7".
    std::snprintf(hex, sizeof hex, "%llx", static_cast<unsigned long long>(userStartTime));
    return std::string(hex) + "_" + std::to_string(userRandom);
}

// ---- saved data ----

std::string GameModel::userRecordJson() const {
    // The display name and the sound and music settings are not part of this record; loadUserData
    // reads them from keys of their own.
    json record = json::object();
    record["askRating1"] = askRating1;
    record["askRating2"] = askRating2;
    record["askRating3"] = askRating3;
    record["country"] = country;
    record["ip"] = ip;
    record["isRated"] = isRated;
    record["userRandom"] = userRandom;
    record["userStartTime"] = userStartTime;
    return compact(record);  // json objects keep their keys sorted: the stored order
}

std::string GameModel::gameRecordJson() const {
    // loadGameData requires all five of these keys, so one left out here would make the saved
    // record unreadable.
    json record = json::object();
    record["bestScore"] = bestScore.getVal();
    record["bossTimes"] = IntVal::toVector(bossTimes);
    record["finalScores"] = IntVal::toVector(finalScores);
    record["normalScores"] = IntVal::toVector(normalScores);
    record["stars"] = IntVal::toVector(stars);
    return compact(record);
}

void GameModel::initUserData() {
    // Stores the fields as they are at this moment, including a country set by initLang.
    _saveUserData();
}

void GameModel::_saveUserData() {
    std::string text = userRecordJson();
    // Nothing is written in this case, so the earlier stored record stays.
    if (text.size() >= BUFFER_SIZE) {
        engine::Log::error("user record too large to store (%zu bytes)", text.size());
        return;
    }
    store().setDataForKey(KEY_USER_DATA, encodeText(text));
}

bool GameModel::parseUserData(const char* text) {
    // A null text is parsed as an empty one, which is not valid JSON and so gives false.
    json record = json::parse(text ? text : "", nullptr, false);
    if (record.is_discarded() || !record.is_object()) return false;

    // Check every key before touching the model, so a bad record changes nothing.
    for (const char* key : {"askRating1", "askRating2", "askRating3", "isRated"})
        if (record.contains(key) && !record[key].is_boolean()) return false;
    for (const char* key : {"ip", "query", "country", "country_name"})
        if (record.contains(key) && !record[key].is_string()) return false;
    // A negative or fractional start time is refused, because the value is read as uint64_t below.
    if (record.contains("userStartTime") && !record["userStartTime"].is_number_unsigned()) return false;
    if (record.contains("userRandom") &&
        (!record["userRandom"].is_number_unsigned() || record["userRandom"].get<uint64_t>() > 0xFFFFFFFFull))
        return false;

    // A missing flag counts as false, so older values in the model do not survive a load.
    auto flag = [&record](const char* key) { return record.contains(key) && record[key].get<bool>(); };
    askRating1 = flag("askRating1");
    askRating2 = flag("askRating2");
    askRating3 = flag("askRating3");
    isRated = flag("isRated");
    // A missing start time becomes 0, which makes loadUserData create a new identity.
    userStartTime = record.contains("userStartTime") ? record["userStartTime"].get<uint64_t>() : 0;
    userRandom = record.contains("userRandom") ? record["userRandom"].get<uint32_t>() : 0;
    if (record.contains("ip")) ip = record["ip"].get<std::string>();
    // Read after "ip", so "query" wins when both are present; "country_name" wins over "country"
    // in the same way. Without any of these keys the present values stay.
    if (record.contains("query")) ip = record["query"].get<std::string>();
    if (record.contains("country")) country = record["country"].get<std::string>();
    if (record.contains("country_name")) country = record["country_name"].get<std::string>();
    return true;
}

void GameModel::loadUserData() {
    // Runs first so that a country in the stored record replaces the one from the device language.
    initLang();
    engine::KeyValueStore& kv = store();
    displayName = kv.getStringForKey(KEY_DISPLAY_NAME, "");
    musicEnabled = !kv.getBoolForKey(KEY_MUTE_MUSIC, false);
    soundEnabled = !kv.getBoolForKey(KEY_MUTE_SOUND, false);
    SoundManager::getInstance()->effectsEnabled = soundEnabled;
    SoundManager::getInstance()->setMusicEnable(musicEnabled);

    std::vector<uint8_t> bytes = kv.getDataForKey(KEY_USER_DATA);
    if (bytes.empty()) {
        // Stores the defaults and reads them back, so a first start takes the same decoding path
        // as later ones.
        initUserData();
        bytes = kv.getDataForKey(KEY_USER_DATA);
    }
    std::string text;
    std::string why;
    if (bytes.empty()) {
        // The store refused the write; the identity below is still made for this run.
    } else if (!decodeBlob(bytes, text, why)) {
        // The backup must come before the new record is written: moveAside deletes the key and
        // would otherwise remove the fresh record.
        moveAside(KEY_USER_DATA, bytes, why);
        initUserData();
    } else if (!parseUserData(text.c_str())) {
        moveAside(KEY_USER_DATA, bytes, "not a user record (bad JSON or a key of the wrong type)");
        initUserData();
    }

    // 0 means there is no identity yet: after a first start, after an unreadable record, or when
    // the record lacks the field.
    if (userStartTime == 0) {
        auto now = std::chrono::system_clock::now().time_since_epoch();
        userStartTime = static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
        // Not the game's generator: a first start would otherwise shift every number a seeded run draws after it
        // (and this runs on the loading worker, beside the main thread).
        const uint32_t r = static_cast<uint32_t>(std::random_device{}());
        // The two parts are at most 2147483645 and 2147483646; their sum, 4294967291, still fits
        // in 32 bits.
        userRandom = static_cast<uint32_t>(userStartTime % 2147483646ull) + (r % 2147483647u);
        _saveUserData();
    }
}

const char* GameModel::gameDataKey() const {
    // Every mode other than 1 uses the hard record, including 0, when no mode has been picked.
    return playMode == 1 ? KEY_GAME_DATA_EASY : KEY_GAME_DATA_HARD;
}

int GameModel::leaderboardBestScore() const {
    if (playMode != 0) return bestScore.getVal();
    // No mode picked since start: nothing is loaded, so read the record the leaderboard request names. A bad
    // record shows 0 here; moving it aside is left to loading the mode.
    std::string text, why;
    // An absent record decodes to empty text, which fails to parse, and so also ends as 0.
    if (!decodeBlob(store().getDataForKey(gameDataKey()), text, why)) return 0;
    const json record = json::parse(text, nullptr, false);
    if (!record.is_object()) return 0;
    auto best = record.find("bestScore");
    return best != record.end() && isInt32(*best) ? best->get<int>() : 0;
}

void GameModel::resetModeData() {
    bestScore = 0;
    // Each list gets STAGE_COUNT entries, which the setters rely on to find one for the current
    // stage.
    normalScores = IntVal::fromVector(std::vector<int>(STAGE_COUNT, 0));
    finalScores = IntVal::fromVector(std::vector<int>(STAGE_COUNT, 0));
    bossTimes = IntVal::fromVector(std::vector<int>(STAGE_COUNT, 0));
    stars = IntVal::fromVector(std::vector<int>(STAGE_COUNT, 0));
}

void GameModel::countStages() {
    scoredStageCount = 0;
    for (const IntVal& v : normalScores)
        if (v.getVal() > 0) ++scoredStageCount;
    starredStageCount = 0;
    for (const IntVal& v : stars)
        if (v.getVal() > 0) ++starredStageCount;
    // The next stage to play, held at the last one: with 10 stages, 3 starred give index 3, and
    // all 10 starred give index 9.
    currentStage = starredStageCount < STAGE_COUNT - 1 ? starredStageCount : STAGE_COUNT - 1;
}

void GameModel::loadGameData() {
    if (playMode == 0) throw std::logic_error("playMode not set!!!");
    const char* key = gameDataKey();
    // Zeros go in first, so a missing or unreadable record leaves a fresh start and not the scores
    // of the mode loaded before.
    resetModeData();

    std::vector<uint8_t> bytes = store().getDataForKey(key);
    if (!bytes.empty()) {
        std::string text;
        std::string why;
        bool ok = decodeBlob(bytes, text, why);
        json record;
        if (ok) {
            record = json::parse(text, nullptr, false);
            if (record.is_discarded() || !record.is_object()) {
                ok = false;
                why = record.is_discarded() ? "not valid JSON" : "not a JSON object";
            }
        }
        if (ok) {
            // All five keys must be present before the lookups below use them.
            for (const char* k : {"bestScore", "bossTimes", "finalScores", "normalScores", "stars"}) {
                if (!record.contains(k)) {
                    ok = false;
                    why = std::string("\"") + k + "\" is missing";
                    break;
                }
            }
        }
        if (ok && !isInt32(record["bestScore"])) {
            ok = false;
            why = "\"bestScore\" is not a 32-bit integer";
        }
        if (ok && record["bestScore"].get<int>() < 0) {
            ok = false;
            why = "\"bestScore\" is negative";
        }
        constexpr int NO_LIMIT = std::numeric_limits<int>::max();
        // The lists are collected here and moved into the model only when all four have passed, so
        // a bad record is never half loaded.
        std::vector<IntVal> finals, normals, starList, times;
        // The chain stops at the first failure, so why keeps the reason that is logged.
        ok = ok && readIntList(record, "finalScores", 0, NO_LIMIT, finals, why) &&
             readIntList(record, "normalScores", 0, NO_LIMIT, normals, why) &&
             readIntList(record, "stars", 0, 3, starList, why) &&
             readIntList(record, "bossTimes", 0, NO_LIMIT, times, why);
        if (ok) {
            bestScore = record["bestScore"].get<int>();
            finalScores = std::move(finals);
            normalScores = std::move(normals);
            stars = std::move(starList);
            bossTimes = std::move(times);
        } else {
            // The zeros from resetModeData stay in use, and the next save writes a new record
            // under the freed key.
            moveAside(key, bytes, why);
        }
    }
    // Needed without a record too, since it resets the counters and currentStage for this mode.
    countStages();
}

void GameModel::saveGameData() {
    if (playMode == 0) throw std::logic_error("playMode not set!!!");
    std::string text = gameRecordJson();
    if (text.size() >= BUFFER_SIZE) {
        engine::Log::error("game record too large to store (%zu bytes)", text.size());
        return;
    }
    store().setDataForKey(gameDataKey(), encodeText(text));
}

std::string GameModel::moveAside(const std::string& key, const std::vector<uint8_t>& bytes, const std::string& why) {
    engine::KeyValueStore& kv = store();
    // Names run from key.unreadable to key.unreadable.2, key.unreadable.3 and so on. Finding the
    // same bytes again reuses their name and adds no further copy.
    std::string backup = key + ".unreadable";
    // Never overwrite an earlier backup: take the first free name, or the one that already holds these bytes.
    for (int n = 2; kv.hasKey(backup) && kv.getDataForKey(backup) != bytes && n < 1000; ++n)
        backup = key + ".unreadable." + std::to_string(n);
    // Copied before the original is deleted, so a stop between the two calls leaves the original
    // in place.
    kv.setDataForKey(backup, bytes);
    kv.deleteValueForKey(key);
    lastBackupKey_ = backup;
    engine::Log::warning("stored record \"%s\" cannot be read (%s); kept as \"%s\", starting from defaults",
                         key.c_str(), why.c_str(), backup.c_str());
    return backup;
}

// ---- results of the current stage ----

namespace {

IntVal& entryOf(std::vector<IntVal>& list, int stage, const char* what) {
    // The lists may still be empty before a mode is loaded; throwing here keeps such a result from
    // being written out of bounds.
    if (stage < 0 || static_cast<size_t>(stage) >= list.size())
        throw std::logic_error(std::string(what) + ": stage " + std::to_string(stage) +
                               " has no entry (is the mode's data loaded?)");
    return list[static_cast<size_t>(stage)];
}

}  // namespace

void GameModel::setNormalScore(float value) {
    IntVal& entry = entryOf(normalScores, currentStage, "setNormalScore");
    // An entry of 0 means no result yet, so the first value is taken as it comes and later ones
    // must be higher. Fractions are dropped: 1234.9 is kept as 1234.
    if (entry.getVal() == 0 || value > static_cast<float>(entry.getVal())) entry = truncToInt(value);
    if (currentStage >= scoredStageCount) scoredStageCount = currentStage + 1;
}

void GameModel::setBossTime(float seconds) {
    IntVal& entry = entryOf(bossTimes, currentStage, "setBossTime");
    // Times are kept in hundredths of a second, so 83.256 seconds becomes 8325. Here the lower
    // value wins, with 0 again meaning no time yet.
    int32_t t = truncToInt(static_cast<double>(seconds * 100.f));
    if (entry.getVal() == 0 || t < entry.getVal()) entry = t;
}

void GameModel::setFinalScore(float value) {
    IntVal& entry = entryOf(finalScores, currentStage, "setFinalScore");
    // Keeps the latest result even when it does not beat the stored one.
    lastFinalScore = value;
    if (entry.getVal() == 0 || value > static_cast<float>(entry.getVal())) entry = truncToInt(value);
    // The best score is the sum of the best final scores of all stages: 1000, 2000 and 1500 give
    // 4500. It is replaced only by a higher sum.
    float sum = 0.f;
    for (const IntVal& v : finalScores) sum += static_cast<float>(v.getVal());
    if (sum > static_cast<float>(bestScore.getVal())) bestScore = truncToInt(sum);
    // This flag goes straight to the store and does not wait for saveGameData.
    if (currentStage == STAGE_COUNT - 1) store().setBoolForKey(KEY_PASS_EASY, true);
}

void GameModel::setStars(int value) {
    IntVal& entry = entryOf(stars, currentStage, "setStars");
    // Keeps the highest rating: 2 followed by 1 stays 2. The value must lie between 0 and 3,
    // because loadGameData rejects a whole record holding another one.
    if (entry.getVal() == 0 || entry.getVal() < value) entry = value;
    if (currentStage >= starredStageCount) starredStageCount = currentStage + 1;
}

void GameModel::onPlatformAuthenticateResponse(bool success, const std::string& id, const std::string& name) {
    // A failed sign-in leaves the id and name unchanged and does not call the listener.
    if (!success) return;
    platformId = id;
    // The host sends no name today: an empty one must not wipe the name the player gave, or the name popup
    // would come back and reports would go out nameless.
    if (!name.empty()) displayName = name;
    // Called last, so the listener already sees the new id and name; it may be unset.
    if (authListener_) authListener_();
}

}  // namespace kavro
