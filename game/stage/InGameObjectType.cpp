/*
 * Translates between the object names of the stage scripts and their numeric kinds, with one table
 * serving both directions.
 */
#include "game/stage/InGameObjectType.h"

namespace kavro {
namespace InGameObjectTypes {

const std::map<std::string, int32_t>& initObjectMap() {
    // NONE has no entry, so nameOf(NONE) gives an empty string, as it does for 13.
    static const std::map<std::string, int32_t> table{
        {"MOB_1", MOB_1},           {"MOB_2", MOB_2},
        {"MOB_3", MOB_3},           {"MOB_4", MOB_4},
        {"MOB_5", MOB_5},           {"JET", JET},
        {"HELI_1", HELI_1},         {"HELI_2", HELI_2},
        {"HELI_MOB_1", HELI_MOB_1}, {"HELI_MOB_2", HELI_MOB_2},
        {"ANGLE_HELI", ANGLE_HELI}, {"BOOMER", BOOMER},
        {"ITEM_PLANE", ITEM_PLANE}, {"ITEM_OBJECT", ITEM_OBJECT},
    };
    return table;
}

int32_t fromName(const std::string& name) {
    const auto& table = initObjectMap();
    auto it = table.find(name);
    return it == table.end() ? NONE : it->second;
}

std::string nameOf(int32_t kind) {
    // A linear scan is enough, and since no two entries share a value, at most one name matches.
    for (const auto& [name, value] : initObjectMap())
        if (value == kind) return name;
    return std::string();
}

}  // namespace InGameObjectTypes
}  // namespace kavro
