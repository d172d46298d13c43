#pragma once

#include <cstdint>

namespace kavro {

class GameItem;

// The items pickups carry: each kind's class, icon and bullet specifications.
class ItemCatalogue {
public:
    // A new BulletItem or SkillItem (autoreleased), or null for a kind without an item
    // (NONE, MISSILE_ITEM_2, 8, 11 and anything outside the table).
    static GameItem* createGameItem(int32_t kind);
};

}  // namespace kavro
