/*
 * Converts task names to their numeric kinds and back through one static table, which the first
 * call builds and both lookups share. One direction is a keyed search, the other a scan over the
 * values.
 */
#include "game/stage/InGameTask.h"

namespace kavro {
namespace InGameTasks {

const std::map<std::string, int32_t>& initTaskMap() {
    static const std::map<std::string, int32_t> table{
        {"NONE", NONE},
        {"CREATE_OBJ_SIDE_DOWN", CREATE_OBJ_SIDE_DOWN},
        {"CREATE_OBJ_SIDE_DOWN_2", CREATE_OBJ_SIDE_DOWN_2},
        {"CREATE_OBJ_STRAIGHT", CREATE_OBJ_STRAIGHT},
        {"CREATE_OBJ_STRAIGHT_2", CREATE_OBJ_STRAIGHT_2},
        {"CREATE_OBJ_TOP_CURVE", CREATE_OBJ_TOP_CURVE},
        {"CREATE_OBJ_TOP_CURVE_2", CREATE_OBJ_TOP_CURVE_2},
        {"CREATE_BOSS_STAGE", CREATE_BOSS_STAGE},
        {"CREATE_MAP", CREATE_MAP},
        {"CREATE_CHARACTER", CREATE_CHARACTER},
        {"CREATE_ARROWS_STRAIGHT", CREATE_ARROWS_STRAIGHT},
        {"CREATE_TEAM_PATH", CREATE_TEAM_PATH},
        {"MULTI_TASK", MULTI_TASK},
        {"CLEAR_STAGE", CLEAR_STAGE},
        {"MESSAGE", MESSAGE},
    };
    return table;
}

int32_t fromName(const std::string& name) {
    const auto& table = initTaskMap();
    auto it = table.find(name);
    return it == table.end() ? NONE : it->second;
}

// Walks the table until a value matches. The values are all distinct, so the order of the walk
// does not matter: 14 gives "CLEAR_STAGE", 15 gives an empty string.
std::string nameOf(int32_t kind) {
    for (const auto& [name, value] : initTaskMap())
        if (value == kind) return name;
    return std::string();
}

}  // namespace InGameTasks
}  // namespace kavro
