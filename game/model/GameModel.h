#pragma once

#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "game/model/IntVal.h"

namespace kavro {

class GameScene;

// What outlives a scene: the stage configuration, the sound settings, the progress of each play mode, the
// player's identity and the state of the current play.
class GameModel {
public:
    // Why the configuration is or is not usable; the stage-start screen asks before starting a stage.
    enum class ConfigState { NOT_LOADED, OK, MISSING, TOO_LARGE, DIGEST_MISMATCH, BAD_JSON, BAD_FORMAT };

    // Working buffers of the loaders: configuration files and stored blobs must be smaller.
    static constexpr size_t BUFFER_SIZE = 2048000;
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

    // The user record and the game record of the current fields, compact and in their stored key order.
    std::string userRecordJson() const;
    std::string gameRecordJson() const;

    void setNormalScore(float value);
    void setBossTime(float seconds);
    void setFinalScore(float value);
    void setStars(int value);

    // Sign-in result from the host; runs on the main thread.
    void onPlatformAuthenticateResponse(bool success, const std::string& id, const std::string& name);
    // Called after a successful sign-in when a leaderboard is showing; set by the leaderboard screen.
    void setAuthenticateListener(std::function<void()> listener) { authListener_ = std::move(listener); }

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
};

}  // namespace kavro
