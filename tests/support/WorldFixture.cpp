/*
 * Builds two kinds of headless battlefield and drives them frame by frame. WorldFixture pairs a
 * plain scene with a TestWorld, which records what game objects ask for; GameSceneFixture runs a
 * real in-game scene, with the object pool updated by a frame hook. In both, SetUp() saves the
 * global screen size and flags and sets its own before the scene is created, and TearDown() writes
 * the saved ones back. Objects queued for removal in TestWorld stay listed until flush(), which
 * WorldFixture::step() calls before each frame.
 */
#include "support/WorldFixture.h"

#include <algorithm>

#include "engine/core/Director.h"
#include "engine/render/SpriteFrameCache.h"
#include "game/app/GameConfig.h"
#include "game/app/GameUtils.h"
#include "game/app/GlobalVals.h"
#include "game/app/KTimerManager.h"
#include "game/model/GameModel.h"
#include "game/world/GameObject.h"
#include "game/world/GameObjectPool.h"
#include "game/world/GameScene.h"
#include "game/world/TargetSearch.h"

namespace testing_support {

kavro::GameObject* TestWorld::findTarget(kavro::KTargetType type, kavro::PathObject* seeker, bool exclusive,
                                         float minDistance, float fromRotation, float toRotation) {
    return kavro::TargetSearch::find(objects, character, type, seeker, exclusive, minDistance, fromRotation,
                                     toRotation);
}

void TestWorld::clearTargetMarks() {
    for (kavro::GameObject* o : objects) o->isTargeted = false;
}

// An object is queued once: asking again moves it to the back, so a queue of A, B becomes B, A
// after a second request for A.
void TestWorld::removeObj(kavro::GameObject* obj) {
    auto it = std::find(removeQueue.begin(), removeQueue.end(), obj);
    if (it != removeQueue.end()) removeQueue.erase(it);
    removeQueue.push_back(obj);
}

kavro::PathObject* TestWorld::createEffect(kavro::KEffectType kind, kavro::GameObject* source,
                                           const engine::Vec2& position, float rotation, float size, char,
                                           engine::Node* parent) {
    // The request keeps the parent as passed, so a null one here means the effect went into the
    // layer.
    effects.push_back({kind, source, position, size, parent});
    kavro::PathObject* e = kavro::PathObject::create();
    (parent ? parent : layer_)->addChild(e);
    e->setPosition(position);
    e->setRotation(rotation);
    return e;
}

// Objects reach the detached list in queue order, including one that was never in the live list.
void TestWorld::flush() {
    for (kavro::GameObject* o : removeQueue) {
        auto it = std::find(objects.begin(), objects.end(), o);
        if (it != objects.end()) objects.erase(it);
        detached.push_back(o);
        // A component leaves the live list but stays attached to its parent node.
        if (!o->isComponent) o->removeFromParent();
    }
    removeQueue.clear();
}

void WorldFixture::SetUp() {
    EngineFixture::SetUp();
    savedW_ = kavro::GameUtils::SCREEN_W;
    savedH_ = kavro::GameUtils::SCREEN_H;
    savedDebug_ = GlobalVals::isDebug;
    kavro::GameUtils::SCREEN_W = 1080.f;
    kavro::GameUtils::SCREEN_H = 1920.f;
    GlobalVals::isDebug = false;
    kavro::GameUtils::init();
    kavro::GameConfig::init();  // the speeds that depend on the screen height

    scene_ = kavro::BaseGameScene::create();
    runScene(scene_);
    kavro::GameUtils::gameScene = scene_;
    engine::Node* stage = engine::Node::create();
    engine::Node* layers = engine::Node::create();
    layer_ = engine::Node::create();
    scene_->addChild(stage);
    stage->addChild(layers);
    layers->addChild(layer_);
    world_ = std::make_unique<TestWorld>(layer_);
    kavro::GameWorld::setCurrent(world_.get());
}

void WorldFixture::TearDown() {
    // The world is uninstalled first but destroyed only after the base teardown, so it still
    // exists while that runs.
    kavro::GameWorld::setCurrent(nullptr);
    kavro::GameUtils::gameScene = nullptr;
    scene_ = nullptr;
    layer_ = nullptr;
    EngineFixture::TearDown();
    world_.reset();
    kavro::GameUtils::clear();
    kavro::GameUtils::SCREEN_W = savedW_;
    kavro::GameUtils::SCREEN_H = savedH_;
    GlobalVals::isDebug = savedDebug_;
}

kavro::GameObject* WorldFixture::addObject(kavro::GameObject* obj) {
    // Listed before it is attached, so code that addChild() runs already finds the object in the
    // live list.
    world_->objects.push_back(obj);
    layer_->addChild(obj);
    return obj;
}

void WorldFixture::step(int frames, float dt) {
    for (int i = 0; i < frames; ++i) {
        // An object queued during a frame is still listed when that frame ends, and leaves just
        // before the next one. After step(2), what the first frame queued is gone and what the
        // second queued is still waiting.
        world_->flush();
        engine::Director::getInstance()->mainLoop(dt);
    }
}

int WorldFixture::stepUntil(const std::function<bool()>& done, int maxFrames, float dt) {
    // The condition is first tested after a frame, so the smallest success is 1, and a maxFrames
    // of 0 returns -1 without testing it.
    for (int i = 1; i <= maxFrames; ++i) {
        step(1, dt);
        if (done()) return i;
    }
    return -1;
}

void WorldFixture::setTimeScale(float s) {
    engine::Director::getInstance()->setTimeScale(s);
}

// --- GameSceneFixture ------------------------------------------------------------------

namespace {

// The scene's layout pictures come from these sheets; the game registers them before any stage.
void registerLayoutSheets() {
    engine::SpriteFrameCache& cache = engine::SpriteFrameCache::getInstance();
    for (const char* sheet : {"common.plist", "ui.plist", "game_items.plist"})
        if (!cache.isPlistLoaded(sheet)) cache.addSpriteFramesWithFile(sheet);
}

}  // namespace

void GameSceneFixture::SetUp() {
    EngineFixture::SetUp();
    registerLayoutSheets();
    savedW_ = kavro::GameUtils::SCREEN_W;
    savedH_ = kavro::GameUtils::SCREEN_H;
    savedDebug_ = GlobalVals::isDebug;
    savedDrawPath_ = GlobalVals::drawPath;
    kavro::GameUtils::SCREEN_W = 1080.f;
    kavro::GameUtils::SCREEN_H = 1920.f;
    GlobalVals::isDebug = false;
    GlobalVals::drawPath = false;
    kavro::GameUtils::init();
    kavro::GameConfig::init();  // the speeds that depend on the screen height
    kcom::KTimerManager::getInstance()->clearAll();
    kavro::GameObjectPool::getInstance()->clear();
    kavro::GameObjectPool::getInstance()->resetStats();
    kavro::GameModel::getInstance()->score = 0;
    // As the application does once per frame.
    poolHook_ = engine::Director::getInstance()->addFrameHook(
        [](float dt) { kavro::GameObjectPool::getInstance()->update(dt); });
    // A virtual call, so a derived fixture can register more sheets or build another scene here,
    // with the globals and the pool hook already set.
    scene_ = makeScene();
    runScene(scene_);
}

void GameSceneFixture::TearDown() {
    scene_ = nullptr;
    engine::Director::getInstance()->removeFrameHook(poolHook_);
    // Leaving the scene hands its pooled objects back; then the pool lets go of everything.
    EngineFixture::TearDown();
    kavro::GameObjectPool::getInstance()->clear();
    kavro::GameObjectPool::getInstance()->resetStats();
    kcom::KTimerManager::getInstance()->clearAll();
    kavro::GameModel::getInstance()->score = 0;
    kavro::GameUtils::clear();
    kavro::GameUtils::SCREEN_W = savedW_;
    kavro::GameUtils::SCREEN_H = savedH_;
    GlobalVals::isDebug = savedDebug_;
    GlobalVals::drawPath = savedDrawPath_;
}

namespace {

// The in-game scene without its stage: tests add the objects themselves.
class BareGameScene : public kavro::GameScene {
public:
    static BareGameScene* create() { return engine::initAndAutorelease(new BareGameScene()); }

protected:
    bool playsStage() const override { return false; }
};

}  // namespace

kavro::GameScene* GameSceneFixture::makeScene() {
    return BareGameScene::create();
}

engine::Node* GameSceneFixture::airLayer() const {
    return scene_->airLayers->airLayer;
}

const std::vector<kavro::GameObject*>& GameSceneFixture::live() const {
    return scene_->objects;
}

kavro::GameObject* GameSceneFixture::spawn(int32_t kind, engine::Vec2 pos, int32_t team, float hp) {
    kavro::GameObject* o = scene_->createGameObj("obj_", kind, airLayer(), kavro::AIR_LAYERS);
    o->setPosition(pos);
    o->team = team;
    o->setTotalHp(hp);
    // Set by hand, so the object counts as on screen from the start, wherever pos lies.
    o->inScene = true;
    return o;
}

void GameSceneFixture::step(int frames, float dt) {
    // There is no flush here as in WorldFixture::step(): the real scene detaches its queued
    // objects in its own update.
    for (int i = 0; i < frames; ++i) engine::Director::getInstance()->mainLoop(dt);
}

void GameSceneFixture::addSheets(std::initializer_list<const char*> sheets) {
    engine::SpriteFrameCache& cache = engine::SpriteFrameCache::getInstance();
    for (const char* sheet : sheets) {
        std::string error;
        // A sheet that fails is reported and the rest are still tried. Unlike
        // registerLayoutSheets(), this asks for the load even when the sheet is already
        // registered.
        EXPECT_TRUE(cache.addSpriteFramesWithFile(sheet, &error)) << error;
    }
}

void GameSceneFixture::setTimeScale(float s) {
    engine::Director::getInstance()->setTimeScale(s);
}

}  // namespace testing_support
