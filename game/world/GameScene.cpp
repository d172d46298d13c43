/*
 * Runs one stage: it holds the list of fighting objects, makes them by kind, and ties score,
 * pause, music, screen shakes and the end of the stage together. init registers the scene in the
 * shared model and world pointers, and onEnter then builds the widgets, starts the stage and
 * schedules the updates, in that order. New objects enter both the list and the contact grid. They
 * leave through a queue that update empties once per frame, so the list stays steady while others
 * walk it. Slowed game time drives the stage clock, while shakes and the shared timers run in real
 * time.
 */
#include "game/world/GameScene.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>

#include "engine/core/Director.h"
#include "engine/core/Log.h"
#include "engine/render/DrawNode.h"
#include "engine/ui/Button.h"
#include "engine/ui/Helper.h"
#include "engine/ui/Layout.h"
#include "game/app/GameUtils.h"
#include "game/app/GlobalVals.h"
#include "game/app/KTimerManager.h"
#include "game/combat/AngleHeli.h"
#include "game/combat/ArrowPlane.h"
#include "game/combat/Boomer.h"
#include "game/combat/Character.h"
#include "game/combat/DamageExplosion.h"
#include "game/combat/HeliBoss.h"
#include "game/combat/HeliMob.h"
#include "game/combat/Helicopter.h"
#include "game/combat/JetPlane.h"
#include "game/combat/RangePlane.h"
#include "game/combat/SimpleRangePlane.h"
#include "game/items/Inventory.h"
#include "game/items/ItemObject.h"
#include "game/map/MapManager.h"
#include "game/model/GameModel.h"
#include "game/stage/InGame.h"
#include "game/ui/GameInfoCon.h"
#include "game/ui/PopupManager.h"
#include "game/world/AngleObject.h"
#include "game/world/EffectFactory.h"
#include "game/world/FixRotObject.h"
#include "game/world/GameObject.h"
#include "game/world/GameObjectPool.h"
#include "game/world/HpObject.h"
#include "game/world/TargetSearch.h"

namespace kavro {

namespace {

constexpr int PATH_RED = 0xFF0000;
constexpr int PATH_YELLOW = 0xFFFF00;
// The debug buttons wrap the stage index with this, so it stays within 0 to 11.
constexpr int STAGE_COUNT = 12;

// Erases the first match and keeps the order of the rest; an object that is not in the list
// changes nothing.
void removeElement(std::vector<GameObject*>& v, GameObject* obj) {
    auto it = std::find(v.begin(), v.end(), obj);
    if (it != v.end()) v.erase(it);
}

// The engine's frame time before the time scale, for work that runs in real time.
float realTime(float dt, float scale) {
    // At scale 0.25 a dt of 0.004 gives back 0.016. At scale 0 the division is impossible, so the
    // director's own frame time stands in.
    return scale > 0.f ? dt / scale : engine::Director::getInstance()->getDeltaTime();
}

GameObject* withExplosion(GameObject* obj, KEffectType effect) {
    obj->explodeEffect = effect;
    return obj;
}

}  // namespace

GameScene* GameScene::create() {
    return engine::initAndAutorelease(new GameScene());
}

// Null when no scene is registered or when the registered one is of another class, so callers have
// to check.
GameScene* GameScene::running() {
    return dynamic_cast<GameScene*>(GameUtils::gameScene);
}

bool GameScene::init() {
    if (!BaseGameScene::init()) return false;
    musicType = BG_0;
    // A screen 540 wide gives 0.5; the float divisor keeps the fraction.
    GlobalVals::wr = GameUtils::SCREEN_W / 1080.f;
    GameModel* model = GameModel::getInstance();
    model->resetGame();
    stageTime = 0.f;
    // The counters are static and outlive a scene, so counts left from the previous stage would
    // carry over into this one.
    std::fill(std::begin(BaseEffect::effectCount), std::end(BaseEffect::effectCount), 0);
    // The time scale belongs to the director, not to the scene, so a slow motion still running
    // from before has to be ended here.
    engine::Director::getInstance()->setTimeScale(1.f);
    shakeAmount = 0.f;
    objectCounter = 0;
    isPaused = false;
    // Registered before the stage run and the inventory are made, so that code running during
    // their creation already finds this scene.
    model->gameScene = this;
    GameUtils::gameScene = this;
    GameWorld::setCurrent(this);
    createStageRun();
    inventory = Inventory::create();
    addChild(inventory);
    // These timers advance with the scaled dt in update and die with the scene, unlike the shared
    // timer manager, which runs in real time.
    timers = std::make_unique<kcom::KTimerManager>();
    return true;
}

void GameScene::createStageRun() {
    inGame = InGame::create();
    addChild(inGame);
    // Above the battlefield, under the head-up display and popups added after it.
    hitFlash_ = engine::DrawNode::create();
    hitFlash_->setVisible(false);
    addChild(hitFlash_);
    // Borrowed from the stage run, not owned. createEffect, dropItem and getExplosionLayer use the
    // layers without a check, so this has to run before any of them.
    mapLayers = inGame->mapLayers;
    airLayers = inGame->airLayers;
    mapManager = MapManager::create();
}

GameScene::~GameScene() {
    mapManager.reset();
    if (timers) timers->clearAll();
    timers.reset();
    engine::Director::getInstance()->setTimeScale(1.f);
    GameModel* model = GameModel::getInstance();
    // Cleared only when it still points here: the next scene may have registered itself before
    // this one is destroyed, and its entry must stay. onExit does the same, but a scene that was
    // never entered gets no onExit.
    if (model->gameScene == this) model->gameScene = nullptr;
    if (GameUtils::gameScene == this) GameUtils::gameScene = nullptr;
    if (GameWorld::current() == this) GameWorld::setCurrent(nullptr);
    // Pooled enemies outlive the scene: the next stage reuses them.
    for (GameObject* o : objects)
        if (o->inGamePooled) GameObjectPool::getInstance()->addToInGamePool(o);
    // The list holds plain pointers, so clearing it releases nothing; pooled enemies live on
    // through the reference taken by retainObj.
    objects.clear();
    contactGrid_.clear();
    removeQueue.clear();
    debugPaths.clear();
}

void GameScene::onEnter() {
    BaseGameScene::onEnter();
    // The widgets come first because startStage uses infoCon, which initUI makes.
    prepareStage();
    startStage();
    initialize();
}

void GameScene::prepareStage() {
    // Entering again, or preparing ahead of onEnter, must not build a second set of widgets.
    if (prepared_) return;
    prepared_ = true;
    initUI();
}

void GameScene::startStage() {
    GameModel* model = GameModel::getInstance();
    if (playsStage()) inGame->startView();
    infoCon->scheduleUpdate();
    // A boss replay starts from the score stored for the normal part of this stage. The negative
    // test comes before the cast, since -1 as size_t would become a huge index; a stage without a
    // stored score starts with nothing added.
    if (model->isBossReplay && model->currentStage >= 0 &&
        static_cast<size_t>(model->currentStage) < model->normalScores.size())
        addScore(model->normalScores[static_cast<size_t>(model->currentStage)].getVal());
}

void GameScene::initUI() {
    auto* root = engine::ui::Layout::create();
    addChild(root);
    rootLayout = root;
    // A missing layout has been reported by the loader; the stage then plays without its widgets.
    view = loadView("GameScene.csb", root);
    if (playsStage()) inGame->prepareView();
    infoCon = GameInfoCon::create();
    addChild(infoCon);
    infoCon->initView(view ? engine::ui::Helper::seekWidgetByName<engine::ui::Layout>(view, "gameInfoCon") : nullptr);
    initDebugPanel();
    popups = PopupManager::create();
    addChild(popups);
    popups->initPopups(view ? engine::ui::Helper::seekWidgetByName<engine::ui::Layout>(view, "popups") : nullptr);
    if (engine::Node* slots = view ? engine::ui::Helper::seekWidgetByName(view, "itemSlotCon") : nullptr)
        inventory->initInventoryCon(slots);
}

void GameScene::initDebugPanel() {
    engine::Node* panel = view ? engine::ui::Helper::seekWidgetByName(view, "debugCon") : nullptr;
    // Without a layout or a debug panel no handlers are installed, and the stage runs as usual.
    if (!panel) return;
    panel->setVisible(false);
    auto onClick = [panel](const char* name, std::function<void()> action) {
        if (auto* b = engine::ui::Helper::seekWidgetByName<engine::ui::Button>(panel, name))
            b->addClickEventListener([action](engine::Ref*) { action(); });
    };
    // Flips the flag and applies it directly instead of going through setPause, so the music is
    // left as it is.
    onClick("pauseBtn", [this] {
        isPaused = !isPaused;
        checkPause();
    });
    // Both flags are global and survive the reload. It is needed because isDebug is read when an
    // object is added: objects already in the stage would otherwise have no path entry.
    onClick("resetBtn", [this] {
        GlobalVals::drawPath = !GlobalVals::drawPath;
        GlobalVals::isDebug = !GlobalVals::isDebug;
        reloadStage();
    });
    onClick("nextBtn", [this] {
        GameModel* model = GameModel::getInstance();
        model->currentStage = (model->currentStage + 1) % STAGE_COUNT;
        reloadStage();
    });
    onClick("backBtn", [this] {
        GameModel* model = GameModel::getInstance();
        // Adding 11 instead of subtracting 1 keeps the remainder from going negative: stage 0
        // gives 11, stage 5 gives 16 % 12 = 4.
        model->currentStage = (model->currentStage + STAGE_COUNT - 1) % STAGE_COUNT;
        reloadStage();
    });
}

void GameScene::reloadStage() {
    GameUtils::loadInGame(this);
}

void GameScene::initialize() {
    if (playsStage()) inGame->scheduleUpdate();
    scheduleUpdate();
}

void GameScene::onExit() {
    if (clearTilesOnExit && mapManager) {
        mapManager->clearTiles();
        mapManager->unloadTileTextures();
    }
    BaseGameScene::onExit();
    GameModel* model = GameModel::getInstance();
    if (model->gameScene == this) model->gameScene = nullptr;
    if (GameUtils::gameScene == this) GameUtils::gameScene = nullptr;
    if (GameWorld::current() == this) GameWorld::setCurrent(nullptr);
}

void GameScene::preOnExit() {
    BaseGameScene::preOnExit();
    SoundManager::getInstance()->stopBackgroundMusic();
}

// --- factory -------------------------------------------------------------------------

GameObject* GameScene::createGameObj(const std::string& namePrefix, int32_t kind, engine::Node* parentNode,
                                     KGameLayerType layer) {
    GameObject* obj = makeObject(kind);
    // Pickups and damage explosions go without a destroy animation; the other kinds have one.
    obj->hasDestroyAnim = kind != OBJ_ITEM && kind != OBJ_DAMAGE_EXPLOSION;
    obj->objectType = kind;
    obj->layer = layer;
    obj->checkInSceneOn = true;
    obj->notifyStartMoving = true;
    ++objectCounter;
    // The running number makes names differ within the scene, for example item_7 and then item_8.
    // debugPaths is keyed by name, so two objects sharing one would share a path entry.
    obj->setName(namePrefix + std::to_string(objectCounter));
    // The object joins the list and the grid before it gets its parent, so code that runs on
    // attaching already finds it in both. The list takes no reference.
    objects.push_back(obj);
    contactGrid_.add(obj);
    if (GlobalVals::isDebug) addDebugPath(obj, parentNode);
    parentNode->addChild(obj);
    return obj;
}

// Each kind's class with the settings every new object of it starts from.
GameObject* GameScene::makeObject(int32_t kind) {
    const float sr = GlobalVals::sr;
    switch (kind) {
        case OBJ_BULLET:
        case OBJ_EFFECT:
            // Their own factories (createBullet, createEffect) set them up; here they get the plain object every
            // kind without a class of its own gets.
            engine::Log::warning("createGameObj: kind %d is made by %s; making a plain object", kind,
                                 kind == OBJ_BULLET ? "createBullet" : "createEffect");
            return withExplosion(GameObject::create(), NORMAL_EXPLODE);
        case OBJ_ITEM: {
            ItemObject* o = ItemObject::create();
            o->explodeEffect = NO_EFFECT;
            o->moveSpeed = GameUtils::SCREEN_H * 0.3f;
            return o;
        }
        case OBJ_DAMAGE_EXPLOSION: {
            DamageExplosion* o = DamageExplosion::create();
            o->explodeEffect = NO_EFFECT;
            return o;
        }
        case OBJ_ANGLE_OBJECT:
            return withExplosion(AngleObject::create(), NORMAL_EXPLODE);
        case OBJ_FIX_ROT_OBJECT:
            return withExplosion(FixRotObject::create(), NORMAL_EXPLODE);
        case OBJ_HELICOPTER:
            return withExplosion(Helicopter::create(), NORMAL_EXPLODE);
        // The two second destroyDuration replaces the 0.3 default of GameObject; kinds that do not
        // set it here keep what their own class gives them.
        case OBJ_HELI_BOSS: {
            HeliBoss* o = HeliBoss::create();
            o->explodeEffect = BIG_EXPLODE;
            o->destroyDuration = 2.f;
            o->shakeAmount = 10.f * sr;
            o->setRotation(180.f);
            return o;
        }
        case OBJ_HELI_MOB: {
            HeliMob* o = HeliMob::create();
            o->explodeEffect = BIG_EXPLODE;
            o->destroyDuration = 0.8f;
            o->shakeAmount = 5.f * sr;
            o->setRotation(180.f);
            return o;
        }
        case OBJ_CHARACTER: {
            Character* o = Character::create();
            o->explodeEffect = NORMAL_EXPLODE;
            // The scene remembers the character made last; target search and the winning fly-out
            // work with this pointer.
            character = o;
            return o;
        }
        case OBJ_JET_PLANE: {
            JetPlane* o = JetPlane::create();
            o->explodeEffect = BIG_EXPLODE;
            o->shakeAmount = 5.f * sr;
            return o;
        }
        case OBJ_BOOMER: {
            Boomer* o = Boomer::create();
            o->explodeEffect = BIG_EXPLODE;
            o->destroyDuration = 0.8f;
            o->shakeAmount = 20.f * sr;
            return o;
        }
        case OBJ_HP_OBJECT:
            return withExplosion(HpObject::create(), NORMAL_EXPLODE);
        case OBJ_SIMPLE_RANGE_PLANE: {
            SimpleRangePlane* o = SimpleRangePlane::create();
            o->explodeEffect = BIG_EXPLODE;
            kcom::KRect hit(0.1f, 0.2f, 0.8f, 0.6f);
            o->initTexture("aircrafts/A130/frame_", 1, 350.f * sr, hit, ".png");
            o->maxRoll = 0.f;
            o->shakeAmount = 10.f * sr;
            o->setRotation(180.f);
            // Waits a fifth of a screen beyond the screen's height. Until it is on a path or seen
            // on screen, isPlaced is false and nothing may hit it there.
            o->setPosition(0.f, GameUtils::SCREEN_H * 1.2f);
            o->setHitShapes({std::make_shared<kcom::KRect>(-232.5f, -33.05f, 471.f, 118.f),
                             std::make_shared<kcom::KRect>(-37.1f, -171.35f, 75.f, 352.f)});
            o->team = GameObject::TEAM_ENEMY;
            o->collisionKind = GameObject::COLLIDE_BODY;
            return o;
        }
        case OBJ_RANGE_PLANE: {
            RangePlane* o = RangePlane::create();
            o->explodeEffect = NORMAL_EXPLODE;
            o->setRotation(180.f);
            o->setPosition(0.f, GameUtils::SCREEN_H * 1.2f);
            o->team = GameObject::TEAM_ENEMY;
            o->collisionKind = GameObject::COLLIDE_BODY;
            return o;
        }
        case OBJ_ARROW_PLANE: {
            ArrowPlane* o = ArrowPlane::create();
            o->explodeEffect = BIG_EXPLODE;
            o->shakeAmount = 5.f * sr;
            return o;
        }
        case OBJ_ANGLE_HELI: {
            AngleHeli* o = AngleHeli::create();
            o->explodeEffect = BIG_EXPLODE;
            o->destroyDuration = 0.8f;
            o->shakeAmount = 5.f * sr;
            return o;
        }
        // An unknown kind still yields an object, because createGameObj fills in the result
        // without a null check.
        default:
            return withExplosion(GameObject::create(), NORMAL_EXPLODE);
    }
}

// Takes an object that already exists, such as one from the enemy pool, so it keeps its name, kind
// and destroy settings and the counter does not move. It must not be in the list already: nothing
// here looks for duplicates, and a removal erases just one entry.
void GameScene::addToScene(GameObject* obj, engine::Node* parentNode, KGameLayerType layer) {
    (void)layer;
    obj->checkInSceneOn = true;
    obj->notifyStartMoving = true;
    objects.push_back(obj);
    contactGrid_.add(obj);
    if (GlobalVals::isDebug) addDebugPath(obj, parentNode);
    parentNode->addChild(obj);
}

// Files the entry under the object's name, so the name has to be set before this is called.
void GameScene::addDebugPath(GameObject* obj, engine::Node* parentNode) {
    GameObjectData data;
    data.object = obj;
    data.drawNode = engine::DrawNode::create();
    parentNode->addChild(data.drawNode, 0);
    data.colour = PATH_RED;
    debugPaths[obj->getName()] = data;
}

// Only queues the object; detachQueued takes it out later, so a loop over objects may call this.
// Dropping an earlier entry first keeps the object in the queue once, so it is not pooled or
// detached twice in one pass.
void GameScene::removeObj(GameObject* obj) {
    removeElement(removeQueue, obj);
    removeQueue.push_back(obj);
}

void GameScene::onStartMoving(GameObject* obj) {
    (void)debugPaths.find(obj->getName());
}

// --- score, targets, effects, drops ---------------------------------------------------

void GameScene::addScore(int points) {
    GameModel* model = GameModel::getInstance();
    model->score = model->score.getVal() + points;
    getStageServices()->setScore(model->score.getVal());
}

GameObject* GameScene::findTarget(KTargetType type, PathObject* seeker, bool exclusive, float minDistance,
                                  float fromRotation, float toRotation) {
    return TargetSearch::find(objects, character, type, seeker, exclusive, minDistance, fromRotation, toRotation);
}

void GameScene::clearTargetMarks() {
    for (GameObject* o : objects) o->isTargeted = false;
}

BaseEffect* GameScene::createEffect(KEffectType kind, GameObject* source, const engine::Vec2& position, float rotation,
                                    float size, char frames, engine::Node* parent) {
    EffectFactory::Stage stage;
    stage.airEffectLayer = airLayers->effectLayer;
    stage.mapEffectLayer = mapLayers->effectLayer;
    // Passed by address so that an effect can start a shake; update sees the non-zero amount and
    // runs it.
    stage.shakeAmount = &shakeAmount;
    return EffectFactory::createEffect(stage, kind, source, position, rotation, size, frames, parent);
}

// Without an object the explosion goes to the air layers.
engine::Node* GameScene::getExplosionLayer(GameObject* obj) {
    return getLayers(obj ? obj->layer : AIR_LAYERS)->airLayer;
}

void GameScene::dropItem(GameObject* from, int32_t item, bool itemFlag, const engine::Vec2& position) {
    (void)from;
    // The cast relies on makeObject building an ItemObject for OBJ_ITEM, so the two have to change
    // together.
    auto* pickup = static_cast<ItemObject*>(createGameObj("item_", OBJ_ITEM, airLayers->itemLayer, AIR_LAYERS));
    pickup->initItem(item, itemFlag);
    pickup->startStraightMove(position);  // x already clamped by the dying object
}

// --- end of the stage ----------------------------------------------------------------

bool GameScene::isBossFight() const {
    return inGame && inGame->isBossFight;
}

// Wins the boss fight once the last active enemy is gone. Inactive enemies, neutral objects and
// the player's own do not hold it up.
void GameScene::checkEndGame() {
    if (!isBossFight()) return;
    // A jet formation still has jets to come in.
    if (inGame->jetsLaunched < inGame->jetsToLaunch) return;
    for (GameObject* o : objects)
        if (o->team == GameObject::TEAM_ENEMY && o->active) return;
    playEndingStageAnim(false);
}

void GameScene::playEndingStageAnim(bool lost) {
    StageServices* stage = getStageServices();
    if (lost) {
        stage->stopTimeCount();
        stage->showLosePopup();
        return;
    }
    // checkEndGame may come here again while the win plays out, so winStarted lets the sequence
    // start once. A character that is no longer active cannot win.
    if (!character || !character->active || winStarted) return;
    winStarted = true;
    // Whichever way the stage was won, a hit from here on can no longer lose it.
    character->stageCleared = true;
    stage->stopTimeCount();
    engine::Director::getInstance()->setTimeScale(SLOW_MOTION_SCALE);
    // The shared timers run in real time, so the slow motion set above does not stretch these
    // delays. On the scene's own timers, a scale of 0.25 would make each wait four times as long.
    kcom::KTimerManager* shared = kcom::KTimerManager::getInstance();
    shared->setTimeout(
        NORMAL_SPEED_AFTER, [] { engine::Director::getInstance()->setTimeScale(1.f); }, nullptr);
    shared->setTimeout(
        FLY_OUT_AFTER,
        [this] {
            if (character) character->playEndingStageAnim();
        },
        nullptr);
    shared->setTimeout(
        WIN_POPUP_AFTER, [this] { getStageServices()->showWinPopup(); }, nullptr);
}

// --- what objects ask of the stage run ------------------------------------------------

void GameScene::showInGameMessage(const std::string& key, float duration, bool slowMotion, const std::string& text) {
    inGame->showInGameMessage(key, duration, slowMotion, text);
}

void GameScene::setEnemyHit() {
    inGame->isEnemyHit = true;
}

void GameScene::setHp(int hp) {
    // Only a drop from a known value is a hit: 100 to 80 starts the full shake again, 80 to 100 or
    // an unchanged value does not. A negative planeHp_ means there is no value to compare with
    // yet.
    if (planeHp_ >= 0 && hp < planeHp_) hitShakeLeft = HIT_SHAKE_TIME;
    planeHp_ = hp;
    if (infoCon) infoCon->setHp(static_cast<float>(hp));
}

void GameScene::setTotalHp(float total) {
    // Sets the value to compare with directly, so a new total never shakes the screen, even when
    // it is lower than the last hp.
    planeHp_ = static_cast<int>(total);
    if (infoCon) infoCon->setTotalHp(total);
}

void GameScene::setScore(int score) {
    if (infoCon) infoCon->setScore(score);
}

void GameScene::startTimeCount() {
    if (infoCon) infoCon->startTimeCount();
}

void GameScene::stopTimeCount() {
    if (infoCon) infoCon->stopTimeCount();
}

void GameScene::showLosePopup() {
    if (playsStage()) inGame->showLosePopup();
}

void GameScene::showWinPopup() {
    if (playsStage()) inGame->showWinPopup();
}

// --- pause ---------------------------------------------------------------------------

void GameScene::setPause(bool p) {
    // Stored before checkPause, which reads the flag instead of taking an argument.
    isPaused = p;
    if (p)
        SoundManager::getInstance()->pauseBackgroundMusic();
    else
        SoundManager::getInstance()->resumeBackgroundMusic(musicType);
    checkPause();
}

// Applies the current flag and does not toggle it, so a repeated call leaves the same state. The
// popups are not among the nodes handled here.
void GameScene::checkPause() {
    if (isPaused)
        pause();
    else
        resume();
    recursivePause(inGame);
    // The head-up display and the item slots hang off the scene, not the stage run, but their clocks (the boss
    // time that decides the bonus, the slots' fade) are game time too.
    for (engine::Node* n : {static_cast<engine::Node*>(infoCon), static_cast<engine::Node*>(inventory)}) {
        if (!n) continue;
        if (isPaused)
            n->pause();
        else
            n->resume();
    }
}

// Walks down the whole subtree with the scene's flag. A node added after the walk is not touched
// until the next checkPause.
void GameScene::recursivePause(engine::Node* node) {
    if (!node) return;
    if (isPaused)
        node->pause();
    else
        node->resume();
    for (engine::Node* child : node->getChildren()) {
        if (isPaused)
            child->pause();
        else
            child->resume();
        recursivePause(child);
    }
}

void GameScene::playBackgroundMusic(SoundManagerType type) {
    // Kept so that setPause can resume the same track.
    musicType = type;
    SoundManager::getInstance()->playBackgroundMusic(type);
}

// --- per frame -----------------------------------------------------------------------

void GameScene::update(float dt) {
    // Read before any timer runs, because a timer may change the scale while this dt was made with
    // the old one. At 0.25 a dt of 0.004 means 0.016 of real time; dividing by a scale just set
    // back to 1 would give 0.004.
    const float scale = engine::Director::getInstance()->getTimeScale();
    updateEndZoom(dt);
    kcom::KTimerManager::getInstance()->update(realTime(dt, scale));
    timers->update(dt);
    stageTime += dt;
    if (mapManager && mapManager->isReady) mapManager->update(dt);
    // Comes after the timers, so what they remove leaves in the same frame, and before the debug
    // paths, which read a position from each object they still list.
    detachQueued();
    if (GlobalVals::drawPath) drawDebugPaths();
    if (shakeAmount != 0.f) updateShake(dt, scale);
    if (hitShakeLeft > 0.f) updateHitFeedback(realTime(dt, scale));
}

void GameScene::updateHitFeedback(float realDt) {
    hitShakeLeft = std::max(0.f, hitShakeLeft - realDt);
    if (!hitFlash_) return;
    // Time since the hit. The flash starts near 0.3 opacity and fades in a straight line, 0.15 at
    // half of HIT_FLASH_TIME. That time must not exceed HIT_SHAKE_TIME: once the shake has run out
    // this is no longer called, and a flash still visible would stay.
    const float since = HIT_SHAKE_TIME - hitShakeLeft;
    const bool flashing = since < HIT_FLASH_TIME;
    // The node keeps what was drawn before, so without clearing, the rectangles of earlier frames
    // would add up.
    hitFlash_->clear();
    hitFlash_->setVisible(flashing);
    if (flashing)
        hitFlash_->drawSolidRect(engine::Vec2(0.f, 0.f), engine::Vec2(GameUtils::SCREEN_W, GameUtils::SCREEN_H),
                                 engine::Color4F(1.f, 0.85f, 0.8f, 0.3f * (1.f - since / HIT_FLASH_TIME)));
}

void GameScene::visit(engine::Renderer* renderer, const engine::AffineTransform& parentTransform) {
    if (hitShakeLeft <= 0.f || !inGame) {
        BaseGameScene::visit(renderer, parentTransform);
        return;
    }
    // Moved for the drawing only and put back at once: nothing simulated ever sees the offset, and it draws no
    // random numbers.
    const engine::Vec2 at = inGame->getPosition();
    const float fade = hitShakeLeft / HIT_SHAKE_TIME;
    // Seventeen swings per second, counted from the hit. The vertical part runs 1.3 times as fast
    // at 0.6 of the amplitude, so the stage wanders instead of sliding along one line.
    const float phase = (HIT_SHAKE_TIME - hitShakeLeft) * 2.f * 3.14159265f * 17.f;
    // The squared fade dies away quickly: halfway through the shake a quarter of the amplitude is
    // left.
    const float amplitude = HIT_SHAKE_AMPLITUDE * GlobalVals::sr * fade * fade;
    inGame->setPosition(at.x + amplitude * std::sin(phase), at.y + 0.6f * amplitude * std::cos(1.3f * phase));
    BaseGameScene::visit(renderer, parentTransform);
    inGame->setPosition(at);
}

void GameScene::updateEndZoom(float dt) {
    // Once the clock has passed the duration the stage stays at its last scale and place.
    if (!endZoom || zoomClock >= ZOOM_DURATION) return;
    zoomClock += dt;
    const float k = 0.3f * zoomClock;
    inGame->setScale(1.f + k);
    // Shifts the stage by half of its growth so the screen centre stays put. After one second k is
    // 0.3: the centre, at 0.5 of the width, scales to 0.65, and the shift of -0.15 brings it back
    // to 0.5.
    inGame->setPosition(-0.5f * k * GameUtils::SCREEN_W, -0.5f * k * GameUtils::SCREEN_H);
}

void GameScene::detachQueued() {
    GameObjectPool* pool = GameObjectPool::getInstance();
    for (GameObject* o : removeQueue) {
        auto path = debugPaths.find(o->getName());
        if (path != debugPaths.end()) {
            if (path->second.drawNode) path->second.drawNode->removeFromParent();
            debugPaths.erase(path);
        }
        removeElement(objects, o);
        contactGrid_.remove(o);
        // Counted before the pooling below, which resets the object and may change its hp.
        // Clearing the flag keeps the same enemy from being counted again: 0 hp or less is a kill,
        // anything above has flown off.
        if (o->countsAsEnemy) {
            o->countsAsEnemy = false;
            if (o->hp <= 0.f)
                ++stats.killed;
            else
                ++stats.escaped;
        }
        // A component leaves the list and the grid but stays attached to its parent, and it is not
        // pooled by itself.
        if (o->isComponent) continue;
        // Pooled while still on stage, so that effects riding on it leave through their own
        // onExit. Detaching comes last: for an object without the pool's reference it may drop the
        // final one, so nothing may touch it afterwards.
        if (o->inGamePooled) pool->addToInGamePool(o);
        o->removeFromParentAndCleanup(true);
    }
    removeQueue.clear();
}

void GameScene::drawDebugPaths() {
    for (auto& entry : debugPaths) {
        GameObjectData& d = entry.second;
        // The colour changes every frame, so the length of one stripe shows how far the object
        // moved in that frame.
        d.colour = d.colour == PATH_RED ? PATH_YELLOW : PATH_RED;
        const engine::Vec2 now = d.object->pathPoint;
        // The first frame has no earlier point and only stores one; otherwise a line would run in
        // from the default position.
        if (d.hasPrevious && d.drawNode) {
            engine::Color4F c;
            GameUtils::hexToColor(d.colour, c);
            d.drawNode->drawSegment(d.previous, now, 1.f, c);
        }
        d.previous = now;
        d.hasPrevious = true;
    }
}

// Swings the stage sideways, with the sign of shakeAmount giving the direction. At 60 frames per
// second a step is 0.7 of the amount: from 10, x goes to 7 and then 14, which is past 10, so the
// amount becomes -8 and the stage swings back.
void GameScene::updateShake(float dt, float timeScale) {
    // The shake runs in real time.
    const double d = static_cast<double>(shakeAmount) * 0.7 * 60.0 * static_cast<double>(realTime(dt, timeScale));
    inGame->setPositionX(static_cast<float>(static_cast<double>(inGame->getPositionX()) + d));
    const float x = inGame->getPositionX();
    if ((shakeAmount > 0.f && x > shakeAmount) || (shakeAmount < 0.f && x < shakeAmount)) {
        shakeAmount *= -0.8f;
        // Each turn keeps 0.8 of the swing, so 10 falls below 1 at the eleventh turn. The stage is
        // then set back to 0, because the last step leaves it slightly off.
        if (std::fabs(shakeAmount) < 1.f) {
            shakeAmount = 0.f;
            inGame->setPositionX(0.f);
        }
    }
}

}  // namespace kavro
