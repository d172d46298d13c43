#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace kavro {

// Task kinds of the stage scripts, named by a task's "name".
namespace InGameTasks {

enum InGameTask : int32_t {
    NONE = 0,
    CREATE_OBJ_SIDE_DOWN = 1,
    CREATE_OBJ_SIDE_DOWN_2 = 2,
    CREATE_OBJ_STRAIGHT = 3,
    CREATE_OBJ_STRAIGHT_2 = 4,
    CREATE_OBJ_TOP_CURVE = 5,
    CREATE_OBJ_TOP_CURVE_2 = 6,
    CREATE_BOSS_STAGE = 7,
    CREATE_CHARACTER = 8,
    CREATE_MAP = 9,
    CREATE_ARROWS_STRAIGHT = 10,
    CREATE_TEAM_PATH = 11,
    MULTI_TASK = 12,
    MESSAGE = 13,
    CLEAR_STAGE = 14,
};

// The name table, built on first use.
const std::map<std::string, int32_t>& initTaskMap();
// NONE for a name the table does not hold (names are case-sensitive). The script reader rejects such names
// instead; this is for tools and messages.
int32_t fromName(const std::string& name);
// "" for a value without a name.
std::string nameOf(int32_t kind);

}  // namespace InGameTasks

using InGameTasks::InGameTask;

}  // namespace kavro
