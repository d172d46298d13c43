#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "game/model/IntVal.h"
#include "game/model/ScoreProtocol.h"

namespace kavro {

class GameScene;

// One leaderboard row as the game keeps it.
struct ScoreItemData {
    int rank = 0;           // 1-based place
    std::string name;       // "no name" when the server sent an empty one
    std::string avatarKey;  // texture-cache key of the player's picture; empty shows the default picture
    int score = 0;
    std::string extra;  // not filled from the reply
};

// Where the model hands leaderboard data: the leaderboard screen, registered while it is the running scene.
class HighScoreView {
public:
    virtual ~HighScoreView() = default;
    virtual void showHighScore(int timeType, const std::vector<ScoreItemData>& rows) = 0;
    virtual void showUserRank(int rank, int score) = 0;
    // The request came back without a board (no server, an error, a reply that does not read).
    virtual void showNoReply() {}
};

// What outlives a scene: the stage configuration, the sound settings, the progress of each play mode, the
// player's identity and the state of the current play.
class GameModel {
public:
    // Why the configuration is or is not usable; the stage-start screen asks before starting a stage.
    enum class ConfigState { NOT_LOADED, OK, MISSING, TOO_LARGE, DIGEST_MISMATCH, BAD_JSON, BAD_FORMAT };

    // Working buffers of the loaders: configuration files and stored blobs must be smaller.
    static constexpr size_t BUFFER_SIZE = ScoreProtocol::BUFFER_SIZE;
    // The stage scripts nest about six deep; a configuration nested deeper than this is refused.
    static constexpr size_t MAX_CONFIG_DEPTH = 64;
    static constexpr int STAGE_COUNT = 12;
    static constexpr const char* CONFIG_FILE = "data/config.json";

    static constexpr const char* KEY_USER_DATA = "userData";
    static constexpr const char* KEY_GAME_DATA_EASY = "gameDataEasy";
    static constexpr const char* KEY_GAME_DATA_HARD = "gameDataHard";
    static constexpr const char* KEY_DISPLAY_NAME = "USER_DATA_KEY_USE_DISPLAY_NAME";
    static constexpr const char* KEY_MUTE_SOUND = "isMuteSound";
    static constexpr const char* KEY_MUTE_MUSIC = "isMuteMusic";
    static constexpr const char* KEY_PASS_EASY = "isPassEasy";

    static GameModel _instance;
    static GameModel* getInstance();

    int musicToggle = 0;
    bool prerendered = false;
    bool askRating1 = false;
    bool askRating2 = false;
    bool askRating3 = false;
    bool isRated = false;
    int playMode = 0;  // 0 not set, 1 easy, 2 hard
    IntVal score;
    IntVal bestScore;
    float lastFinalScore = 0.f;
    std::vector<IntVal> normalScores;
    std::vector<IntVal> finalScores;
    std::vector<IntVal> bossTimes;  // hundredths of a second
    std::vector<IntVal> stars;
    std::string platformId;
    std::string displayName;
    bool wideScreen = false;
    int currentStage = 0;
    int starredStageCount = 0;
    int scoredStageCount = 0;
    bool isBossReplay = false;
    bool firstPlayHints = false;
    GameScene* gameScene = nullptr;  // not owned
    engine::Size screenSize;
    uint64_t userStartTime = 0;  // ms since 1970-01-01 UTC at the first start
    uint32_t userRandom = 0;
    std::string ip;
    std::string country;
    bool soundEnabled = true;
    bool musicEnabled = false;
    nlohmann::json config;

    void resetGame();
    void initLang();

    // Reads and checks data/config.json. Never throws on bad input: a file that is missing, too large, fails
    // the digest or does not parse leaves `config` as it was and is reported through getConfigState().
    void loadMapData();
    // The same for any file against any reference digest (tools, tests of the checks themselves).
    void loadMapData(const std::string& fileName, const std::string& referenceDigest);
    ConfigState getConfigState() const { return configState_; }
    // One line naming the file and the reason; empty while the configuration is fine.
    const std::string& getConfigMessage() const { return configMessage_; }
    // True when `config` has the task list the stage run would read for this stage.
    bool hasStageTasks(int stageIndex, bool bossReplay) const;

    void setSoundEnable(bool enabled);
    void setMusicEnable(bool enabled);
    std::string getUserId() const;

    // Stored records that cannot be read (not JSON, a game record missing one of its five keys, a key of the
    // wrong type, a list entry that is not a 32-bit integer) are moved aside under "<key>.unreadable" (or
    // ".unreadable.2" and on, never over an earlier backup), one line says so, and the record starts from its
    // defaults; an unreadable user record therefore gets a new identity. Lists shorter than twelve stages are
    // padded with zeros.
    void loadUserData();
    void initUserData();
    // `text` is NUL-terminated JSON. False (model untouched) when it is not a user record.
    bool parseUserData(const char* text);
    void _saveUserData();
    void loadGameData();
    void saveGameData();

    // The best score of the mode the leaderboard asks for: the loaded mode's, or with no mode picked yet the
    // one saved for the mode the request names; 0 when nothing is saved.
    int leaderboardBestScore() const;

    // The user record and the game record of the current fields, compact and in their stored key order.
    std::string userRecordJson() const;
    std::string gameRecordJson() const;

    void setNormalScore(float value);
    void setBossTime(float seconds);
    void setFinalScore(float value);
    void setStars(int value);

    // Sign-in result from the host; runs on the main thread. An empty name keeps the current display name.
    void onPlatformAuthenticateResponse(bool success, const std::string& id, const std::string& name);
    // Called after a successful sign-in when a leaderboard is showing; set by the leaderboard screen.
    void setAuthenticateListener(std::function<void()> listener) { authListener_ = std::move(listener); }

    // ---- score server ----
    static constexpr const char* DEFAULT_SCORE_SERVER = "http://127.0.0.1:8080";
    static constexpr const char* SCORE_PATH = ScoreProtocol::SCORE_PATH;
    static constexpr const char* HIGH_SCORE_PATH = ScoreProtocol::HIGH_SCORE_PATH;
    static constexpr const char* SCORE_TAG = "POST score";
    static constexpr const char* HIGH_SCORE_TAG = "POST highscore";
    // What a report's callback receives when the reply has no body.
    static constexpr const char* SCORE_NO_REPLY = "errorCode:1";
    // The two values of the integrity word the server shares with us.
    static constexpr uint32_t DEFAULT_SCORE_KEY = ScoreProtocol::DEFAULT_KEY;
    static constexpr uint32_t DEFAULT_SCORE_STAGE_MULTIPLIER = ScoreProtocol::DEFAULT_STAGE_MULTIPLIER;
    static constexpr double DEFAULT_SCORE_TIMEOUT = 15.0;

    // Scheme and host (and port) of the score server, without a trailing path.
    std::string scoreServerAddress = DEFAULT_SCORE_SERVER;
    // Shared with the server; never written to a log.
    uint32_t scoreServerKey = DEFAULT_SCORE_KEY;
    uint32_t scoreStageMultiplier = DEFAULT_SCORE_STAGE_MULTIPLIER;
    // Seconds a request may take before it counts as unanswered.
    double scoreServerTimeout = DEFAULT_SCORE_TIMEOUT;

    using ScoreCallback = std::function<void(const std::string&)>;
    // POSTs; the callback runs on the main thread with the reply text. A report without a reply body gets
    // SCORE_NO_REPLY, a leaderboard request an empty text. A request that cannot be sent (no usable address,
    // message too large) says so in one line and never calls back.
    // A report is kept in the store (the latest per stage and mode) until the server acknowledges it with a 2xx
    // status or refuses it for good (a 4xx other than 408 and 429); every exchange first sends the kept ones
    // again, so a won stage is not lost for want of a network.
    void saveScore(ScoreCallback callback);
    // Off while a replay plays: a run played again is not a new result, and it must not reach the board.
    bool scoreReportsEnabled = true;
    void loadAndroidHighScore(ScoreCallback callback);
    static constexpr const char* KEY_PENDING_SCORES = "pendingScoreReports";
    // The kept reports, by "<stage>_<playMode as sent>", each the message as it was first sent.
    std::map<std::string, std::string> pendingScoreReports() const;
    // Sends every kept report that is not already on its way.
    void sendPendingScoreReports();
    // Forward to the registered leaderboard screen; nothing happens without one.
    void showHighScore(int timeType, const std::vector<ScoreItemData>& rows);
    void showUserRank(int rank, int score);
    void setHighScoreView(HighScoreView* view) { highScoreView_ = view; }
    HighScoreView* getHighScoreView() const { return highScoreView_; }

    // The messages as sent before scrambling: plain ASCII JSON, keys in the server's order.
    std::string scoreMessage() const;
    std::string highScoreMessage() const;
    uint32_t scoreIntegrityWord() const;
    // The request body for a message: "data=" and the scrambled text with every "&" written "_amp;".
    // Empty when the message does not fit the working buffer.
    static std::string scoreRequestBody(const std::string& message);
    // The server for messages: scheme, host and port only (any user name or password left out).
    std::string scoreServerName() const;

    // Reads a leaderboard reply. False, with `error` naming the server and the fault, when it is not an object
    // whose "highcores" is an array of rows with an integer "rank" (0-based) and "score" and, when present,
    // string "name" and "user_id". `playerRank` is the 1-based place of the last row carrying getUserId(), or 0.
    bool parseHighScoreReply(const std::string& text, std::vector<ScoreItemData>& rows, int& playerRank,
                             std::string* error) const;
    // What the leaderboard screen does with a reply: an empty text is ignored, a bad one is rejected with one
    // line; otherwise the rows go to showHighScore(1, rows), then showUserRank(playerRank, leaderboardBestScore()).
    void onHighScoreReply(const std::string& text);

    // The last stored record that could not be read and was moved aside: its backup key, or "".
    const std::string& lastBackupKey() const { return lastBackupKey_; }

    // Back to the state after construction. For fixtures.
    void reset();

private:
    GameModel() = default;

    void resetModeData();
    void countStages();
    std::string moveAside(const std::string& key, const std::vector<uint8_t>& bytes, const std::string& why);
    const char* gameDataKey() const;

    ConfigState configState_ = ConfigState::NOT_LOADED;
    std::string configMessage_;
    std::string lastBackupKey_;
    std::function<void()> authListener_;
    HighScoreView* highScoreView_ = nullptr;  // not owned
    // Kept reports on their way: key -> the message sent, so that one is not sent twice at once.
    std::map<std::string, std::string> reportsInFlight_;
};

}  // namespace kavro
