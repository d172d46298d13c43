#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Node.h"
#include "engine/core/Ref.h"
#include "game/combat/KBulletInfo.h"

namespace kavro {

// What an item is: its kind (which also picks its inventory slot) and its icon frame.
class KItemData : public engine::Ref {
public:
    static KItemData* create();

    int32_t type = 2;
    std::string icon;

protected:
    KItemData() = default;
};

// A weapon item: specifications for the player's turrets, each naming its turret in componentIndex.
class KBulletItemData : public KItemData {
public:
    static KBulletItemData* create();

    std::vector<KBulletInfo> bullets;

protected:
    KBulletItemData() = default;
};

// An item the player holds or uses. A node so that the inventory can keep it.
class GameItem : public engine::Node {
public:
    static GameItem* create();

    // Plays the pick sound; a missile-carpet call also opens a short slow motion.
    virtual void perform();
    // Retains d.
    virtual void initData(KItemData* d);

    KItemData* getData() const { return data; }

protected:
    GameItem() = default;
    ~GameItem() override;

    KItemData* data = nullptr;
};

// Hands its specifications to the player's turrets.
class BulletItem : public GameItem {
public:
    static BulletItem* create();

    void perform() override;
    void initData(KItemData* d) override;

    KBulletItemData* getBulletData() const { return bulletData; }

protected:
    BulletItem() = default;

    KBulletItemData* bulletData = nullptr;  // the same object as data, no reference of its own
};

// Support calls and hit-point items.
class SkillItem : public GameItem {
public:
    static SkillItem* create();

    void perform() override;
    // The hit points an HP item of kind `type` sets in the current play mode; 0 for every other kind.
    static int hpItemTotal(int32_t type);

protected:
    SkillItem() = default;
};

}  // namespace kavro
