#include "game/stage/StageScript.h"

#include <cstdio>
#include <exception>
#include <utility>

#include "game/model/GameModel.h"

namespace kavro {

using json = nlohmann::json;

bool StageScript::load(const GameModel& model) {
    return load(model.config, model.currentStage, model.isBossReplay);
}

bool StageScript::load(const json& config, int stageIndex, bool bossReplay) {
    clear();
    const char* listKey = bossReplay ? "bossTasks" : "tasks";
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
    try {
        parseJsonTaskList();
    } catch (const std::exception& e) {
        return reject(State::MALFORMED, where, e.what());
    }
    state_ = State::OK;
    return true;
}

void StageScript::parseJsonTaskList() {
    if (!taskList.is_array()) throw ScriptError("not an array of tasks");
    std::vector<BaseJsonTaskObject> records;
    records.reserve(taskList.size());
    StageMapSettings map;
    for (size_t i = 0; i < taskList.size(); ++i) {
        BaseJsonTaskObject record;
        try {
            kavro::parseJsonTask(taskList[i], record, map);
        } catch (const ScriptError& e) {
            throw ScriptError("[" + std::to_string(i) + "]: " + e.what());
        }
        records.push_back(std::move(record));
    }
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

bool StageScript::reject(State state, const std::string& where, const std::string& why) {
    taskList = json();
    tasks.clear();
    mapSettings = StageMapSettings();
    state_ = state;
    // Errors inside the list already start with the task's index.
    const char* separator = why.rfind('[', 0) == 0 ? "" : ": ";
    message_ = std::string(GameModel::CONFIG_FILE) + ": " + where + separator + why;
    std::fprintf(stderr, "brontel: %s\n", message_.c_str());
    return false;
}

}  // namespace kavro
