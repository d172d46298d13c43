/*
 * Converts item names to item kinds and back through one static table that is filled once, on
 * first use, and only read afterwards.
 */
#include "game/stage/KGameItemType.h"

namespace kavro {
namespace KGameItemTypes {

const std::map<std::string, int32_t>& initItemMap() {
    static const std::map<std::string, int32_t> table = [] {
        std::map<std::string, int32_t> m{
            {"NONE", NONE},
            {"BULLET_ITEM_0", BULLET_ITEM_0},
            {"BULLET_ITEM_1", BULLET_ITEM_1},
            {"BULLET_ITEM_2", BULLET_ITEM_2},
            {"BULLET_ITEM_3", BULLET_ITEM_3},
            {"BULLET_ITEM_4", BULLET_ITEM_4},
            {"MISSILE_ITEM_1", MISSILE_ITEM_1},
            {"MISSILE_ITEM_2", MISSILE_ITEM_2},
            {"MILITARY_CALL_1", MILITARY_CALL_1},
            {"MILITARY_CALL_2", MILITARY_CALL_2},
        };
        // Relies on the HP kinds being consecutive: i runs from 0 to 23 - 12 = 11, and "HP_ITEM_3"
        // gets 12 + 3 = 15.
        for (int32_t i = 0; i <= HP_ITEM_11 - HP_ITEM_0; ++i) m["HP_ITEM_" + std::to_string(i)] = HP_ITEM_0 + i;
        return m;
    }();
    return table;
}

int32_t fromName(const std::string& name) {
    const auto& table = initItemMap();
    auto it = table.find(name);
    return it == table.end() ? NONE : it->second;
}

// The unnamed kinds 8 and 11 match no entry and end in the empty string.
std::string nameOf(int32_t kind) {
    for (const auto& [name, value] : initItemMap())
        if (value == kind) return name;
    return std::string();
}

}  // namespace KGameItemTypes
}  // namespace kavro
