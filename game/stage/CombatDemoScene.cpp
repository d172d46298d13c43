/*
 * Runs an endless combat show: a scripted finger steers a plane while waves of enemies arrive on a
 * repeating timetable. onEnter builds the ground and the plane once; after that update advances
 * cycleClock_, lets runSchedule call spawn for each wave that is due, then either steers the
 * living plane or waits to create a new one. steer acts only through touch events sent to the
 * EventDispatcher, the same way a real finger's touches arrive. stats_ gathers counts from enemy,
 * steer, update and addScore for summaryLine.
 */
#include "game/stage/CombatDemoScene.h"

#include <cmath>
#include <cstdio>

#include "engine/core/Director.h"
#include "engine/input/EventDispatcher.h"
#include "engine/input/EventListenerTouch.h"
#include "engine/input/Touch.h"
#include "engine/render/DrawNode.h"
#include "engine/render/SpriteFrameCache.h"
#include "game/app/GameUtils.h"
#include "game/app/GlobalVals.h"
#include "game/combat/Boomer.h"
#include "game/combat/Character.h"
#include "game/combat/JetPlane.h"
#include "game/map/MapManager.h"
#include "game/stage/InGame.h"
#include "game/stage/InGameObjectType.h"
#include "game/stage/KGameItemType.h"
#include "game/stage/ObjectCatalogue.h"
#include "game/world/GameObjectPool.h"
#include "game/world/PathUtils.h"

namespace kavro {

namespace {

const char* const kSheets[] = {"aircrafts_1.plist", "aircrafts_2.plist",   "aircrafts_3.plist", "aircrafts_4.plist",
                               "aircrafts_5.plist", "aircrafts_6.plist",   "aircrafts_7.plist", "aircrafts_8.plist",
                               "aircrafts_9.plist", "military_1.plist",    "bullet.plist",      "base_effect.plist",
                               "effect_1.plist",    "effect_2.plist",      "effect_3.plist",    "effect_4.plist",
                               "effect_5.plist",    "bullet_impact.plist", "game_items.plist",  "common.plist",
                               "ui.plist"};

constexpr const char* MAP_TILES = "map/map_1/tiles/frame_";
constexpr int MAP_TILE_COUNT = 10;
constexpr float MAP_MINUTES = 2.f;

// The finger sweeps for SWEEP seconds, then lifts for LIFT seconds (slow motion).
constexpr float SWEEP = 7.f;
constexpr float LIFT = 1.2f;

}  // namespace

CombatDemoScene* CombatDemoScene::create() {
    return engine::initAndAutorelease(new CombatDemoScene());
}

void CombatDemoScene::onEnter() {
    // The scene's layout takes its pictures from the sheets, so they come first.
    if (!built_) loadSheets();
    GameScene::onEnter();
    // A later entry stops here; building again would add a second ground, plane and touch watcher.
    if (built_) return;
    built_ = true;
    buildBackground();
    createPlane();
    // A real finger takes over from the scripted one for good.
    auto* watcher = engine::EventListenerTouchOneByOne::create();
    watcher->onTouchBegan = [this](engine::Touch* touch, engine::Event*) {
        // The scripted touches pass through the same dispatcher, so without the id test the
        // autopilot would switch itself off at its first touch.
        if (touch->getId() != FINGER && autopilot_) {
            autopilot_ = false;
            // The scripted touch is ended here because steer does nothing once autopilot_ is false
            // and would leave it pressed.
            if (fingerDown_) engine::EventDispatcher::getInstance().touchEnded(FINGER, touch->getLocation());
            fingerDown_ = false;
        }
        return false;
    };
    engine::EventDispatcher::getInstance().addEventListenerWithSceneGraphPriority(watcher, this);
}

void CombatDemoScene::onExit() {
    // printed_ limits the output to one line, even if the scene is left several times.
    if (printSummaryOnExit && !printed_) {
        printed_ = true;
        std::printf("%s\n", summaryLine().c_str());
        std::fflush(stdout);
    }
    GameScene::onExit();
}

void CombatDemoScene::loadSheets() {
    engine::SpriteFrameCache& cache = engine::SpriteFrameCache::getInstance();
    for (const char* sheet : kSheets)
        if (!cache.isPlistLoaded(sheet)) cache.addSpriteFramesWithFile(sheet);
}

void CombatDemoScene::buildBackground() {
    // The first stage's ground, scrolling as in a stage; a plain field when its tiles are missing.
    if (getMapManager()->initMapInfo(MapManager::stageMapInfo(MAP_TILES, MAP_TILE_COUNT, MAP_MINUTES),
                                     getLayers(MAP_LAYERS)))
        return;
    engine::DrawNode* ground = engine::DrawNode::create();
    const float w = GameUtils::SCREEN_W, h = GameUtils::SCREEN_H;
    ground->drawSolidRect(engine::Vec2(0.f, 0.f), engine::Vec2(w, h), engine::Color4F{0.20f, 0.36f, 0.30f, 1.f});
    // Ten stripes, each h / 20 tall at steps of h / 10, leave equal gaps of the base colour: at h
    // = 2000 they start at 0, 200, 400 and so on, and are 100 tall.
    for (int i = 0; i < 10; ++i) {
        const float y = h * static_cast<float>(i) / 10.f;
        ground->drawSolidRect(engine::Vec2(0.f, y), engine::Vec2(w, y + h / 20.f),
                              engine::Color4F{0.23f, 0.40f, 0.33f, 1.f});
    }
    mapLayers->tileLayer->addChild(ground);
}

void CombatDemoScene::createPlane() {
    // As a stage's CREATE_CHARACTER task makes it: texture, hit points, five turrets, the starting weapon.
    inGame->createCharacter(KGameItemTypes::BULLET_ITEM_1, PLANE_HP);
    fingerClock_ = 0.f;
    fingerDown_ = false;
}

void CombatDemoScene::steer(float dt) {
    if (!autopilot_ || !character || !character->active || !character->controlEnabled) return;
    engine::EventDispatcher& touches = engine::EventDispatcher::getInstance();
    // The finger keeps its own clock in real time, as a player's hand does.
    fingerClock_ += dt / engine::Director::getInstance()->getTimeScale();
    const float phase = std::fmod(fingerClock_, SWEEP + LIFT);
    const float w = GameUtils::SCREEN_W;
    // The sine runs on the whole clock rather than the phase, so the path does not restart after a
    // lift. x stays between 0.14 and 0.86 of the width (0.5 plus or minus 0.36), y at 0.12 of the
    // height.
    const engine::Vec2 at(w * 0.5f + w * 0.36f * std::sin(fingerClock_ * 0.9f), 0.12f * GameUtils::SCREEN_H);
    if (phase < SWEEP) {
        if (!fingerDown_) {
            touches.touchBegan(FINGER, at);
            fingerDown_ = true;
        } else {
            touches.touchMoved(FINGER, at);
        }
    } else if (fingerDown_) {
        touches.touchEnded(FINGER, at);
        fingerDown_ = false;
        ++stats_.slowMotions;
    }
}

// The result can be null, so callers test it, and only a created object is counted.
GameObject* CombatDemoScene::enemy(int32_t kind, int32_t slot, int32_t item, bool autoItem) {
    GameObject* e = ObjectCatalogue::createInGameObject(this, kind, item, autoItem, 0.f, 0.f, 0.f, 0.f, 0, slot);
    if (e) ++stats_.spawned;
    return e;
}

void CombatDemoScene::formation(int32_t kind, bool fromLeft, bool topCurve) {
    const float w = GameUtils::SCREEN_W, h = GameUtils::SCREEN_H;
    // Mirrors an x about the middle of the screen: at w = 1000, -120 becomes 1120 and 800 becomes
    // 200. Only x is mirrored, so the 270 or 90 passed to topCurve is chosen separately.
    auto side = [&](float x) { return fromLeft ? x : w - x; };
    for (int i = 0; i < 5; ++i) {
        GameObject* e = enemy(kind);
        if (!e) continue;
        // k sets each member further back outside the screen, so the five follow one another: the
        // topCurve starts lie at h + 100, h + 270 and so on up to h + 780.
        const float k = static_cast<float>(i);
        if (topCurve)
            PathUtils::topCurve(e, {side(w * 0.8f), h + 100.f + 170.f * k}, {side(w * 0.8f), h * 0.7f},
                                fromLeft ? 270.f : 90.f, 180.f, w * 0.5f, 480.f, 120.f);
        else
            PathUtils::sideDown(e, {side(-120.f - 170.f * k), h * 0.8f + 95.f * k}, {side(w * 0.45f), h * 0.62f}, 180.f,
                                e->moveSpeed > 0.f ? e->moveSpeed : 500.f, 90.f, false, false);
    }
}

void CombatDemoScene::spawn(int index) {
    using namespace InGameObjectTypes;
    const float w = GameUtils::SCREEN_W, h = GameUtils::SCREEN_H;
    switch (index) {
        case 0:
            formation(MOB_1, true, false);
            break;
        case 1:
            formation(MOB_2, false, true);
            break;
        case 2:
            if (GameObject* g = enemy(HELI_MOB_1, 3))
                PathUtils::straight(g, {w * 0.3f, h + 300.f}, {w * 0.6f, -400.f}, 160.f);
            break;
        case 3:
            // The cast relies on the catalogue building a JetPlane for JET; a null result stays
            // null and is skipped.
            if (auto* jet = static_cast<JetPlane*>(enemy(JET))) jet->startFight({w * 0.7f, h + 200.f});
            break;
        case 4:
            if (GameObject* r = enemy(MOB_3))
                PathUtils::straight(r, {w * 0.25f, h + 200.f}, {w * 0.35f, -300.f}, 260.f);
            if (GameObject* p = enemy(ITEM_PLANE, 0, KGameItemTypes::BULLET_ITEM_2, true))
                PathUtils::straight(p, {w * 0.7f, h + 200.f}, {w * 0.6f, -300.f}, 300.f);
            break;
        case 5:
            if (auto* b = static_cast<Boomer*>(enemy(BOOMER))) b->startFight({w * 0.4f, h + 250.f});
            formation(MOB_1, false, false);
            break;
        case 6:
            if (GameObject* p = enemy(ITEM_PLANE, 0, KGameItemTypes::MISSILE_ITEM_1, false))
                PathUtils::straight(p, {w * 0.5f, h + 200.f}, {w * 0.5f, -300.f}, 300.f);
            if (GameObject* p = enemy(ITEM_PLANE, 0, KGameItemTypes::HP_ITEM_3, true))
                PathUtils::straight(p, {w * 0.2f, h + 400.f}, {w * 0.3f, -300.f}, 300.f);
            break;
        case 7:
            if (GameObject* boss = enemy(HELI_1, 0))
                PathUtils::straight(boss, {w * 0.5f, h + 500.f}, {w * 0.5f, h * 0.78f}, 260.f);
            break;
        default:
            break;
    }
}

void CombatDemoScene::runSchedule() {
    // Entry i is the time of spawn(i) within a cycle. Times must rise, since the loop stops at the
    // first one not yet due, and stay below CYCLE, or the wrap comes first.
    static constexpr float kAt[] = {1.f, 5.f, 9.f, 13.f, 17.f, 21.f, 25.f, 29.f};
    constexpr int count = static_cast<int>(sizeof kAt / sizeof kAt[0]);
    while (nextEvent_ < count && cycleClock_ >= kAt[nextEvent_]) spawn(nextEvent_++);
    if (cycleClock_ >= CYCLE) {
        // Subtracting keeps the overshoot, so long frames do not make the cycle drift.
        cycleClock_ -= CYCLE;
        nextEvent_ = 0;
    }
}

void CombatDemoScene::update(float dt) {
    GameScene::update(dt);
    cycleClock_ += dt;
    runSchedule();
    if (character) {
        steer(dt);
        return;
    }
    // Shot down: the loss path has run; a new plane takes off after a moment.
    if (respawnTimer_ <= 0.f) ++stats_.planesLost;
    // Once this is above 0, the test before it no longer counts the same loss again in later
    // frames.
    respawnTimer_ += dt;
    if (respawnTimer_ >= RESPAWN_AFTER) {
        respawnTimer_ = 0.f;
        // The plane may have been lost during slow motion, so normal speed is restored before the
        // new one starts.
        engine::Director::getInstance()->setTimeScale(1.f);
        fingerDown_ = false;
        createPlane();
    }
}

void CombatDemoScene::addScore(int points) {
    ++stats_.shotDown;
    GameScene::addScore(points);
}

// Bullets come from the pool's own counters, where made plus reused counts a recycled bullet each
// time. Without a plane the hit points read 0, and snprintf cuts the text at 255 characters.
std::string CombatDemoScene::summaryLine() const {
    const GameObjectPool::Stats& pool = GameObjectPool::getInstance()->stats();
    char line[256];
    std::snprintf(line, sizeof line,
                  "combat: spawned %llu, shot down %llu, bullets %llu, planes lost %llu, slow motion %llu, plane hp "
                  "%d",
                  static_cast<unsigned long long>(stats_.spawned), static_cast<unsigned long long>(stats_.shotDown),
                  static_cast<unsigned long long>(pool.bulletsMade + pool.bulletsReused),
                  static_cast<unsigned long long>(stats_.planesLost),
                  static_cast<unsigned long long>(stats_.slowMotions), character ? static_cast<int>(character->hp) : 0);
    return line;
}

}  // namespace kavro
