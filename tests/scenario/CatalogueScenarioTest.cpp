#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Director.h"
#include "engine/core/Ref.h"
#include "engine/render/SpriteFrameCache.h"
#include "game/app/GameConfig.h"
#include "game/app/GameUtils.h"
#include "game/app/GlobalVals.h"
#include "game/combat/Boomer.h"
#include "game/combat/Bullet.h"
#include "game/combat/Character.h"
#include "game/combat/GameComponent.h"
#include "game/combat/JetPlane.h"
#include "game/items/ItemObject.h"
#include "game/pilot/AutoPilot.h"
#include "game/stage/InGame.h"
#include "game/stage/InGameObjectType.h"
#include "game/stage/KGameItemType.h"
#include "game/stage/ObjectCatalogue.h"
#include "game/world/GameObjectPool.h"
#include "game/world/GameScene.h"
#include "game/world/MoveData.h"
#include "support/WorldFixture.h"

namespace {

using engine::Vec2;
using kavro::GameComponent;
using kavro::GameObject;
using kavro::GameObjectPool;
using kavro::ObjectCatalogue;
namespace T = kavro::InGameObjectTypes;

constexpr float W = 1080.f;
constexpr float H = 1920.f;
constexpr float DT = 1.f / 60.f;
constexpr int FPS = 60;

// How each kind enters: straight down to a hover, toward the player's plane, or its own attack runs.
enum class Entry { HOVER, AT_PLANE, RUN, BOSS };

struct Flight {
    int32_t kind;
    Entry entry;
    Vec2 from;
    Vec2 to;  // HOVER and BOSS: the end of the line; AT_PLANE: unused
    bool armed;
};

// One of every enemy kind, spread over the screen.
const Flight FLIGHTS[] = {
    {T::MOB_1, Entry::HOVER, {540.f, 1.15f * H}, {540.f, 0.6f * H}, false},
    {T::MOB_2, Entry::HOVER, {150.f, 1.15f * H}, {150.f, 0.55f * H}, false},
    {T::MOB_3, Entry::AT_PLANE, {900.f, 1.15f * H}, {}, true},
    {T::MOB_4, Entry::HOVER, {300.f, 1.15f * H}, {300.f, 0.5f * H}, false},
    {T::MOB_5, Entry::HOVER, {800.f, 1.2f * H}, {800.f, 0.75f * H}, true},
    {T::JET, Entry::RUN, {700.f, 1.1f * H}, {}, true},
    {T::HELI_1, Entry::BOSS, {250.f, 1.2f * H}, {250.f, 0.85f * H}, true},
    {T::HELI_2, Entry::BOSS, {830.f, 1.2f * H}, {830.f, 0.85f * H}, true},
    {T::HELI_MOB_1, Entry::HOVER, {540.f, 1.2f * H}, {540.f, 0.7f * H}, true},
    {T::HELI_MOB_2, Entry::BOSS, {420.f, 1.2f * H}, {420.f, 0.9f * H}, true},
    {T::ANGLE_HELI, Entry::AT_PLANE, {200.f, 1.15f * H}, {}, true},
    {T::BOOMER, Entry::RUN, {380.f, 1.1f * H}, {}, true},
    {T::ITEM_PLANE, Entry::HOVER, {650.f, 1.15f * H}, {650.f, 0.65f * H}, false},
};

// What one enemy did during a wave.
struct Watch {
    const Flight* flight = nullptr;
    GameObject* obj = nullptr;
    Vec2 start;
    bool started = false;
    float furthest = 0.f;
    int shots = 0;
    std::vector<int> lastFired;
    bool gone = false;       // out of play (a parked object may look active again)
    bool shotDown = false;   // gone with no hit points left, not flown off
    int pickupsAtDeath = 0;  // pickups that appeared in the frame it went down
};

// Every enemy kind made through the catalogue in a headless in-game scene with the player's plane, which the
// autoplay pilot flies through touches only: they fly and fire, are shot down, go back to the pool and come
// back for a second wave.
class CatalogueScenarioTest : public testing_support::GameSceneFixture {
protected:
    static constexpr const char* ATLASES[] = {
        "aircrafts_1.plist",   "aircrafts_2.plist", "aircrafts_3.plist", "aircrafts_4.plist", "aircrafts_5.plist",
        "aircrafts_6.plist",   "aircrafts_7.plist", "aircrafts_8.plist", "aircrafts_9.plist", "bullet.plist",
        "bullet_impact.plist", "base_effect.plist", "effect_1.plist",    "effect_2.plist",    "effect_3.plist",
        "effect_4.plist",      "effect_5.plist",    "game_items.plist",  "common.plist",      "ui.plist",
    };

    void SetUp() override {
        for (const char* atlas : ATLASES) {
            // Reloaded whole: a test elsewhere may have taken single frames of it out of the cache.
            engine::SpriteFrameCache::getInstance().removeSpriteFramesFromFile(atlas);
            std::string error;
            ASSERT_TRUE(engine::SpriteFrameCache::getInstance().addSpriteFramesWithFile(atlas, &error)) << error;
        }
        savedSr_ = GlobalVals::sr;
        GlobalVals::sr = 1.f;
        srand48(20261223);
        GameSceneFixture::SetUp();
        kavro::GameConfig::init();

        // As a stage's CREATE_CHARACTER task makes it: hit points, five turrets, the starting weapon.
        scene()->getStageRun()->createCharacter(kavro::KGameItemTypes::BULLET_ITEM_1, PLANE_HP);
        plane_ = scene()->character;
        ASSERT_NE(plane_, nullptr);
        pilotHook_ = engine::Director::getInstance()->addFrameHook([this](float dt) {
            if (pilot_) pilot_->step(dt);
        });
    }

    void TearDown() override {
        engine::Director::getInstance()->removeFrameHook(pilotHook_);
        GameSceneFixture::TearDown();
        GlobalVals::sr = savedSr_;
        for (const char* atlas : ATLASES) engine::SpriteFrameCache::getInstance().removeSpriteFramesFromFile(atlas);
    }

    static void line(GameObject* o, Vec2 from, Vec2 to, float speed, float hover) {
        kavro::LinearMoveData* l = kavro::LinearMoveData::create();
        l->hasStartPos = true;
        l->startPos = from;
        l->endPos = to;
        l->speed = speed;
        std::vector<kavro::MoveData*> steps{l};
        if (hover > 0.f) {
            kavro::MoveData* s = kavro::MoveData::create();
            s->kind = kavro::MoveData::STAND;
            s->duration = hover;
            steps.push_back(s);
        }
        o->setMoveDatas(steps);
        o->startMoving();
    }

    std::vector<Watch> launchWave() {
        std::vector<Watch> wave;
        for (const Flight& f : FLIGHTS) {
            GameObject* o = ObjectCatalogue::createInGameObject(scene(), f.kind, kavro::KGameItemTypes::HP_ITEM_0,
                                                                false, 0.f, 0.f, 0.f, 0.f, 0, 0);
            if (!o) {
                ADD_FAILURE() << T::nameOf(f.kind) << " was not made";
                continue;
            }
            const float speed = std::max(o->moveSpeed, 0.2f * H);
            switch (f.entry) {
                case Entry::HOVER:
                    line(o, f.from, f.to, speed, 100.f);
                    break;
                case Entry::AT_PLANE:
                    line(o, f.from, f.from + (plane_->getPosition() - f.from) * 0.45f, speed, 100.f);
                    break;
                case Entry::BOSS:
                    line(o, f.from, f.to, speed, 0.f);
                    break;
                case Entry::RUN:
                    if (auto* jet = dynamic_cast<kavro::JetPlane*>(o)) jet->startFight(f.from);
                    if (auto* bomber = dynamic_cast<kavro::Boomer*>(o)) bomber->startFight(f.from);
                    break;
            }
            Watch w;
            w.flight = &f;
            w.obj = o;
            w.lastFired.assign(o->components.size(), 0);
            wave.push_back(w);
        }
        return wave;
    }

    int enemyBulletsInFlight() const {
        int n = 0;
        for (engine::Node* c : scene()->getLayers(kavro::AIR_LAYERS)->bulletLayer->getChildren())
            if (auto* b = dynamic_cast<kavro::Bullet*>(c); b && b->team == GameObject::TEAM_ENEMY && b->active) ++n;
        return n;
    }

    // Runs frames, noting how far each enemy got from where it appeared and how many shots its turrets fired.
    void fly(std::vector<Watch>& wave, int frames) {
        for (int i = 0; i < frames; ++i) {
            const int pickupsBefore = pickups();
            step(1, DT);
            peakEnemyBullets_ = std::max(peakEnemyBullets_, enemyBulletsInFlight());
            const int pickupsAfter = pickups();
            for (Watch& w : wave) {
                if (w.gone) continue;
                if (!w.obj->active) {
                    w.gone = true;
                    w.shotDown = w.started && w.obj->hp <= 0.f;
                    if (w.shotDown) w.pickupsAtDeath = pickupsAfter - pickupsBefore;
                    continue;
                }
                if (!w.started) {
                    w.start = w.obj->getPosition();
                    w.started = true;
                }
                w.furthest = std::max(w.furthest, w.obj->getPosition().distance(w.start));
                for (size_t k = 0; k < w.obj->components.size() && k < w.lastFired.size(); ++k) {
                    auto* gun = dynamic_cast<GameComponent*>(w.obj->components[k]);
                    if (!gun) continue;
                    const int fired = gun->shotsFired;
                    w.shots += fired >= w.lastFired[k] ? fired - w.lastFired[k] : fired;
                    w.lastFired[k] = fired;
                }
            }
        }
    }

    static void expectShotDown(const std::vector<Watch>& wave) {
        for (const Watch& w : wave) {
            SCOPED_TRACE(T::nameOf(w.flight->kind));
            EXPECT_TRUE(w.shotDown) << (w.gone ? "left without being shot down" : "still flying");
            EXPECT_EQ(w.pickupsAtDeath, w.flight->kind == T::ITEM_PLANE ? 1 : 0);
        }
    }

    void expectFlewAndFired(const std::vector<Watch>& wave, const char* when) {
        for (const Watch& w : wave) {
            SCOPED_TRACE(T::nameOf(w.flight->kind) + " " + when);
            EXPECT_GT(w.furthest, 200.f) << "did not fly";
            if (w.flight->armed) {
                EXPECT_GT(w.shots, 0) << "never fired";
            } else {
                EXPECT_EQ(w.shots, 0);
            }
        }
    }

    int pickups() const {
        int n = 0;
        for (engine::Node* c : scene()->getLayers(kavro::AIR_LAYERS)->itemLayer->getChildren())
            n += dynamic_cast<kavro::ItemObject*>(c) != nullptr;
        return n;
    }

    // Flies until every one of the wave is out of play; false if some are still flying after the limit.
    bool flyUntilAllGone(std::vector<Watch>& wave, int maxFrames) {
        for (int i = 0; i < maxFrames; ++i) {
            if (std::all_of(wave.begin(), wave.end(), [](const Watch& w) { return w.gone; })) return true;
            fly(wave, 1);
        }
        return false;
    }

    bool isLive(GameObject* o) const { return std::count(live().begin(), live().end(), o) == 1; }
    static bool isParked(GameObject* o, int32_t kind) {
        const std::vector<GameObject*>& parked = GameObjectPool::getInstance()->inGamePool[kind];
        return std::count(parked.begin(), parked.end(), o) == 1;
    }

    static constexpr float PLANE_HP = 1000.f;

    kavro::Character* plane_ = nullptr;
    std::unique_ptr<kavro::AutoPilot> pilot_;
    int peakEnemyBullets_ = 0;
    int pilotHook_ = -1;

private:
    float savedSr_ = 1.f;
};

TEST_F(CatalogueScenarioTest, EveryKindFliesFiresDiesAndComesBackFromThePool) {
    const bool pools = GameObjectPool::reuseEnabled();
    pilot_ = std::make_unique<kavro::AutoPilot>(kavro::AutoPilot::Skill::FULL);

    // First wave: 12 s of flying and firing.
    std::vector<Watch> first = launchWave();
    ASSERT_EQ(first.size(), std::size(FLIGHTS));
    std::vector<engine::RefPtr<GameObject>> held;  // so a freed object's address cannot be mistaken for reuse
    for (const Watch& w : first) held.emplace_back(w.obj);
    fly(first, 12 * FPS);
    expectFlewAndFired(first, "first wave");
    EXPECT_GT(peakEnemyBullets_, 0) << "no enemy bullet ever flew";

    // Until the pilot has shot every one down; the item plane leaves its pickup, the others none.
    const bool allGone = flyUntilAllGone(first, 120 * FPS);
    expectShotDown(first);
    ASSERT_TRUE(allGone);
    ASSERT_TRUE(plane_->active) << "the plane was shot down";

    // Every one leaves the scene within its death animation; the pooled kinds are parked.
    step(3 * FPS, DT);
    for (const Watch& w : first) {
        SCOPED_TRACE(T::nameOf(w.flight->kind));
        EXPECT_FALSE(isLive(w.obj));
        EXPECT_EQ(w.obj->getParent(), nullptr);
        if (pools) {
            EXPECT_EQ(isParked(w.obj, w.flight->kind), T::isPooledKind(w.flight->kind));
        }
    }

    // Second wave: the pooled kinds come back as the same objects, and fly, fire and are shot down again.
    peakEnemyBullets_ = 0;
    std::vector<Watch> second = launchWave();
    ASSERT_EQ(second.size(), first.size());
    for (size_t i = 0; i < second.size(); ++i) {
        SCOPED_TRACE(T::nameOf(second[i].flight->kind));
        if (pools && T::isPooledKind(second[i].flight->kind)) {
            EXPECT_EQ(second[i].obj, first[i].obj);
        } else {
            EXPECT_NE(second[i].obj, first[i].obj);
        }
        EXPECT_TRUE(isLive(second[i].obj));
    }
    fly(second, 12 * FPS);
    expectFlewAndFired(second, "second wave");
    EXPECT_GT(peakEnemyBullets_, 0);
    EXPECT_TRUE(flyUntilAllGone(second, 120 * FPS));
    expectShotDown(second);
    EXPECT_TRUE(plane_->active);
}

}  // namespace
