#pragma once

#include "engine/core/Ref.h"
#include "game/items/GameItem.h"

namespace testing_support {

// An item for the plane's slots that only counts its uses.
class CountingItem : public kavro::GameItem {
public:
    static CountingItem* create() {
        CountingItem* item = engine::initAndAutorelease(new CountingItem());
        kavro::KItemData* data = kavro::KItemData::create();
        data->icon = "items/item_bullet_1.png";
        item->initData(data);
        return item;
    }
    void perform() override { ++uses; }
    int uses = 0;
};

}  // namespace testing_support
