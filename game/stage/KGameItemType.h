#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace kavro {

// Item kinds, as the stage scripts name them in "itemType".
namespace KGameItemTypes {

enum KGameItemType : int32_t {
    NONE = 0,
    BULLET_ITEM_0 = 1,
    BULLET_ITEM_1 = 2,
    BULLET_ITEM_2 = 3,
    BULLET_ITEM_3 = 4,
    BULLET_ITEM_4 = 5,
    MISSILE_ITEM_1 = 6,
    MISSILE_ITEM_2 = 7,
    // 8 has no name.
    MILITARY_CALL_1 = 9,
    MILITARY_CALL_2 = 10,
    // 11 has no name.
    HP_ITEM_0 = 12,
    HP_ITEM_1 = 13,
    HP_ITEM_2 = 14,
    HP_ITEM_3 = 15,
    HP_ITEM_4 = 16,
    HP_ITEM_5 = 17,
    HP_ITEM_6 = 18,
    HP_ITEM_7 = 19,
    HP_ITEM_8 = 20,
    HP_ITEM_9 = 21,
    HP_ITEM_10 = 22,
    HP_ITEM_11 = 23,
};

// The name table, built on first use.
const std::map<std::string, int32_t>& initItemMap();
// NONE for a name the table does not hold (names are case-sensitive).
int32_t fromName(const std::string& name);
// "" for a value without a name.
std::string nameOf(int32_t kind);

}  // namespace KGameItemTypes

using KGameItemTypes::KGameItemType;

}  // namespace kavro
