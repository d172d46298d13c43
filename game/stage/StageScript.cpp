/*
 * Reads one stage's task list out of the configuration into records. Loading clears the old state,
 * checks the path down to the list, copies the list and parses the copy for the play mode. Each
 * failure ends in reject(), which empties the results and keeps one message, so isReady() is true
 * only after a complete load.
 */
#include "game/stage/StageScript.h"

#include <cstdio>
#include <exception>
#include <utility>

#include "engine/core/Log.h"
#include "game/model/GameModel.h"

namespace kavro {

using json = nlohmann::json;

bool StageScript::load(const GameModel& model) {
    return load(model.config, model.currentStage, model.isBossReplay, model.playMode);
}

bool StageScript::load(const json& config, int stageIndex, bool bossReplay, int playMode) {
    clear();
    const char* listKey = bossReplay ? "bossTasks" : "tasks";
    // Messages count stages from 1 but show the raw index too: index 2 reads "stage 3
    // (map_data[2])".
    const std::string stage = "stage " + std::to_string(stageIndex + 1);
    const std::string where = stage + " (map_data[" + std::to_string(stageIndex) + "]) \"" + listKey + "\"";

    auto mapData = config.is_object() ? config.find("map_data") : config.end();
    if (!config.is_object() || mapData == config.end() || !mapData->is_array())
        return reject(State::UNAVAILABLE, stage, "no stage data, the configuration did not load");
    if (stageIndex < 0 || static_cast<size_t>(stageIndex) >= mapData->size())
        return reject(State::UNAVAILABLE, stage,
                      "not in the configuration, which has " + std::to_string(mapData->size()) + " stages");
    const json& element = (*mapData)[static_cast<size_t>(stageIndex)];
    if (!element.is_object()) return reject(State::MALFORMED, stage, "stage entry is not an object");
    auto list = element.find(listKey);
    if (list == element.end()) return reject(State::MALFORMED, where, "missing");
    if (!list->is_array()) return reject(State::MALFORMED, where, "not an array of tasks");

    taskList = *list;
    // Catches every standard exception, so errors thrown by the JSON library also end as
    // MALFORMED.
    try {
        parseJsonTaskList(playMode);
    } catch (const std::exception& e) {
        return reject(State::MALFORMED, where, e.what());
    }
    state_ = State::OK;
    return true;
}

bool StageScript::runsInMode(const json& task, int playMode) {
    if (!task.is_object()) return true;  // the task reader says what is wrong with it
    auto mode = task.find("mode");
    if (mode == task.end()) return true;
    if (!mode->is_string() || (*mode != "easy" && *mode != "hard"))
        throw ScriptError("\"mode\" must be \"easy\" or \"hard\"");
    // The check of the text comes first, so a misspelt mode is an error even when every task runs.
    if (playMode != 1 && playMode != 2) return true;
    return *mode == (playMode == 1 ? "easy" : "hard");
}

void StageScript::parseJsonTaskList(int playMode) {
    if (!taskList.is_array()) throw ScriptError("not an array of tasks");
    // Results collect in locals and move to the members after the loop, so an exception leaves the
    // members as they were.
    std::vector<BaseJsonTaskObject> records;
    records.reserve(taskList.size());
    json kept = json::array();
    StageMapSettings map;
    for (size_t i = 0; i < taskList.size(); ++i) {
        BaseJsonTaskObject record;
        try {
            // Skipped before parsing: errors in a task of the other mode go unreported, and its
            // map values are not taken.
            if (!runsInMode(taskList[i], playMode)) continue;
            kavro::parseJsonTask(taskList[i], record, map);
        } catch (const ScriptError& e) {
            // The index is the position in the unfiltered list: if task 1 was dropped, an error in
            // the third task still says [2].
            throw ScriptError("[" + std::to_string(i) + "]: " + e.what());
        }
        records.push_back(std::move(record));
        // Added together with its record, so taskList[n] and tasks[n] stay the same task.
        kept.push_back(taskList[i]);
    }
    // The warm-up reads the list too; it sees the tasks of this mode only.
    taskList = std::move(kept);
    tasks = std::move(records);
    mapSettings = std::move(map);
}

void StageScript::clear() {
    taskList = json();
    tasks.clear();
    mapSettings = StageMapSettings();
    state_ = State::NOT_LOADED;
    message_.clear();
}

// The result is always false, so load() can return it directly.
bool StageScript::reject(State state, const std::string& where, const std::string& why) {
    taskList = json();
    tasks.clear();
    mapSettings = StageMapSettings();
    state_ = state;
    // Errors inside the list already start with the task's index.
    const char* separator = why.rfind('[', 0) == 0 ? "" : ": ";
    message_ = std::string(GameModel::CONFIG_FILE) + ": " + where + separator + why;
    engine::Log::warning("%s", message_.c_str());
    return false;
}

}  // namespace kavro
