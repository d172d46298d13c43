#include "game/items/GameItem.h"

#include "engine/core/Director.h"
#include "game/app/GameUtils.h"
#include "game/combat/Character.h"
#include "game/combat/GameComponent.h"
#include "game/model/GameModel.h"
#include "game/services/SoundManager.h"
#include "game/stage/KGameItemType.h"
#include "game/world/GameScene.h"

namespace kavro {

namespace {

GameScene* runningScene() {
    return GameScene::running();
}

// The player's plane while it is still flying, else null.
Character* livePlane(GameScene* scene) {
    if (!scene || !scene->character || !scene->character->active) return nullptr;
    return scene->character;
}

// Hit points an HP item sets, by kind from HP_ITEM_0; the last three kinds do nothing.
constexpr int HP_ITEM_VALUES[] = {50, 70, 100, 150, 200, 300, 500, 750, 1000};
constexpr int HP_ITEM_COUNT = static_cast<int>(sizeof(HP_ITEM_VALUES) / sizeof(HP_ITEM_VALUES[0]));
constexpr int EASY_HP_BONUS = 150;

// The missile carpet's short slow motion, in game time.
constexpr float CARPET_SLOW_AFTER = 0.5f;
constexpr float CARPET_NORMAL_AFTER = 1.f;

}  // namespace

KItemData* KItemData::create() {
    auto* d = new KItemData();
    d->autorelease();
    return d;
}

KBulletItemData* KBulletItemData::create() {
    auto* d = new KBulletItemData();
    d->autorelease();
    return d;
}

// --- GameItem ------------------------------------------------------------------------

GameItem* GameItem::create() {
    return engine::initAndAutorelease(new GameItem());
}

GameItem::~GameItem() {
    if (data) data->release();
}

void GameItem::initData(KItemData* d) {
    if (d) d->retain();
    if (data) data->release();
    data = d;
}

void GameItem::perform() {
    SoundManager::getInstance()->playSound(CLICK_2, false);
    if (!data || data->type != KGameItemTypes::MILITARY_CALL_1) return;
    GameScene* scene = runningScene();
    if (!scene) return;
    // Game time: once slow motion starts, the second half second lasts five times longer.
    kcom::KTimerManager* timers = scene->getTimers();
    timers->setTimeout(
        CARPET_SLOW_AFTER, [] { engine::Director::getInstance()->setTimeScale(GameScene::SLOW_MOTION_SCALE); },
        nullptr);
    timers->setTimeout(
        CARPET_NORMAL_AFTER,
        [scene] {
            // With the finger lifted, slow motion lasts until the next touch, as after any lift.
            Character* plane = livePlane(scene);
            if (!plane || plane->fingerDown) engine::Director::getInstance()->setTimeScale(1.f);
        },
        nullptr);
}

// --- BulletItem ----------------------------------------------------------------------

BulletItem* BulletItem::create() {
    return engine::initAndAutorelease(new BulletItem());
}

void BulletItem::initData(KItemData* d) {
    GameItem::initData(d);
    bulletData = dynamic_cast<KBulletItemData*>(d);
}

void BulletItem::perform() {
    GameItem::perform();
    Character* plane = livePlane(runningScene());
    if (!plane || !bulletData) return;
    for (const KBulletInfo& spec : bulletData->bullets) {
        auto* gun = dynamic_cast<GameComponent*>(plane->getComponent(static_cast<char>(spec.componentIndex)));
        if (gun) gun->startFireBullet(spec);
    }
}

// --- SkillItem -----------------------------------------------------------------------

int SkillItem::hpItemTotal(int32_t type) {
    const int32_t index = type - KGameItemTypes::HP_ITEM_0;
    if (index < 0 || index >= HP_ITEM_COUNT) return 0;
    return HP_ITEM_VALUES[index] + (GameModel::getInstance()->playMode == 1 ? EASY_HP_BONUS : 0);
}

SkillItem* SkillItem::create() {
    return engine::initAndAutorelease(new SkillItem());
}

void SkillItem::perform() {
    GameItem::perform();
    if (!data) return;
    GameScene* scene = runningScene();
    if (!scene) return;
    const int32_t type = data->type;
    if (type == KGameItemTypes::MILITARY_CALL_1) {
        scene->createMilitary1();
        return;
    }
    if (type == KGameItemTypes::MILITARY_CALL_2) {
        scene->createMilitary2();
        return;
    }
    const int total = hpItemTotal(type);
    if (total == 0) return;
    Character* plane = livePlane(scene);
    if (!plane) return;
    // The new total replaces both values, even below the current hit points.
    plane->setTotalHp(static_cast<float>(total));
    plane->setHp(total);
}

}  // namespace kavro
