#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace kavro {

// Enemy kinds (and the two item carriers), as the stage scripts name them in "objType".
// The value is also the object pool's key for the kinds that are reused.
namespace InGameObjectTypes {

enum InGameObjectType : int32_t {
    NONE = 0,  // a task without an object
    MOB_1 = 1,
    MOB_2 = 2,
    MOB_3 = 3,
    MOB_4 = 4,
    MOB_5 = 5,
    JET = 6,
    HELI_1 = 7,
    HELI_2 = 8,
    HELI_MOB_1 = 9,
    HELI_MOB_2 = 10,
    ANGLE_HELI = 11,
    BOOMER = 12,
    // 13 has no name and makes nothing.
    ITEM_PLANE = 14,
    ITEM_OBJECT = 15,
};

// Kinds 1 to 12 go back to the pool when destroyed; the item carriers never do.
constexpr bool isPooledKind(int32_t kind) {
    return kind >= MOB_1 && kind <= BOOMER;
}

// The name table, built on first use.
const std::map<std::string, int32_t>& initObjectMap();
// NONE for a name the table does not hold (names are case-sensitive).
int32_t fromName(const std::string& name);
// "" for a value without a name.
std::string nameOf(int32_t kind);

}  // namespace InGameObjectTypes

using InGameObjectTypes::InGameObjectType;

}  // namespace kavro
