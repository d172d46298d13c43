/*
 * Checks the numeric item kinds and the items built from them: the name table in both directions,
 * then the class, data, icon and bullet settings each kind yields. The fixture replaces two
 * globals, the screen height and the sr factor, and reruns GameConfig::init after each change, so
 * the globals have to be written before init in SetUp and TearDown alike. The tests take items as
 * plain pointers and mostly never release them; TearDown drains the autorelease pool instead,
 * while the test values are still in force.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/AutoreleasePool.h"
#include "game/app/GameConfig.h"
#include "game/app/GameUtils.h"
#include "game/app/GlobalVals.h"
#include "game/items/GameItem.h"
#include "game/stage/ItemCatalogue.h"
#include "game/stage/KGameItemType.h"

using namespace kavro;

namespace {

TEST(KGameItemTypes, NamesLookUpTheirValues) {
    struct Case {
        const char* name;
        int32_t value;
    };
    // clang-format off
    const Case cases[] = {
        {"NONE", 0}, {"BULLET_ITEM_0", 1}, {"BULLET_ITEM_4", 5}, {"MISSILE_ITEM_1", 6}, {"MISSILE_ITEM_2", 7},
        {"MILITARY_CALL_1", 9}, {"MILITARY_CALL_2", 10}, {"HP_ITEM_0", 12}, {"HP_ITEM_3", 15}, {"HP_ITEM_11", 23},
        // Unknown names are no item.
        {"HP_ITEM_12", 0}, {"hp_item_3", 0}, {"BULLET_ITEM_5", 0}, {"", 0}, {" HP_ITEM_3", 0},
    };
    // clang-format on
    for (const Case& c : cases) EXPECT_EQ(KGameItemTypes::fromName(c.name), c.value) << '"' << c.name << '"';
}

// The numbering has two gaps: MISSILE_ITEM_2 is 7 and MILITARY_CALL_1 is 9, MILITARY_CALL_2 is 10
// and HP_ITEM_0 is 12. The reverse lookup answers a gap with an empty string, not with NONE. The
// closing loop needs unique values, since two names on one number could not both come back.
TEST(KGameItemTypes, EightAndElevenHaveNoName) {
    EXPECT_EQ(KGameItemTypes::nameOf(8), "");
    EXPECT_EQ(KGameItemTypes::nameOf(11), "");
    EXPECT_EQ(KGameItemTypes::nameOf(15), "HP_ITEM_3");
    // Every name maps back to itself.
    for (const auto& [name, value] : KGameItemTypes::initItemMap()) EXPECT_EQ(KGameItemTypes::nameOf(value), name);
}

// The catalogue at a screen height of 1000 and sr 2, so screen-relative and sr-scaled values show.
class ItemCatalogueTest : public ::testing::Test {
protected:
    void SetUp() override {
        savedH_ = GameUtils::SCREEN_H;
        savedSr_ = GlobalVals::sr;
        GameUtils::SCREEN_H = 1000.f;
        GlobalVals::sr = 2.f;
        // Comes last so that anything init computes from the height or sr sees the test values.
        GameConfig::init();
    }
    void TearDown() override {
        engine::AutoreleasePool::getInstance().clear();
        GameUtils::SCREEN_H = savedH_;
        GlobalVals::sr = savedSr_;
        GameConfig::init();
    }

    float savedH_ = 0.f, savedSr_ = 1.f;
};

TEST_F(ItemCatalogueTest, SkillItemsCarryTheirKindAndIcon) {
    struct Case {
        int32_t kind;
        const char* icon;
    };
    // Each military call has its own icon, while the twelve kinds from 12 to 23 share one; the
    // loop brings the table to 14 rows.
    std::vector<Case> cases = {{9, "items/item_military_1.png"}, {10, "items/item_military_2.png"}};
    for (int32_t k = 12; k <= 23; ++k) cases.push_back({k, "items/item_hp.png"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        GameItem* item = ItemCatalogue::createGameItem(c.kind);
        // A cast of a null pointer gives null, so this also stops the test before getData when no
        // item was made.
        ASSERT_NE(dynamic_cast<SkillItem*>(item), nullptr);
        ASSERT_NE(item->getData(), nullptr);
        // Skill items keep their own kind as the type, unlike the bullet items below, which all
        // carry 2.
        EXPECT_EQ(item->getData()->type, c.kind);
        EXPECT_EQ(item->getData()->icon, c.icon);
    }
}

TEST_F(ItemCatalogueTest, NoseGunItems) {
    struct Case {
        int32_t kind;
        const char* icon;
        const char* texture;
        float size;  // before sr
        float damage;
        float impactSize;
        int32_t shots;
    };
    // clang-format off
    const Case cases[] = {
        {1, "items/item_bullet_1.png", "bullets/bullet",     80.f,  1.f, 70.f, -1},
        {2, "items/item_bullet_1.png", "bullets/bullet",     100.f, 2.f, 70.f, 600},
        {3, "items/item_bullet_2.png", "bullets/bullet",     125.f, 4.f, 80.f, 600},
        {4, "items/item_bullet_3.png", "bullets/bullet",     150.f, 8.f, 90.f, 600},
        {5, "items/item_bullet_3.png", "bullets/bullet_big", 150.f, 16.f, 90.f, 600},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        auto* item = dynamic_cast<BulletItem*>(ItemCatalogue::createGameItem(c.kind));
        ASSERT_NE(item, nullptr);
        KBulletItemData* data = item->getBulletData();
        ASSERT_NE(data, nullptr);
        // Both accessors must lead to one object; the cast to the base type lets the two pointers
        // be compared.
        EXPECT_EQ(static_cast<KItemData*>(data), item->getData());
        EXPECT_EQ(data->type, 2);  // weapon items share slot 0
        EXPECT_EQ(data->icon, c.icon);
        ASSERT_EQ(data->bullets.size(), 1u);
        const KBulletInfo& b = data->bullets[0];
        EXPECT_EQ(b.texture, c.texture);
        // The size follows sr, so 80 in the first row becomes 160, while the impact size two lines
        // down stays at its table value of 70.
        EXPECT_FLOAT_EQ(b.size, c.size * 2.f);
        EXPECT_FLOAT_EQ(b.damage, c.damage);
        EXPECT_FLOAT_EQ(b.impactEffectSize, c.impactSize);
        EXPECT_EQ(b.shotCount, c.shots);
        EXPECT_EQ(b.componentIndex, 0);
        EXPECT_EQ(b.impactEffect, BULLET_IMPACT);
        EXPECT_FLOAT_EQ(b.speed, GameConfig::bulletMoveSpeed);
        // Comparing with the config value alone would also pass if both were zero.
        EXPECT_GT(b.speed, 0.f);
        EXPECT_FLOAT_EQ(b.fireInterval, 1.f / 22.f);
        EXPECT_EQ(b.bulletKind, KBulletInfo::LINEAR_BULLET);
        EXPECT_FLOAT_EQ(b.firstDelay, 0.f);
    }
}

TEST_F(ItemCatalogueTest, MissileItemArmsBothOuterPods) {
    auto* item = dynamic_cast<BulletItem*>(ItemCatalogue::createGameItem(KGameItemTypes::MISSILE_ITEM_1));
    ASSERT_NE(item, nullptr);
    KBulletItemData* data = item->getBulletData();
    EXPECT_EQ(data->type, 6);
    EXPECT_EQ(data->icon, "items/item_missile_1.png");
    ASSERT_EQ(data->bullets.size(), 2u);
    const int8_t pods[] = {3, 4};
    // The second pod starts half a fire interval late: with 1.4 between shots, one is due at 0,
    // 1.4, 2.8 and the other at 0.7, 2.1, 3.5, so the pods alternate.
    const float delays[] = {0.f, 0.7f};
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const KBulletInfo& b = data->bullets[i];
        EXPECT_EQ(b.componentIndex, pods[i]);
        EXPECT_FLOAT_EQ(b.firstDelay, delays[i]);
        EXPECT_EQ(b.texture, "bullets/missile_3");
        EXPECT_EQ(b.bulletKind, 3);
        EXPECT_EQ(b.hitTestMode, 0);
        EXPECT_FLOAT_EQ(b.damage, GameConfig::missileDamage_1);
        EXPECT_FLOAT_EQ(b.speed, 500.f);
        EXPECT_FLOAT_EQ(b.speedFrom, 300.f);
        // The ramp ends at the plain speed set above, 500, after starting at 300.
        EXPECT_FLOAT_EQ(b.speedTo, 500.f);
        EXPECT_FLOAT_EQ(b.speedRampTime, 1.2f);
        EXPECT_FLOAT_EQ(b.turnRate, 160.f);
        EXPECT_FLOAT_EQ(b.turnRateTo, 180.f);
        EXPECT_FLOAT_EQ(b.turnRateFrom, 0.f);
        EXPECT_FLOAT_EQ(b.turnRampTime, 0.5f);
        EXPECT_FLOAT_EQ(b.fireInterval, 1.4f);
        EXPECT_FLOAT_EQ(b.size, 120.f);
        EXPECT_EQ(b.shotCount, 8);
        EXPECT_EQ(b.impactEffect, BULLET_IMPACT);
    }
}

// 7 has a name in the table, MISSILE_ITEM_2, but still yields no item; 8 and 11 are the gaps in
// the numbering, and 24 lies just past HP_ITEM_11 at 23.
TEST_F(ItemCatalogueTest, KindsWithoutAnItemMakeNothing) {
    for (int32_t kind : {0, 7, 8, 11, 24, -1, 1000}) EXPECT_EQ(ItemCatalogue::createGameItem(kind), nullptr) << kind;
}

TEST_F(ItemCatalogueTest, EveryItemIsNewAndOwnsItsData) {
    GameItem* a = ItemCatalogue::createGameItem(KGameItemTypes::BULLET_ITEM_2);
    GameItem* b = ItemCatalogue::createGameItem(KGameItemTypes::BULLET_ITEM_2);
    ASSERT_NE(a, b);
    EXPECT_NE(a->getData(), b->getData());
    // After the frame's pool drains only the item holds its data.
    a->retain();
    // From here on b must not be used, because only a was retained.
    engine::AutoreleasePool::getInstance().clear();
    EXPECT_EQ(a->getData()->getReferenceCount(), 1u);
    // Balances the retain above, which kept the item alive through the drain.
    a->release();
}

}  // namespace
