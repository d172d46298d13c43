/*
 * Runs a self-playing battle: waves of planes fly scripted paths while a row of guns shoots at
 * them. Entering the scene loads the frames, then builds the background and guns. After that
 * update() drives everything from two timers, one that spawns waves and one that fires the guns in
 * turn. Planes and bullets come from the shared object pool where possible, and the tallies in
 * stats_ record whether each was new or reused. Those tallies end up in the summary line.
 */
#include "game/world/WorldDemoScene.h"

#include <cstdio>
#include <vector>

#include "engine/render/DrawNode.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteFrame.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/render/Texture.h"
#include "game/app/GameUtils.h"
#include "game/combat/Bullet.h"
#include "game/combat/KBulletInfo.h"
#include "game/world/AngleObject.h"
#include "game/world/GameObject.h"
#include "game/world/GameObjectPool.h"
#include "game/world/KRect.h"
#include "game/world/PathUtils.h"

namespace kavro {

namespace {

constexpr const char* ENEMY_PREFIX = "aircrafts/A10/frame_";
constexpr const char* GUN_FRAME = "aircrafts/F16/frame_0";
constexpr const char* BULLET_FRAME = "bullets/bullet";
constexpr const char* SUFFIX = ".png";
constexpr int BANK_FRAMES = 30;

const char* const kAtlases[] = {"aircrafts_1.plist", "aircrafts_2.plist", "bullet.plist", "effect_1.plist",
                                "effect_2.plist"};

// A solid box standing in for a missing frame.
void addBoxFrame(const std::string& name, int w, int h, engine::Color4B c) {
    engine::SpriteFrameCache& cache = engine::SpriteFrameCache::getInstance();
    // A frame that is already cached wins, so the atlases have to be loaded before the boxes are
    // added.
    if (cache.hasSpriteFrame(name)) return;
    std::vector<uint8_t> rgba(static_cast<size_t>(w * h * 4));
    for (size_t i = 0; i < rgba.size(); i += 4) {
        rgba[i] = c.r;
        rgba[i + 1] = c.g;
        rgba[i + 2] = c.b;
        rgba[i + 3] = c.a;
    }
    engine::Texture* tex = engine::Texture::create(w, h, std::move(rgba));
    if (!tex) return;
    cache.addSpriteFrame(
        engine::SpriteFrame::create(tex, engine::Rect(0.f, 0.f, static_cast<float>(w), static_cast<float>(h))), name);
}

engine::Vec2 mirrored(const engine::Vec2& p, bool mirror) {
    return mirror ? engine::Vec2(GameUtils::SCREEN_W - p.x, p.y) : p;
}

// Mirroring left to right turns heading 270 into 90, while 180, straight down, stays 180.
float mirroredRot(float r, bool mirror) {
    return mirror ? 360.f - r : r;
}

}  // namespace

WorldDemoScene* WorldDemoScene::create() {
    return engine::initAndAutorelease(new WorldDemoScene());
}

void WorldDemoScene::onEnter() {
    GameScene::onEnter();
    // The first gun doubles as the mark that the scene is built, so entering again adds no second
    // background or set of guns.
    if (guns_[0]) return;
    loadFrames();
    buildBackground();
    buildGuns();
    // The first wave comes at once.
    waveTimer_ = WAVE_INTERVAL;
}

void WorldDemoScene::onExit() {
    // printed_ keeps the summary to one line even if the scene exits more than once.
    if (printSummaryOnExit && !printed_) {
        printed_ = true;
        std::printf("%s\n", summaryLine().c_str());
        std::fflush(stdout);
    }
    GameScene::onExit();
}

void WorldDemoScene::loadFrames() {
    engine::SpriteFrameCache& cache = engine::SpriteFrameCache::getInstance();
    hasAtlases_ = true;
    for (const char* plist : kAtlases) {
        if (cache.isPlistLoaded(plist)) continue;
        std::string error;
        // One failed atlas clears the flag, yet the loop goes on, so the frames that did load are
        // used and boxes fill just the missing names.
        if (!cache.addSpriteFramesWithFile(plist, &error)) hasAtlases_ = false;
    }
    for (int k = 0; k < BANK_FRAMES; ++k)
        addBoxFrame(ENEMY_PREFIX + std::to_string(k) + SUFFIX, 40, 40, engine::Color4B{200, 70, 60, 255});
    addBoxFrame(std::string(GUN_FRAME) + SUFFIX, 40, 40, engine::Color4B{70, 120, 220, 255});
    addBoxFrame(std::string(BULLET_FRAME) + SUFFIX, 8, 24, engine::Color4B{255, 230, 120, 255});
}

void WorldDemoScene::buildBackground() {
    engine::DrawNode* sky = engine::DrawNode::create();
    const float w = GameUtils::SCREEN_W, h = GameUtils::SCREEN_H;
    sky->drawSolidRect(engine::Vec2(0.f, 0.f), engine::Vec2(w, h), engine::Color4F{0.16f, 0.32f, 0.46f, 1.f});
    // Faint bands so the motion reads against the plain colour.
    for (int i = 0; i < 8; ++i) {
        // Bands start every h/8 and are h/16 high, so the lower half of each eighth is tinted.
        // Band 2 runs from h/4 to 5h/16.
        float y = h * static_cast<float>(i) / 8.f;
        sky->drawSolidRect(engine::Vec2(0.f, y), engine::Vec2(w, y + h / 16.f),
                           engine::Color4F{0.18f, 0.35f, 0.50f, 1.f});
    }
    mapLayers->tileLayer->addChild(sky);
}

void WorldDemoScene::buildGuns() {
    kcom::KRect whole(0.f, 0.f, 1.f, 1.f);
    for (int i = 0; i < GUN_COUNT; ++i) {
        GameObject* gun = GameObject::create();
        gun->team = GameObject::TEAM_PLAYER;
        gun->initTexture(GUN_FRAME, 0, 160.f, whole, SUFFIX);
        // Dividing by GUN_COUNT + 1 leaves equal margins: three guns stand at 1/4, 1/2 and 3/4 of
        // the width.
        gun->setPosition(GameUtils::SCREEN_W * static_cast<float>(i + 1) / (GUN_COUNT + 1), 170.f);
        airLayers->airLayer->addChild(gun);
        guns_[i] = gun;
    }
}

// Asks the pool for a plane of this kind first and makes a new one when it has none. A reused
// plane has to be put back in the scene here, whereas createGameObj is given the layer directly.
// Texture and hit rectangle are set here for new planes alone.
GameObject* WorldDemoScene::takeEnemy() {
    GameObjectPool* pool = GameObjectPool::getInstance();
    if (GameObject* again = pool->getFromInGamePool(ENEMY_KIND)) {
        addToScene(again, airLayers->airLayer, AIR_LAYERS);
        again->setLocalZOrder(0);
        ++stats_.reused;
        return again;
    }
    GameObject* obj = createGameObj("mob_", OBJ_ANGLE_OBJECT, airLayers->airLayer, AIR_LAYERS);
    // Must be the same kind the pool is asked for above, or later waves would not find this plane.
    obj->inGameType = ENEMY_KIND;
    kcom::KRect hit(0.15f, 0.1f, 0.7f, 0.8f);
    obj->initTexture(ENEMY_PREFIX, 0, ENEMY_HEIGHT, hit, SUFFIX);
    pool->retainObj(obj);
    ++stats_.created;
    return obj;
}

// The wave count chooses the formation and its side: waves 0 to 2 run the three patterns as
// written, 3 to 5 run them mirrored, and wave 6 starts over. The V in pattern 1 ignores the mirror
// flag.
void WorldDemoScene::spawnWave() {
    const int pattern = static_cast<int>(stats_.waves % 3);
    const bool mirror = (stats_.waves / 3) % 2 == 1;
    ++stats_.waves;
    const float w = GameUtils::SCREEN_W, h = GameUtils::SCREEN_H;
    for (int i = 0; i < WAVE_SIZE; ++i) {
        GameObject* e = takeEnemy();
        // Team, collision kind and hit points are set for new and reused planes alike, before the
        // path starts.
        e->team = GameObject::TEAM_ENEMY;
        e->collisionKind = GameObject::COLLIDE_BODY;
        e->setTotalHp(ENEMY_HP);
        const float k = static_cast<float>(i);
        switch (pattern) {
            case 0:  // in from the side, turn down, leave
                // Each plane starts 170 further out and 95 higher than the one before, so they
                // arrive in a file at the shared turning point.
                PathUtils::sideDown(e, mirrored({-120.f - 170.f * k, h * 0.8f + 95.f * k}, mirror),
                                    mirrored({w * 0.45f, h * 0.62f}, mirror), 180.f, 520.f, 90.f, false, false);
                break;
            case 1: {  // a V straight down the screen
                const float x = w * (0.2f + 0.15f * k);
                // Lag is 0, 110, 220, 110, 0 across the wave. The middle plane therefore starts
                // lowest, at h + 100 against h + 320 for the outer two, and leads the V. Equal
                // speeds keep the shape.
                const float lag = 110.f * static_cast<float>(i < 2 ? i : 4 - i);
                PathUtils::straight(e, {x, h + 120.f + (200.f - lag)}, {x, -300.f}, 380.f);
                break;
            }
            default:  // down from the top, across, then down again
                PathUtils::topCurve(e, mirrored({w * 0.82f, h + 100.f + 170.f * k}, mirror),
                                    mirrored({w * 0.82f, h * 0.7f}, mirror), mirroredRot(270.f, mirror), 180.f,
                                    w * 0.5f, 480.f, 120.f);
                break;
        }
    }
}

// Shoots one bullet at where the nearest opponent is now, without leading it. With no target in
// reach the gun skips its turn.
void WorldDemoScene::fire(GameObject* gun) {
    GameObject* target =
        findTarget(TARGET_NEAREST, gun, false, 0.f, TargetMoveData::NO_SECTOR, TargetMoveData::NO_SECTOR);
    if (!target) return;
    GameObjectPool* pool = GameObjectPool::getInstance();
    // The pool does not say here whether a bullet is new, so its count of bullets made is compared
    // before and after the call.
    const uint64_t madeBefore = pool->stats().bulletsMade;
    KBulletInfo spec;
    spec.speed = BULLET_SPEED;
    spec.damage = static_cast<float>(BULLET_DAMAGE);
    spec.texture = BULLET_FRAME;
    spec.size = BULLET_HEIGHT;
    Bullet* b = createBullet(spec);
    if (!b) return;
    if (pool->stats().bulletsMade != madeBefore)
        ++stats_.created;
    else
        ++stats_.reused;
    // The demo's tallies count its bullets among the live objects.
    objects.push_back(b);
    b->team = GameObject::TEAM_PLAYER;
    b->pointCollider = spec.hitTestMode;  // a bullet hits with its tip position
    const engine::Vec2 from = gun->getPosition() + engine::Vec2(0.f, 90.f);
    engine::Vec2 dir;
    GameUtils::normallize(from, target->getPosition(), dir);
    // A target exactly at the muzzle gives no direction, so the bullet goes straight up.
    const float heading = dir.x == 0.f && dir.y == 0.f ? 0.f : GameUtils::normalToRot(dir);
    b->initialize(spec, from, heading);
    b->startMoving();
}

void WorldDemoScene::update(float dt) {
    // Everything queued now is detached by the scene's update below.
    stats_.destroyed += removeQueue.size();
    GameScene::update(dt);

    waveTimer_ += dt;
    if (waveTimer_ >= WAVE_INTERVAL) {
        // Subtracting the interval keeps the surplus time, so waves do not drift. At most one wave
        // comes per update, even after a long frame.
        waveTimer_ -= WAVE_INTERVAL;
        spawnWave();
    }
    fireTimer_ += dt;
    // The guns share the interval: 0.15 s over three guns is one shot every 0.05 s, and each gun
    // gets its turn every 0.15 s. The loop catches up after a slow frame, so a dt of 0.1 fires
    // about two shots.
    while (fireTimer_ >= FIRE_INTERVAL / GUN_COUNT) {
        fireTimer_ -= FIRE_INTERVAL / GUN_COUNT;
        fire(guns_[nextGun_]);
        nextGun_ = (nextGun_ + 1) % GUN_COUNT;
    }
}

// Counts one kill per call, whatever the points.
void WorldDemoScene::addScore(int points) {
    ++stats_.kills;
    GameScene::addScore(points);
}

std::string WorldDemoScene::summaryLine() const {
    char line[256];
    // Effect counts come from the shared pool's own counters, not from this scene's tallies. The
    // first effects figure is made plus reused, the second the reused part alone.
    const GameObjectPool::Stats& pool = GameObjectPool::getInstance()->stats();
    std::snprintf(line, sizeof line,
                  "world: created %llu, destroyed %llu, reused %llu, live %zu, shot down %llu, effects %llu (%llu "
                  "reused)",
                  static_cast<unsigned long long>(stats_.created), static_cast<unsigned long long>(stats_.destroyed),
                  static_cast<unsigned long long>(stats_.reused), objects.size(),
                  static_cast<unsigned long long>(stats_.kills),
                  static_cast<unsigned long long>(pool.effectsMade + pool.effectsReused),
                  static_cast<unsigned long long>(pool.effectsReused));
    return line;
}

}  // namespace kavro
