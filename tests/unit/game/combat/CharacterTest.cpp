#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Director.h"
#include "engine/core/Ref.h"
#include "engine/input/EventDispatcher.h"
#include "engine/input/EventListenerTouch.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/ui/Button.h"
#include "engine/ui/Helper.h"
#include "game/app/GameUtils.h"
#include "game/app/GlobalVals.h"
#include "game/app/KTween.h"
#include "game/combat/Character.h"
#include "game/combat/GameComponent.h"
#include "game/items/GameItem.h"
#include "game/items/Inventory.h"
#include "game/world/BaseEffect.h"
#include "game/world/GameScene.h"
#include "game/world/JetEngine.h"
#include "game/world/StageServices.h"
#include "support/CountingItem.h"
#include "support/WorldFixture.h"

namespace {

using engine::Vec2;
using kavro::Character;
using kavro::GameScene;

constexpr float DT = 1.f / 60.f;
constexpr float W = 1080.f;
constexpr float H = 1920.f;
constexpr float FIXED_Y = 0.23f * H;
constexpr float MIN_X = 0.07f * W;
constexpr float MAX_X = W - 0.07f * W;
const Vec2 HOME(0.5f * W, FIXED_Y);

// What the plane tells the stage run and the head-up display.
class RecordingServices : public kavro::StageServices {
public:
    struct Message {
        std::string key;
        float duration;
        bool slowMotion;
        std::string text;
    };
    void showInGameMessage(const std::string& key, float duration, bool slowMotion, const std::string& text) override {
        messages.push_back({key, duration, slowMotion, text});
    }
    void showLosePopup() override { ++losePopups; }
    void setHp(int v) override { hpShown.push_back(v); }
    void setTotalHp(float v) override { totalShown.push_back(v); }

    std::vector<Message> messages;
    std::vector<int> hpShown;
    std::vector<float> totalShown;
    int losePopups = 0;
};

using testing_support::CountingItem;

class CharacterTest : public testing_support::GameSceneFixture {
protected:
    // The atlases the stage loads, there before the scene builds its layout.
    GameScene* makeScene() override {
        addSheets({"common.plist", "ui.plist", "game_items.plist", "aircrafts_4.plist", "base_effect.plist"});
        return GameSceneFixture::makeScene();
    }

    void SetUp() override {
        GameSceneFixture::SetUp();
        scene()->setStageServices(&services);
        kavro::KTween::getInstance()->removeAllTweens();
    }
    void TearDown() override {
        kavro::KTween::getInstance()->removeAllTweens();
        keep_.clear();
        GameSceneFixture::TearDown();
    }

    // The plane as the stage run sets it up.
    Character* makePlane(kavro::Inventory* inv = nullptr, Vec2 at = HOME) {
        auto* c = static_cast<Character*>(
            scene()->createGameObj("character", kavro::OBJ_CHARACTER, airLayer(), kavro::AIR_LAYERS));
        keep_.emplace_back(c);
        c->setInventory(inv);
        c->setTotalHp(100.f);
        c->setPosition(at);
        kcom::KRect hit(0.15f, 0.1f, 0.7f, 0.5f);
        c->initTexture("aircrafts/F35/frame_", 29, 210.f * GlobalVals::sr, hit, ".png");
        return c;
    }

    // The scene's inventory bound to the layout group, or a fresh one when the scene has none.
    kavro::Inventory* makeInventory() {
        kavro::Inventory* inv = scene()->inventory;
        if (!inv) {
            inv = kavro::Inventory::create();
            scene()->addChild(inv);
            engine::Node* group =
                scene()->view ? engine::ui::Helper::seekWidgetByName(scene()->view, "itemSlotCon") : nullptr;
            if (group) inv->initInventoryCon(group);
        }
        return inv;
    }

    engine::Node* pauseButton() const {
        if (!scene()->view) return nullptr;
        engine::Node* buttons = engine::ui::Helper::seekWidgetByName(scene()->view, "contextBtns");
        return buttons ? engine::ui::Helper::seekWidgetByName(buttons, "pauseBtn") : nullptr;
    }

    static void touchDown(Vec2 p) { engine::EventDispatcher::getInstance().touchBegan(1, p); }
    static void touchMove(Vec2 p) { engine::EventDispatcher::getInstance().touchMoved(1, p); }
    static void touchUp(Vec2 p) { engine::EventDispatcher::getInstance().touchEnded(1, p); }
    static float timeScale() { return engine::Director::getInstance()->getTimeScale(); }

    RecordingServices services;
    std::vector<engine::RefPtr<engine::Node>> keep_;  // planes outlive their removal for the checks
};

// --- setting up -----------------------------------------------------------------------

TEST_F(CharacterTest, TexturedPlaneIsThePlayersWaitsAtTheFixedHeightAndListensOnTheScene) {
    Character* c = makePlane();
    EXPECT_EQ(c->team, kavro::GameObject::TEAM_PLAYER);
    EXPECT_FLOAT_EQ(c->maxRoll, 29.f);
    EXPECT_FLOAT_EQ(c->rollRate, 60.f);
    EXPECT_FALSE(c->faceDirection);
    EXPECT_TRUE(c->barBelow);
    EXPECT_FALSE(c->getHpBar()->isVisible());

    EXPECT_FLOAT_EQ(c->minY, FIXED_Y);
    EXPECT_FLOAT_EQ(c->maxY, FIXED_Y);
    EXPECT_FLOAT_EQ(c->minX, MIN_X);
    EXPECT_FLOAT_EQ(c->maxX, MAX_X);
    EXPECT_EQ(c->targetPos, HOME);
    ASSERT_NE(c->touchListener, nullptr);
    EXPECT_TRUE(c->touchListener->isRegistered());
    EXPECT_EQ(c->touchListener->getTarget(), scene());

    // Texturing twice keeps one listener.
    const size_t listeners = engine::EventDispatcher::getInstance().listenerCount();
    kcom::KRect hit(0.15f, 0.1f, 0.7f, 0.5f);
    c->initTexture("aircrafts/F35/frame_", 29, 210.f, hit, ".png");
    EXPECT_EQ(engine::EventDispatcher::getInstance().listenerCount(), listeners);
}

// --- steering -------------------------------------------------------------------------

TEST_F(CharacterTest, DragKeepsTheFixedHeightAndClampsTheSidesWhateverTheFinger) {
    struct Case {
        Vec2 finger;
        float x;  // where the plane settles
    };
    // clang-format off
    const Case cases[] = {
        {{540.f, 100.f}, 540.f},
        {{700.f, 1800.f}, 700.f},    // high up the screen: still the fixed height
        {{300.f, -200.f}, 300.f},    // below the screen
        {{0.f, 960.f}, MIN_X},
        {{MIN_X - 1.f, 960.f}, MIN_X},
        {{MIN_X + 1.f, 960.f}, MIN_X + 1.f},
        {{W, 0.f}, MAX_X},
        {{MAX_X + 1.f, 500.f}, MAX_X},
        {{MAX_X - 1.f, 500.f}, MAX_X - 1.f},
    };
    // clang-format on
    Character* c = makePlane();
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "finger " << k.finger.x << "," << k.finger.y);
        touchDown(Vec2(540.f, 960.f));
        touchMove(k.finger);
        EXPECT_FLOAT_EQ(c->targetPos.x, k.x);
        EXPECT_FLOAT_EQ(c->targetPos.y, FIXED_Y);
        step(60);  // a screen width takes well under a second
        EXPECT_NEAR(c->getPositionX(), k.x, 1e-3f);
        EXPECT_NEAR(c->getPositionY(), FIXED_Y, 1e-3f);
        touchUp(k.finger);
    }
}

TEST_F(CharacterTest, SteeringCoversTwoScreenHeightsPerRealSecondAlsoInSlowMotion) {
    for (float scale : {1.f, 0.2f}) {
        SCOPED_TRACE(scale);
        Character* c = makePlane();
        // Placed by hand beyond the bounds a finger gives; off the screen the plane would count as gone.
        c->checkInSceneOn = false;
        c->targetPos = Vec2(HOME.x, HOME.y + 2.f * H);
        setTimeScale(scale);
        int framesRun = 0;
        while (c->getPosition() != c->targetPos && framesRun < 120) {
            step(1);
            ++framesRun;
        }
        // One real second of 60 frames, whatever the game's speed; the last frame lands on the target.
        EXPECT_GE(framesRun, 60);
        EXPECT_LE(framesRun, 61);
        EXPECT_EQ(c->getPosition(), c->targetPos);
        scene()->removeObj(c);
        setTimeScale(1.f);
    }
}

TEST_F(CharacterTest, TargetRollStepsFiveDegreesTowardTheTurnWithADeadBandAndLevelsOutNearTheFinger) {
    struct Case {
        const char* what;
        float rotation;    // the plane's
        Vec2 offset;       // target minus position
        float rollBefore;  // target roll before the frame
        float rollAfter;   // target roll after it
    };
    const float near = W / 50.f;
    // clang-format off
    const Case cases[] = {
        {"right",                   0.f, {400.f, 0.f},      0.f,   5.f},
        {"left",                    0.f, {-400.f, 0.f},     0.f,  -5.f},
        {"right, at the limit",     0.f, {400.f, 0.f},     27.f,  29.f},
        {"left, at the limit",      0.f, {-400.f, 0.f},   -27.f, -29.f},
        {"right undoes a left bank",0.f, {400.f, 0.f},    -10.f,  -5.f},
        {"straight ahead keeps it", 0.f, {0.f, 400.f},     10.f,  10.f},
        {"1 degree off: dead band", 0.f, {6.98f, 400.f},   10.f,  10.f},
        {"3 degrees off",           0.f, {20.96f, 400.f},   0.f,   5.f},
        {"straight behind: +1",     0.f, {0.f, -400.f},     0.f,   5.f},
        {"across 0: 350 to 10",   350.f, {69.5f, 394.f},    0.f,   5.f},
        {"across 0: 10 to 350",    10.f, {-69.5f, 394.f},   0.f,  -5.f},
        {"near the finger",         0.f, {near - 1.f, near - 1.f}, 10.f, 9.f},
        {"near on x only",          0.f, {near - 1.f, near + 1.f}, 0.f, 5.f},
    };
    // clang-format on
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Character* c = makePlane();
        c->setRotation(k.rotation);
        c->targetRoll = k.rollBefore;
        c->roll = k.rollBefore;
        c->targetPos = HOME + k.offset;
        step(1);
        EXPECT_NEAR(c->targetRoll, k.rollAfter, 1e-4f);
        scene()->removeObj(c);
    }
}

TEST_F(CharacterTest, RollEasesAtSixtyDegreesPerRealSecond) {
    for (float scale : {1.f, 0.2f}) {
        SCOPED_TRACE(scale);
        Character* c = makePlane();
        kavro::GameComponent* gun = kavro::GameComponent::create();
        c->addComponent(gun);
        c->checkInSceneOn = false;
        c->targetPos = Vec2(HOME.x + 10.f * H, FIXED_Y);  // far enough to bank for the whole case
        setTimeScale(scale);
        step(3);  // target roll 15 after three frames, the shown roll one degree per frame behind it
        EXPECT_NEAR(c->targetRoll, 15.f, 1e-4f);
        EXPECT_NEAR(c->roll, 3.f, 1e-3f);
        EXPECT_FLOAT_EQ(gun->angle, c->roll);  // the wing turrets tilt with the bank
        step(40);
        EXPECT_NEAR(c->roll, 29.f, 1e-3f);  // held at the limit while far from the finger
        EXPECT_FLOAT_EQ(gun->angle, 29.f);
        scene()->removeObj(c);
        setTimeScale(1.f);
    }
}

// --- slow motion and the item bubble ----------------------------------------------------

TEST_F(CharacterTest, EachLiftSlowsTheGameUntilTheTenthAfterwardsOnlyAMessage) {
    kavro::Inventory* inv = makeInventory();
    Character* c = makePlane(inv);
    engine::Node* pause = pauseButton();
    services.messages.clear();
    // Well above the plane: the slot buttons that show under it after a lift would take a touch there.
    const Vec2 finger(540.f, 1500.f);

    for (int lift = 1; lift <= 12; ++lift) {
        SCOPED_TRACE(lift);
        touchDown(finger);
        EXPECT_TRUE(c->fingerDown);
        EXPECT_FLOAT_EQ(timeScale(), 1.f);
        EXPECT_EQ(inv->fadeState, 2);
        if (pause) {
            EXPECT_FALSE(pause->isVisible());
        }
        step(2);

        touchUp(finger);
        EXPECT_FALSE(c->fingerDown);
        EXPECT_EQ(inv->fadeState, 1);  // the slots show in every case
        if (pause) {
            EXPECT_TRUE(pause->isVisible());
            EXPECT_EQ(pause->getOpacity(), 0);  // and fades in from nothing
        }
        // The slot group travels with the plane.
        ASSERT_NE(inv->getContainer(), nullptr);
        EXPECT_EQ(inv->getContainer()->getPosition(), c->getPosition());
        if (lift <= 10) {
            EXPECT_FLOAT_EQ(timeScale(), 0.2f);
            EXPECT_EQ(c->slowMotionCount, lift);
            EXPECT_TRUE(services.messages.empty());
        } else {
            EXPECT_FLOAT_EQ(timeScale(), 1.f);
            EXPECT_EQ(c->slowMotionCount, 10);
            ASSERT_EQ(services.messages.size(), static_cast<size_t>(lift - 10));
            const RecordingServices::Message& m = services.messages.back();
            EXPECT_EQ(m.key, "msg_3");
            EXPECT_EQ(m.text, "You have reached the maximum\n10 slow motion time.");
            EXPECT_FLOAT_EQ(m.duration, 1.5f);
            EXPECT_FALSE(m.slowMotion);
        }
        step(2);
    }
    if (!pause) GTEST_SKIP() << "no scene layout: the pause button was not checked";
}

TEST_F(CharacterTest, TouchNearTheBubbleUsesTheChosenItemAndStillSteers) {
    kavro::Inventory* inv = makeInventory();
    ASSERT_NE(inv->getItemCon(), nullptr) << "the scene layout has no item bubble";
    Character* c = makePlane(inv);
    const Vec2 bubble = inv->getItemCon()->getPosition() + c->getPosition();

    struct Case {
        float distance;
        int uses;
    };
    const Case cases[] = {{0.f, 1}, {99.f, 1}, {101.f, 0}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.distance);
        CountingItem* item = CountingItem::create();
        kavro::InventorySlot* slot = inv->getSlots().at(0);
        slot->assignItem(item);
        inv->setActiveSlot(slot);
        inv->fadeIn();

        const Vec2 at(bubble.x - k.distance, bubble.y);
        touchDown(at);
        EXPECT_EQ(item->uses, k.uses);
        EXPECT_FLOAT_EQ(c->targetPos.x, at.x);  // the same touch steers
        touchUp(at);
        if (slot->getItem()) slot->useItem();  // empty the slot for the next case
        step(1);
        c->setPosition(HOME);  // back under the bubble for the next case
        c->targetPos = HOME;
        step(1);
    }
}

// Where a finger lands on a slot button.
Vec2 centreOf(const engine::Node* button) {
    const engine::Size size = button->getContentSize();
    return button->convertToWorldSpace(Vec2(0.5f * size.width, 0.5f * size.height));
}

TEST_F(CharacterTest, AfterALiftOnlyASlotHoldingAnItemTakesTheNextTouch) {
    kavro::Inventory* inv = makeInventory();
    ASSERT_EQ(inv->getSlots().size(), 3u) << "the scene layout has no item slots";
    Character* c = makePlane(inv);
    for (size_t i = 0; i < inv->getSlots().size(); ++i) {
        for (bool holding : {false, true}) {
            SCOPED_TRACE("slot " + std::to_string(i) + (holding ? " holding an item" : " empty"));
            kavro::InventorySlot* slot = inv->getSlots()[i];
            if (holding) slot->assignItem(CountingItem::create());
            touchDown(HOME);
            step(2);
            touchUp(HOME);
            step(10);  // the slots have faded in
            ASSERT_TRUE(inv->getContainer()->isVisible());
            ASSERT_FLOAT_EQ(timeScale(), 0.2f);

            const Vec2 at = centreOf(slot->getButton());
            touchDown(at);
            if (holding) {
                // The slot takes it: the item goes to the bubble and the game stays slow.
                EXPECT_FALSE(c->fingerDown);
                EXPECT_FLOAT_EQ(timeScale(), 0.2f);
            } else {
                // Through to the plane: it steers and the slow motion ends.
                EXPECT_TRUE(c->fingerDown);
                EXPECT_FLOAT_EQ(timeScale(), 1.f);
                EXPECT_FLOAT_EQ(c->targetPos.x, std::min(std::max(at.x, MIN_X), MAX_X));
            }
            touchUp(at);
            if (holding) {
                EXPECT_EQ(inv->getActiveSlot(), slot);  // the tap, once the finger is up
            }
            if (slot->getItem()) slot->useItem();
            c->setPosition(HOME);
            c->targetPos = HOME;
            c->slowMotionCount = 0;  // twelve lifts in all, past the limit of ten
        }
    }
}

TEST_F(CharacterTest, TheSlotsAndTheBubbleStayOnTheScreenWhereverThePlaneIs) {
    kavro::Inventory* inv = makeInventory();
    ASSERT_NE(inv->getItemCon(), nullptr) << "the scene layout has no item bubble";
    Character* c = makePlane(inv);
    for (float x : {MIN_X, 0.3f * W, HOME.x, 0.7f * W, MAX_X}) {
        SCOPED_TRACE(x);
        c->setPosition(Vec2(x, FIXED_Y));
        c->targetPos = c->getPosition();
        step(1);
        for (kavro::InventorySlot* slot : inv->getSlots()) {
            const engine::Node* b = slot->getButton();
            const engine::Size size = b->getContentSize();
            const Vec2 low = b->convertToWorldSpace(Vec2(0.f, 0.f));
            const Vec2 high = b->convertToWorldSpace(Vec2(size.width, size.height));
            EXPECT_GE(low.x, 0.f);
            EXPECT_LE(high.x, W);
            EXPECT_GE(low.y, 0.f);
            EXPECT_LE(high.y, H);
        }
        // The group moves in only as far as it must, and the bubble works where it is drawn.
        const float away = std::fabs(inv->getContainer()->getPositionX() - x);
        if (x == HOME.x) {
            EXPECT_EQ(away, 0.f);
        }
        const Vec2 bubble = inv->getItemCon()->convertToWorldSpace(Vec2());
        EXPECT_EQ(inv->bubblePosition(), bubble);

        CountingItem* item = CountingItem::create();
        kavro::InventorySlot* slot = inv->getSlots().at(0);
        slot->assignItem(item);
        inv->setActiveSlot(slot);
        inv->fadeIn();
        touchDown(bubble);
        EXPECT_EQ(item->uses, 1);
        touchUp(bubble);
        if (slot->getItem()) slot->useItem();
        step(1);
    }
}

TEST_F(CharacterTest, TouchesOnTheButtonsAboveTheBattlefieldDoNotSteer) {
    Character* c = makePlane();
    engine::Node* pause = pauseButton();
    if (!pause) GTEST_SKIP() << "no scene layout";
    const Vec2 on = pause->getParent()->convertToWorldSpace(pause->getPosition());
    touchDown(on);
    EXPECT_FALSE(c->fingerDown);
    EXPECT_EQ(c->targetPos, HOME);
    touchUp(on);
    EXPECT_EQ(c->slowMotionCount, 0);
    EXPECT_FLOAT_EQ(timeScale(), 1.f);
}

// --- hit points -----------------------------------------------------------------------

TEST_F(CharacterTest, TotalHitPointsReachTheDisplayAndAnnounceThemselves) {
    Character* c = makePlane();
    ASSERT_FALSE(services.totalShown.empty());
    EXPECT_FLOAT_EQ(services.totalShown.back(), 100.f);
    ASSERT_FALSE(services.messages.empty());
    EXPECT_EQ(services.messages.back().key, "msg_2");
    EXPECT_EQ(services.messages.back().text, "+100/100 hp");
    EXPECT_FLOAT_EQ(services.messages.back().duration, 1.5f);

    c->setTotalHp(150.f);  // a health item
    EXPECT_FLOAT_EQ(c->hp, 150.f);
    EXPECT_EQ(services.messages.back().text, "+150/150 hp");
}

TEST_F(CharacterTest, HitsChangeHitPointsUntilTheStageIsCleared) {
    struct Case {
        bool cleared;
        int set;
        float hp;   // afterwards
        int shown;  // told to the display; -1: nothing told
    };
    const Case cases[] = {
        {false, 40, 40.f, 40},
        {false, 250, 100.f, 100},  // never above the maximum
        {true, 40, 100.f, -1},
        {true, 0, 100.f, -1},  // nor a killing one
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "cleared " << k.cleared << " set " << k.set);
        services.hpShown.clear();
        Character* c = makePlane();
        c->stageCleared = k.cleared;
        c->setHp(k.set);
        EXPECT_FLOAT_EQ(c->hp, k.hp);
        EXPECT_TRUE(c->active);
        if (k.shown < 0) {
            EXPECT_TRUE(services.hpShown.empty());
        } else {
            ASSERT_EQ(services.hpShown.size(), 1u);
            EXPECT_EQ(services.hpShown[0], k.shown);
        }
        scene()->removeObj(c);
    }
}

TEST_F(CharacterTest, DeathLosesTheStageOnlyBeforeItWasCleared) {
    for (bool cleared : {false, true}) {
        SCOPED_TRACE(cleared);
        services.losePopups = 0;
        Character* c = makePlane();
        c->stageCleared = cleared;
        const size_t listeners = engine::EventDispatcher::getInstance().listenerCount();
        const int bigBlasts = kavro::BaseEffect::effectCount[kavro::BIG_EXPLODE];
        c->destroy();
        EXPECT_EQ(services.losePopups, cleared ? 0 : 1);
        EXPECT_EQ(kavro::BaseEffect::effectCount[kavro::BIG_EXPLODE], bigBlasts) << "taken off, not shot down";
        EXPECT_EQ(scene()->character, nullptr);
        EXPECT_EQ(c->touchListener, nullptr);
        EXPECT_EQ(engine::EventDispatcher::getInstance().listenerCount(), listeners - 1);
        step(60);  // the destroy animation plays out; no second popup
        EXPECT_EQ(services.losePopups, cleared ? 0 : 1);
    }
}

TEST_F(CharacterTest, AKillingHitDestroysThePlaneAndLosesTheStage) {
    const int bigBlasts = kavro::BaseEffect::effectCount[kavro::BIG_EXPLODE];
    Character* c = makePlane();
    c->setHp(-5);
    EXPECT_FALSE(c->active);
    EXPECT_EQ(services.losePopups, 1);
    EXPECT_EQ(kavro::BaseEffect::effectCount[kavro::BIG_EXPLODE], bigBlasts + 1) << "shot down: the biggest blast";
    EXPECT_EQ(scene()->character, nullptr);
    ASSERT_FALSE(services.hpShown.empty());
    EXPECT_EQ(services.hpShown.back(), 0);
    // Touches no longer reach it.
    touchDown(Vec2(100.f, 100.f));
    EXPECT_FALSE(c->fingerDown);
}

// --- stage-clear fly-out --------------------------------------------------------------

TEST_F(CharacterTest, FlyOutMovesToTheCentreHoversAndClimbsOutWithTheFlame) {
    kavro::Inventory* inv = makeInventory();
    Character* c = makePlane(inv, Vec2(200.f, FIXED_Y));
    kavro::GameComponent* gun = kavro::GameComponent::create();
    c->addComponent(gun);
    gun->shotsLeft = 7;
    gun->defaultInfo.shotCount = -1;
    const size_t listeners = engine::EventDispatcher::getInstance().listenerCount();
    setTimeScale(0.2f);

    c->stageCleared = true;
    c->playEndingStageAnim();
    EXPECT_EQ(c->endingPhase, Character::ENDING_TO_CENTRE);
    EXPECT_FALSE(c->controlEnabled);
    EXPECT_EQ(engine::EventDispatcher::getInstance().listenerCount(), listeners - 1);
    EXPECT_FLOAT_EQ(timeScale(), 1.f);
    EXPECT_EQ(inv->fadeState, 2);
    EXPECT_TRUE(scene()->endZoom);
    EXPECT_EQ(gun->shotsLeft, 0);
    EXPECT_EQ(gun->defaultInfo.shotCount, 0);

    // Frames of 1/60 s until the condition holds.
    auto framesUntil = [&](const std::function<bool()>& done) {
        int n = 0;
        while (!done() && n < 400) {
            step(1);
            ++n;
        }
        return n;
    };

    // 1: half a second to the centre while growing to twice the size (one more frame ends the path).
    int n = framesUntil([&] { return c->endingPhase != Character::ENDING_TO_CENTRE; });
    EXPECT_NEAR(n, 31, 1);
    EXPECT_EQ(c->endingPhase, Character::ENDING_HOVER);
    EXPECT_NEAR(c->getPositionX(), 0.5f * W, 1e-3f);
    EXPECT_NEAR(c->getPositionY(), FIXED_Y, 1e-3f);
    EXPECT_FLOAT_EQ(c->getScale(), 2.f);
    EXPECT_EQ(c->jetEngine, nullptr);

    // 2: two seconds in place, keeping the size.
    n = framesUntil([&] { return c->endingPhase != Character::ENDING_HOVER; });
    EXPECT_NEAR(n, 121, 2);
    EXPECT_EQ(c->endingPhase, Character::ENDING_FLY_OFF);
    EXPECT_NEAR(c->getPositionX(), 0.5f * W, 1e-3f);
    EXPECT_FLOAT_EQ(c->getScale(), 2.f);

    // 3: the flame is lit under the plane, level with it, and grows for 0.1 s.
    kavro::JetEngine* jet = c->jetEngine;
    ASSERT_NE(jet, nullptr);
    EXPECT_EQ(jet->getParent(), c);
    EXPECT_EQ(jet->getLocalZOrder(), -1);
    EXPECT_EQ(jet->getPosition(), Vec2(-2.f * GlobalVals::sr, -60.f * GlobalVals::sr));
    EXPECT_FLOAT_EQ(jet->getScaleX(), 3.f);
    EXPECT_NE(jet->getFlame(), nullptr);
    EXPECT_NEAR(c->flameTime, DT, 1e-6f);  // the frame that lit it counts
    EXPECT_NEAR(jet->getScaleY(), 15.f * DT, 1e-4f);
    const float startY = c->getPositionY();
    step(20);
    EXPECT_GE(c->flameTime, 0.1f - 1e-6f);
    EXPECT_LT(c->flameTime, 0.1f + DT);
    EXPECT_FLOAT_EQ(jet->getScaleY(), 15.f * c->flameTime);
    // Cubic ease-in over 1.5 s to twice the screen height: an eighth of the climb at 0.75 s, 8/27 at 1 s.
    const float climb = 2.f * H - startY;
    step(45 - 20);
    EXPECT_NEAR(c->getPositionY(), startY + climb / 8.f, 2.f);
    EXPECT_NEAR(c->getPositionX(), 0.5f * W, 1e-3f);
    step(15);
    EXPECT_NEAR(c->getPositionY(), startY + climb * 8.f / 27.f, 2.f);
    EXPECT_TRUE(c->active);

    // Past the top of the screen it counts as gone, and the cleared stage is not lost.
    n = framesUntil([&] { return !c->active; });
    EXPECT_LT(n, 30);
    EXPECT_GT(c->getPositionY(), H);
    EXPECT_EQ(scene()->character, nullptr);
    EXPECT_EQ(services.losePopups, 0);
}

TEST_F(CharacterTest, AFlyOutAfterAScriptedClearLeavesTheScreenWithoutALoss) {
    Character* c = makePlane();  // a fly-out started directly, without the mark the win sequence sets
    c->playEndingStageAnim();
    int n = 0;
    while (c->active && n < 400) {
        step(1);
        ++n;
    }
    EXPECT_FALSE(c->active);
    EXPECT_EQ(c->endingPhase, Character::ENDING_FLY_OFF);
    EXPECT_GT(c->getPositionY(), H);
    EXPECT_EQ(services.losePopups, 0);
    EXPECT_EQ(scene()->character, nullptr);
}

TEST_F(CharacterTest, DuringTheFlyOutThePathNotTheFingerMovesThePlane) {
    Character* c = makePlane(nullptr, Vec2(200.f, FIXED_Y));
    c->targetPos = Vec2(MAX_X, FIXED_Y);
    c->playEndingStageAnim();
    step(10);
    // The path, not the finger, moves it now: evenly toward the centre, a third of the way after 10 of 30 frames.
    EXPECT_NEAR(c->getPositionX(), 200.f + (0.5f * W - 200.f) / 3.f, 1.f);
    step(30);
    EXPECT_NEAR(c->getPositionX(), 0.5f * W, 1e-3f);
}

}  // namespace
