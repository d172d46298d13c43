/*
 * Works out from the stage configuration the highest score a stage can give in a mode, and answers
 * lookups on the result. load parses the file and loadJson walks its stages: listPoints picks the
 * tasks of one mode, spawnPoints adds up what they can spawn, and boss stages get their formation
 * and time bonus on top. The helpers throw on malformed data; loadJson turns that into false with
 * a message and keeps the earlier bounds.
 */
#include "server/StageBounds.h"

#include <fstream>
#include <sstream>

namespace kavro {
namespace server {

namespace {

using json = nlohmann::json;

// The hit points of the game's object catalogue; a kill scores the whole part of them.
struct Kind {
    const char* name;
    int64_t points;
};
const Kind KINDS[] = {
    {"MOB_1", 5},       {"MOB_2", 10},   {"MOB_3", 20},      {"MOB_4", 70},      {"MOB_5", 90},
    {"JET", 200},       {"HELI_1", 400}, {"HELI_2", 600},    {"HELI_MOB_1", 30}, {"HELI_MOB_2", 50},
    {"ANGLE_HELI", 30}, {"BOOMER", 500}, {"ITEM_PLANE", 20}, {"ITEM_OBJECT", 0},  // a pickup is on no team: it scores
                                                                                  // nothing
};

// The formations the boss stages build: stages 0-8 by hand, 9-11 as 16, 32 and 64 jets.
const int64_t BOSS_POINTS[] = {200,     400,     600,      2 * 400,  2 * 600, 2 * 200 + 500, 4 * 200 + 2 * 500,
                               4 * 500, 6 * 500, 16 * 200, 32 * 200, 64 * 200};

// A missing key gives the fallback, but a value that is present has to be an integer of 0 or more;
// 2.0 is refused as well.
int64_t count(const json& task, const char* key, int64_t fallback) {
    auto it = task.find(key);
    if (it == task.end()) return fallback;
    if (!it->is_number_integer() || it->get<int64_t>() < 0)
        throw std::runtime_error(std::string("bad \"") + key + "\"");
    return it->get<int64_t>();
}

// Points one task can spawn, children counted as often as they run.
int64_t spawnPoints(const json& task, bool& boss) {
    if (!task.is_object()) throw std::runtime_error("a task is not an object");
    const std::string name = task.value("name", "");
    // Just a flag: the formation's points depend on the stage number, which is not known here, so
    // loadJson adds them.
    if (name == "CREATE_BOSS_STAGE") boss = true;
    auto child = [&]() -> int64_t {
        auto it = task.find("childTask");
        return it == task.end() ? 0 : spawnPoints(*it, boss);
    };
    // Multipliers nest: a loopCount of 3 around a 2 by 4 CREATE_TEAM_PATH whose child spawns a
    // MOB_2 gives 3 * 2 * 4 * 10 = 240.
    if (name == "MULTI_TASK") return count(task, "loopCount", 1) * child();
    if (name == "CREATE_TEAM_PATH") return count(task, "row", 0) * count(task, "col", 0) * child();
    auto type = task.find("objType");
    if (type == task.end() || !type->is_string()) return 0;
    const int64_t each = StageBounds::killPoints(type->get<std::string>());
    // Counting an unknown type as 0 would set the bound too low, so the configuration is refused.
    // The -1 keeps this case apart from ITEM_OBJECT, which is really worth 0.
    if (each < 0) throw std::runtime_error("unknown objType \"" + type->get<std::string>() + "\"");
    if (name == "CREATE_ARROWS_STRAIGHT") return count(task, "row", 0) * count(task, "col", 0) * each;
    return each;
}

// A task without a mode runs in both; a value other than "easy" or "hard" matches neither and adds
// nothing.
bool runsInMode(const json& task, int mode) {
    auto it = task.find("mode");
    if (it == task.end()) return true;
    return *it == (mode == 0 ? "easy" : "hard");
}

int64_t listPoints(const json& list, int mode, bool& boss) {
    if (!list.is_array()) throw std::runtime_error("a task list is not an array");
    int64_t sum = 0;
    for (const json& task : list)
        if (runsInMode(task, mode)) sum += spawnPoints(task, boss);
    return sum;
}

}  // namespace

int64_t StageBounds::killPoints(const std::string& objType) {
    for (const Kind& k : KINDS)
        if (objType == k.name) return k.points;
    return -1;
}

int64_t StageBounds::bossFormationPoints(int stage) {
    // The table covers stages 0 to 11; stage 5, for example, gives 2 * 200 + 500 = 900.
    if (stage < 0 || stage >= static_cast<int>(sizeof BOSS_POINTS / sizeof BOSS_POINTS[0])) return 0;
    return BOSS_POINTS[stage];
}

bool StageBounds::load(const std::string& configPath, std::string& error) {
    std::ifstream in(configPath, std::ios::binary);
    if (!in) {
        error = configPath + ": cannot be read";
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    // With exceptions turned off, a syntax error yields a discarded value instead of a throw.
    json config = json::parse(text.str(), nullptr, false);
    if (config.is_discarded()) {
        error = configPath + ": not valid JSON";
        return false;
    }
    if (!loadJson(config, error)) {
        error = configPath + ": " + error;
        return false;
    }
    return true;
}

bool StageBounds::loadJson(const json& config, std::string& error) {
    auto maps = config.is_object() ? config.find("map_data") : config.end();
    if (!config.is_object() || maps == config.end() || !maps->is_array() || maps->empty()) {
        error = "no \"map_data\" array of stages";
        return false;
    }
    std::vector<Stage> stages;
    for (size_t i = 0; i < maps->size(); ++i) {
        const json& stage = (*maps)[i];
        Stage bound;
        // at("tasks") throws when the key is missing; the JSON library's exceptions derive from
        // std::exception, so the catch covers them too.
        try {
            if (!stage.is_object()) throw std::runtime_error("not an object");
            for (int mode = 0; mode < MODES; ++mode) {
                bool boss = false;
                // A boss replay starts from the stored normal score, so its own tasks come on top.
                int64_t points = listPoints(stage.at("tasks"), mode, boss);
                if (stage.contains("bossTasks")) points += listPoints(stage.at("bossTasks"), mode, boss);
                // Both lists share the flag, so formation and bonus are added once even if each
                // has a boss task. i is the 0-based place in map_data, while the error message
                // counts from 1.
                if (boss) points += bossFormationPoints(static_cast<int>(i)) + MAX_TIME_BONUS;
                bound.max[mode] = points;
            }
        } catch (const std::exception& e) {
            error = "stage " + std::to_string(i + 1) + ": " + e.what();
            return false;
        }
        stages.push_back(bound);
    }
    stages_ = std::move(stages);
    return true;
}

int64_t StageBounds::stageMax(int stage, int mode) const {
    // A stage or mode out of range has a bound of 0, so totalMax of a bad mode is 0 as well.
    if (stage < 0 || stage >= stageCount() || mode < 0 || mode >= MODES) return 0;
    return stages_[static_cast<size_t>(stage)].max[mode];
}

int64_t StageBounds::totalMax(int mode) const {
    int64_t sum = 0;
    for (int s = 0; s < stageCount(); ++s) sum += stageMax(s, mode);
    return sum;
}

}  // namespace server
}  // namespace kavro
