#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "game/stage/BaseJsonTaskObject.h"

namespace kavro {

class GameModel;

// A stage's task list, read from the configuration into records once, before the stage starts. The stage run
// keeps one; the runner only walks `tasks`.
class StageScript {
public:
    enum class State { NOT_LOADED, OK, UNAVAILABLE, MALFORMED };

    // The list as copied from the configuration, and its records in list order.
    nlohmann::json taskList;
    std::vector<BaseJsonTaskObject> tasks;
    // From the last CREATE_MAP task read; empty and 0 until then.
    StageMapSettings mapSettings;

    // Takes config["map_data"][stageIndex]["bossTasks"] when `bossReplay`, else ["tasks"], and reads the tasks
    // of `playMode` (1 easy, 2 hard, 0 every task). Never throws: a stage that cannot be read leaves no records
    // (never part of a script), sets the state and one message naming the stage, and prints that message once.
    bool load(const nlohmann::json& config, int stageIndex, bool bossReplay, int playMode = 0);
    // The model's configuration, current stage, boss-replay flag and play mode.
    bool load(const GameModel& model);

    // Converts `taskList` into `tasks` and `mapSettings`, all or nothing, after dropping the top-level tasks
    // whose "mode" names the other play mode. Throws ScriptError naming the task's index in the list.
    void parseJsonTaskList(int playMode = 0);
    // Whether a top-level task runs in `playMode`: a task without "mode" runs in both, "easy" or "hard" in that
    // one only. Throws ScriptError for any other "mode".
    static bool runsInMode(const nlohmann::json& task, int playMode);
    // One task object into `out`, CREATE_MAP values into `mapSettings`. Throws ScriptError.
    void parseJsonTask(const nlohmann::json& task, BaseJsonTaskObject& out) {
        kavro::parseJsonTask(task, out, mapSettings);
    }

    State getState() const { return state_; }
    // Empty while the script is fine.
    const std::string& getMessage() const { return message_; }
    bool isReady() const { return state_ == State::OK; }

private:
    void clear();
    bool reject(State state, const std::string& where, const std::string& why);

    State state_ = State::NOT_LOADED;
    std::string message_;
};

}  // namespace kavro
