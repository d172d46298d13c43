#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/core/Director.h"
#include "engine/core/Ref.h"
#include "engine/input/EventDispatcher.h"
#include "engine/render/SpriteFrameCache.h"
#include "game/app/GameApplication.h"
#include "game/app/GameConfig.h"
#include "game/app/GameUtils.h"
#include "game/app/KTween.h"
#include "game/combat/Bullet.h"
#include "game/combat/Character.h"
#include "game/combat/GameComponent.h"
#include "game/combat/KBulletInfo.h"
#include "game/items/GameItem.h"
#include "game/items/Inventory.h"
#include "game/pilot/AutoPilot.h"
#include "game/stage/InGame.h"
#include "game/stage/InGameObjectType.h"
#include "game/stage/ItemCatalogue.h"
#include "game/stage/KGameItemType.h"
#include "game/stage/ObjectCatalogue.h"
#include "game/world/GameScene.h"
#include "support/WorldFixture.h"

namespace {

using engine::Vec2;
using kavro::AutoPilot;
using kavro::Character;
using kavro::GameObject;
using kavro::GameScene;

constexpr float DT = 1.f / 60.f;
constexpr float W = 1080.f;
constexpr float H = 1920.f;

// A bare battlefield with the player's plane as a stage sets it up (nose gun on the starting weapon, the item
// slots of the layout), and the pilot stepping after every frame as the executable does.
class AutoPilotTest : public testing_support::GameSceneFixture {
protected:
    GameScene* makeScene() override {
        addSheets({"common.plist", "ui.plist", "game_items.plist", "aircrafts_4.plist", "base_effect.plist"});
        return GameSceneFixture::makeScene();
    }
    void SetUp() override {
        GameSceneFixture::SetUp();
        kavro::KTween::getInstance()->removeAllTweens();
        tweenHook_ = engine::Director::getInstance()->addFrameHook(kavro::GameApplication::updateTweens);
    }
    void TearDown() override {
        engine::Director::getInstance()->removeFrameHook(tweenHook_);
        if (pilotHook_ >= 0) engine::Director::getInstance()->removeFrameHook(pilotHook_);
        kavro::KTween::getInstance()->removeAllTweens();
        engine::Director::getInstance()->setTimeScale(1.f);
        keep_.clear();
        GameSceneFixture::TearDown();
    }

    // The plane as the stage run makes it for a CREATE_CHARACTER task: the starting weapon on the nose gun, the
    // wing turrets, the scene's item slots.
    Character* makePlane(float hp = 100.f) {
        scene()->getStageRun()->createCharacter(kavro::KGameItemTypes::BULLET_ITEM_0, hp);
        Character* c = scene()->character;
        keep_.emplace_back(c);
        return c;
    }

    // A formation plane of the catalogue, parked at `at` with the given hit points.
    GameObject* makeEnemy(Vec2 at, float hp) {
        GameObject* e = kavro::ObjectCatalogue::createInGameObject(
            scene(), kavro::InGameObjectTypes::MOB_1, kavro::KGameItemTypes::NONE, false, 0.f, 0.f, 0.f, 0.f, 0, 0);
        e->setPosition(at);
        e->setTotalHp(hp);
        e->checkInSceneOn = true;
        return e;
    }

    // An enemy bullet flying straight down from `from` at the bullet speed.
    void fireDown(Vec2 from, float damage) {
        kavro::KBulletInfo info;
        info.texture = "bullets/bullet_2";
        info.size = 100.f;
        info.speed = kavro::GameConfig::bulletMoveSpeed;
        info.damage = damage;
        kavro::Bullet* b = scene()->createBullet(info);
        b->team = GameObject::TEAM_ENEMY;
        b->pointCollider = info.hitTestMode;
        b->initialize(info, from, 180.f);
    }

    void fly(AutoPilot::Skill skill) {
        pilot_ = std::make_unique<AutoPilot>(skill);
        pilotHook_ = engine::Director::getInstance()->addFrameHook([this](float dt) { pilot_->step(dt); });
    }

    std::unique_ptr<AutoPilot> pilot_;
    std::vector<engine::RefPtr<engine::Node>> keep_;

private:
    int tweenHook_ = -1;
    int pilotHook_ = -1;
};

// A column of bullets aimed at where the plane sits: a still plane is hit by every one, the pilot by none.
TEST_F(AutoPilotTest, StepsOutOfAStreamOfBulletsAimedAtThePlane) {
    struct Case {
        bool piloted;
        bool hit;
    };
    for (const Case& k : {Case{false, true}, Case{true, false}}) {
        SCOPED_TRACE(k.piloted ? "piloted" : "still");
        Character* plane = makePlane();
        if (k.piloted) fly(AutoPilot::Skill::FULL);
        step(2);
        for (int shot = 0; shot < 12; ++shot) {
            fireDown(Vec2(plane->getPositionX(), 0.9f * H), 4.f);
            step(6);
        }
        step(60);
        EXPECT_EQ(plane->hp < 100.f, k.hit) << plane->hp;
        if (k.piloted) {
            EXPECT_TRUE(pilot_->isFingerDown());
        }
        plane->destroy();
        step(2);
    }
}

// Where the guns' fire meets the enemy: the pilot leads a crossing target by the bullets' flight time.
TEST_F(AutoPilotTest, SteersUnderAnEnemy) {
    struct Case {
        Vec2 at;
        float expectX;
    };
    for (const Case& k : {Case{{0.8f * W, 0.75f * H}, 0.8f * W}, Case{{0.2f * W, 0.6f * H}, 0.2f * W}}) {
        Character* plane = makePlane();
        GameObject* enemy = makeEnemy(k.at, 10000.f);
        fly(AutoPilot::Skill::FULL);
        step(40);
        EXPECT_NEAR(plane->getPositionX(), k.expectX, 30.f);
        enemy->destroy();
        plane->destroy();
        step(2);
    }
}

// The system takes the finger away (the game sent to the background, its page hidden): the pilot puts it down
// again and steers on, instead of dragging a touch nobody follows any more.
TEST_F(AutoPilotTest, PutsItsFingerDownAgainAfterTheSystemCancelledTheTouch) {
    Character* plane = makePlane();
    GameObject* enemy = makeEnemy(Vec2(0.2f * W, 0.75f * H), 10000.f);
    fly(AutoPilot::Skill::FULL);
    step(40);
    ASSERT_TRUE(plane->fingerDown);
    engine::EventDispatcher::getInstance().cancelAllTouches();
    enemy->setPosition(Vec2(0.8f * W, 0.75f * H));
    step(60);
    EXPECT_TRUE(pilot_->isFingerDown());
    EXPECT_NEAR(plane->getPositionX(), 0.8f * W, 30.f) << "the plane follows the finger again";
    enemy->destroy();
    plane->destroy();
    step(2);
}

// The finger lifts (slow motion, the slots open), taps the slot with the weapon and touches the bubble: the nose
// gun fires the item's bullets and the game runs at full speed again.
TEST_F(AutoPilotTest, UsesAStoredWeaponThroughTheSlotsWhenThereIsSomethingToHit) {
    Character* plane = makePlane();
    if (!scene()->inventory || scene()->inventory->getSlots().empty()) GTEST_SKIP() << "no item slots in the layout";
    scene()->inventory->addToSlot(kavro::ItemCatalogue::createGameItem(kavro::KGameItemTypes::BULLET_ITEM_2));
    makeEnemy(Vec2(0.5f * W, 0.8f * H), 400.f);
    fly(AutoPilot::Skill::FULL);
    bool slowed = false;
    for (int i = 0; i < 180 && pilot_->getItemsUsed() == 0; ++i) {
        step(1);
        slowed = slowed || engine::Director::getInstance()->getTimeScale() < 1.f;
    }
    EXPECT_EQ(pilot_->getLifts(), 1);
    EXPECT_EQ(pilot_->getItemsUsed(), 1);
    EXPECT_TRUE(slowed);
    step(2);
    EXPECT_FLOAT_EQ(engine::Director::getInstance()->getTimeScale(), 1.f);
    auto* nose = dynamic_cast<kavro::GameComponent*>(plane->getComponent(0));
    ASSERT_NE(nose, nullptr);
    EXPECT_FLOAT_EQ(nose->currentInfo.damage, 4.f);
    EXPECT_EQ(plane->slowMotionCount, 1);
}

TEST_F(AutoPilotTest, KeepsAWeakerWeaponAndAHealForLater) {
    Character* plane = makePlane();
    if (!scene()->inventory || scene()->inventory->getSlots().empty()) GTEST_SKIP() << "no item slots in the layout";
    auto* nose = dynamic_cast<kavro::GameComponent*>(plane->getComponent(0));
    engine::RefPtr<kavro::GameItem> strong(kavro::ItemCatalogue::createGameItem(kavro::KGameItemTypes::BULLET_ITEM_3));
    nose->startFireBullet(dynamic_cast<kavro::KBulletItemData*>(strong->getData())->bullets.front());
    scene()->inventory->addToSlot(kavro::ItemCatalogue::createGameItem(kavro::KGameItemTypes::BULLET_ITEM_1));
    scene()->inventory->addToSlot(kavro::ItemCatalogue::createGameItem(kavro::KGameItemTypes::HP_ITEM_2));
    makeEnemy(Vec2(0.5f * W, 0.8f * H), 400.f);
    fly(AutoPilot::Skill::FULL);
    step(120);
    EXPECT_EQ(pilot_->getLifts(), 0);
    EXPECT_FLOAT_EQ(nose->currentInfo.damage, 8.f);
}

TEST_F(AutoPilotTest, PassivePilotHoldsItsFingerWhereThePlaneStarts) {
    Character* plane = makePlane();
    makeEnemy(Vec2(0.8f * W, 0.75f * H), 1000.f);
    fly(AutoPilot::Skill::PASSIVE);
    step(120);
    EXPECT_TRUE(pilot_->isFingerDown());
    EXPECT_TRUE(plane->fingerDown);
    EXPECT_NEAR(plane->getPositionX(), 0.5f * W, 1e-3f);
    EXPECT_EQ(pilot_->getLifts(), 0);
}

}  // namespace
