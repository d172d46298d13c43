/*
 * Builds the item object for an item kind. Weapon kinds fill bullet records on top of a shared
 * base, copy them into a data object and hand that to a new BulletItem, while the military-call
 * and HP kinds need only an icon and a type in a SkillItem. Bullet sizes take GlobalVals::sr and
 * missile speeds the screen height at the moment of the call, so an item made before those are set
 * keeps the old scale.
 */
#include "game/stage/ItemCatalogue.h"

#include <string>

#include "game/app/GameConfig.h"
#include "game/app/GameUtils.h"
#include "game/app/GlobalVals.h"
#include "game/combat/KBulletInfo.h"
#include "game/items/GameItem.h"
#include "game/stage/KGameItemType.h"

namespace kavro {

namespace {

// What every item bullet starts from.
KBulletInfo itemBullet() {
    // Both builders below overwrite fields of this base: the nose guns keep its speed and
    // interval, the wing missile replaces both.
    KBulletInfo b;
    b.impactEffect = BULLET_IMPACT;
    b.speed = GameConfig::bulletMoveSpeed;
    b.fireInterval = 1.f / 22.f;
    return b;
}

// A nose-gun upgrade.
KBulletInfo noseGun(const char* texture, float size, float damage, float impactSize, int32_t shots) {
    KBulletInfo b = itemBullet();
    b.texture = texture;
    b.size = size * GlobalVals::sr;
    b.damage = damage;
    b.impactEffectSize = impactSize;
    b.componentIndex = 0;
    b.shotCount = shots;
    return b;
}

// A homing missile for one of the outer wing pods.
KBulletInfo wingMissile(int8_t component, float firstDelay) {
    // Speeds are fractions of the screen height: at a height of 1000 the ramp has the ends 300 and
    // 500, and the plain speed equals the upper one.
    const float h = GameUtils::SCREEN_H;
    KBulletInfo b = itemBullet();
    b.componentIndex = component;
    b.firstDelay = firstDelay;
    b.texture = "bullets/missile_3";
    b.bulletKind = KBulletInfo::HOMING_STRONGEST_ACTIVE;
    b.hitTestMode = 0;
    b.damage = GameConfig::missileDamage_1;
    b.speed = 0.5f * h;
    b.speedFrom = 0.3f * h;
    b.speedTo = 0.5f * h;
    b.speedRampTime = 1.2f;
    b.turnRate = 160.f;
    b.turnRateTo = 180.f;
    b.turnRateFrom = 0.f;
    b.turnRampTime = 0.5f;
    b.fireInterval = 1.4f;
    b.size = 60.f * GlobalVals::sr;
    b.shotCount = 8;
    return b;
}

// The specs are copied in list order, so the temporary list need not outlive the call.
GameItem* bulletItem(const char* icon, int32_t type, std::initializer_list<KBulletInfo> specs) {
    KBulletItemData* data = KBulletItemData::create();
    data->icon = icon;
    data->type = type;
    data->bullets.assign(specs.begin(), specs.end());
    BulletItem* item = BulletItem::create();
    item->initData(data);
    return item;
}

GameItem* skillItem(const char* icon, int32_t type) {
    KItemData* data = KItemData::create();
    data->icon = icon;
    data->type = type;
    SkillItem* item = SkillItem::create();
    item->initData(data);
    return item;
}

}  // namespace

GameItem* ItemCatalogue::createGameItem(int32_t kind) {
    using namespace KGameItemTypes;
    using namespace GameConfig;
    // Weapon items keep the record's default kind 2 (slot 0); only the missile pods differ.
    constexpr int32_t WEAPON = 2;
    // From BULLET_ITEM_0 to BULLET_ITEM_4 the damage doubles at each step: 1, 2, 4, 8, 16.
    switch (kind) {
        case BULLET_ITEM_0:
            return bulletItem("items/item_bullet_1.png", WEAPON,
                              {noseGun("bullets/bullet", BULLET_SIZE_SMALL, 1.f, 70.f, -1)});
        case BULLET_ITEM_1:
            return bulletItem("items/item_bullet_1.png", WEAPON,
                              {noseGun("bullets/bullet", BULLET_SIZE_NORMAL, 2.f, 70.f, 600)});
        case BULLET_ITEM_2:
            return bulletItem("items/item_bullet_2.png", WEAPON,
                              {noseGun("bullets/bullet", BULLET_SIZE_BIG, 4.f, 80.f, 600)});
        case BULLET_ITEM_3:
            return bulletItem("items/item_bullet_3.png", WEAPON,
                              {noseGun("bullets/bullet", BULLET_SIZE_LONG, 8.f, 90.f, 600)});
        case BULLET_ITEM_4:
            return bulletItem("items/item_bullet_3.png", WEAPON,
                              {noseGun("bullets/bullet_big", BULLET_SIZE_LONG, 16.f, 90.f, 600)});
        case MISSILE_ITEM_1:
            // The second pod starts 0.7 late, half of the 1.4 fire interval, so that the two pods
            // take turns.
            return bulletItem("items/item_missile_1.png", MISSILE_ITEM_1, {wingMissile(3, 0.f), wingMissile(4, 0.7f)});
        case MILITARY_CALL_1:
            return skillItem("items/item_military_1.png", MILITARY_CALL_1);
        case MILITARY_CALL_2:
            return skillItem("items/item_military_2.png", MILITARY_CALL_2);
        default:
            // The HP kinds are consecutive, 12 to 23, so a range test covers them. The kind itself
            // becomes the item's type: 15 gives type 15 with the shared icon.
            if (kind >= HP_ITEM_0 && kind <= HP_ITEM_11) return skillItem("items/item_hp.png", kind);
            return nullptr;
    }
}

}  // namespace kavro
