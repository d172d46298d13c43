#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "game/app/BaseGameScene.h"
#include "game/app/KTimerManager.h"
#include "game/combat/Character.h"
#include "game/map/MapManager.h"
#include "game/services/SoundManager.h"
#include "game/world/BaseEffect.h"
#include "game/world/ContactGrid.h"
#include "game/world/GameLayers.h"
#include "game/world/GameWorld.h"
#include "game/world/MoveData.h"
#include "game/world/StageServices.h"

namespace engine {
class DrawNode;
}

namespace kavro {

class Bullet;
class GameComponent;
class GameObject;
class GameInfoCon;
class InGame;
class Inventory;
class PopupManager;
class PathObject;
struct KBulletInfo;

// Object kinds of the factory (the stage catalogue names them).
enum KObjectType : int32_t {
    OBJ_GAME_OBJECT = 1,
    OBJ_ITEM = 2,
    OBJ_DAMAGE_EXPLOSION = 3,
    OBJ_BULLET = 4,
    OBJ_ANGLE_OBJECT = 5,
    OBJ_FIX_ROT_OBJECT = 6,
    OBJ_HELICOPTER = 7,
    OBJ_HELI_BOSS = 8,
    OBJ_HELI_MOB = 9,
    OBJ_CHARACTER = 10,
    OBJ_JET_PLANE = 11,
    OBJ_BOOMER = 12,
    OBJ_COMPONENT = 13,
    OBJ_EFFECT = 14,
    OBJ_HP_OBJECT = 15,
    OBJ_SIMPLE_RANGE_PLANE = 16,
    OBJ_RANGE_PLANE = 17,
    OBJ_ARROW_PLANE = 18,
    OBJ_ANGLE_HELI = 19,
};

// The in-game scene: object factory, register of live objects, detach step,
// target finder, score, pause, screen shake and the end of a stage. What it
// asks of the stage run and the head-up display goes through StageServices;
// the scene runs headless with objects added by code.
class GameScene : public BaseGameScene, public GameWorld, public StageServices {
public:
    static GameScene* create();
    // The in-game scene while one is running, else null.
    static GameScene* running();
    bool init() override;
    void onEnter() override;
    void onExit() override;
    void update(float dt) override;
    void preOnExit() override;
    // Builds what the first frame would otherwise build (the layout, the head-up display, the popups, the
    // stage's script and the warm-up), once: a stage's load calls it before the run begins, onEnter when
    // nobody has.
    void prepareStage();

    // --- factory ---
    // Throws std::logic_error for the kinds other factories make (bullets, effects).
    GameObject* createGameObj(const std::string& namePrefix, int32_t kind, engine::Node* parentNode,
                              KGameLayerType layer);
    // Puts a pooled object back into play; `layer` is not used.
    void addToScene(GameObject* obj, engine::Node* parentNode, KGameLayerType layer);
    // --- turrets and projectiles (GameSceneBullets.cpp) ---
    // The projectile a specification names, named "bullet_<n>" and put in the bullet layer; class-2
    // projectiles also join the live objects. The caller sets team and pointCollider, then initialises it.
    Bullet* createBullet(KBulletInfo& info);
    // A new turret (object kind 13).
    GameComponent* createComponent();
    // Support calls of the items: a carpet of 32 straight missiles, and a friendly bomber with two turrets.
    void createMilitary1();
    void createMilitary2();

    // --- GameWorld ---
    GameObject* findTarget(KTargetType type, PathObject* seeker, bool exclusive, float minDistance, float fromRotation,
                           float toRotation) override;
    void clearTargetMarks() override;
    const std::vector<GameObject*>& getObjects() const override { return objects; }
    ContactGrid* contactGrid() override { return useContactGrid ? &contactGrid_ : nullptr; }
    void removeObj(GameObject* obj) override;
    // Detaches the queued objects now; the scene's update does it every frame.
    void detachQueued();
    void onStartMoving(GameObject* obj) override;
    void addScore(int points) override;
    // The stage run's flag: the boss fight has begun.
    bool isBossFight() const override;
    void checkEndGame() override;
    BaseEffect* createEffect(KEffectType kind, GameObject* source, const engine::Vec2& position, float rotation,
                             float size, char frames, engine::Node* parent) override;
    engine::Node* getExplosionLayer(GameObject* obj) override;
    void dropItem(GameObject* from, int32_t item, bool itemFlag, const engine::Vec2& position) override;

    // --- pause, music, ending ---
    void setPause(bool p);
    void checkPause();
    void recursivePause(engine::Node* node);
    void playBackgroundMusic(SoundManagerType type);
    void playEndingStageAnim(bool lost);

    // The stage run and head-up display as objects see them: the scene itself, which hands each call on,
    // unless a test has installed its own. Never null.
    StageServices* getStageServices() { return stageServices ? stageServices : this; }
    void setStageServices(StageServices* s) { stageServices = s; }

    // --- StageServices ---
    void showInGameMessage(const std::string& key, float duration, bool slowMotion, const std::string& text) override;
    void setEnemyHit() override;
    void showLosePopup() override;
    void showWinPopup() override;
    void setHp(int hp) override;
    void visit(engine::Renderer* renderer, const engine::AffineTransform& parentTransform) override;
    void setTotalHp(float total) override;
    void setScore(int score) override;
    void startTimeCount() override;
    void stopTimeCount() override;

    GameLayers* getLayers(KGameLayerType layer) const { return layer == MAP_LAYERS ? mapLayers : airLayers; }
    InGame* getStageRun() const { return inGame; }
    MapManager* getMapManager() const { return mapManager.get(); }
    // Leaving for the stage list: the map's tile images go when the scene leaves.
    void clearMapTilesMemory() { clearTilesOnExit = true; }
    kcom::KTimerManager* getTimers() const { return timers.get(); }

    // Seconds after a won stage at which the shared timeouts act.
    static constexpr float SLOW_MOTION_SCALE = 0.2f;
    static constexpr float NORMAL_SPEED_AFTER = 2.f;
    static constexpr float FLY_OUT_AFTER = 5.f;
    static constexpr float WIN_POPUP_AFTER = 9.f;
    static constexpr float ZOOM_DURATION = 0.5f;

    // What a stage run sums up: enemies the catalogue spawned, shot down or let fly off, and the damage the
    // player's plane took.
    struct StageStats {
        int spawned = 0;
        int killed = 0;
        int escaped = 0;
        float damageTaken = 0.f;
    };
    StageStats stats;

    float stageTime = 0.f;
    bool endZoom = false;
    // The win sequence has begun; it runs once per stage.
    bool winStarted = false;
    float zoomClock = 0.f;
    bool isPaused = false;
    std::vector<GameObject*> objects;
    std::vector<GameObject*> removeQueue;
    // The collision visit asks the contact grid; off, it scans every live object (the benchmarks and the
    // grid's own checks compare the two).
    bool useContactGrid = true;
    int32_t objectCounter = 0;
    bool clearTilesOnExit = false;
    SoundManagerType musicType = BG_0;
    float shakeAmount = 0.f;
    // The plane's hit: a shake of what is drawn, not of the world (play and replays are unchanged), and a
    // short flash over the battlefield. Seconds left, in real time.
    static constexpr float HIT_SHAKE_TIME = 0.3f;
    static constexpr float HIT_SHAKE_AMPLITUDE = 16.f;  // design units, times GlobalVals::sr
    static constexpr float HIT_FLASH_TIME = 0.09f;
    float hitShakeLeft = 0.f;
    engine::DrawNode* getHitFlash() const { return hitFlash_; }
    GameLayers* mapLayers = nullptr;
    GameLayers* airLayers = nullptr;
    Character* character = nullptr;
    // The head-up display and the popup layer, built with the UI (null before).
    GameInfoCon* infoCon = nullptr;
    PopupManager* popups = nullptr;
    // The item slots; created with the scene, bound to the layout's "itemSlotCon" when the UI is built.
    Inventory* inventory = nullptr;
    // The scene's layout: its root and the "view" node in it (null until the UI is built).
    engine::Node* rootLayout = nullptr;
    engine::Node* view = nullptr;

    struct GameObjectData {
        engine::Vec2 previous;
        bool hasPrevious = false;
        GameObject* object = nullptr;
        engine::DrawNode* drawNode = nullptr;
        int colour = 0xFF0000;
    };
    std::map<std::string, GameObjectData> debugPaths;

protected:
    GameScene() = default;
    ~GameScene() override;

    // Builds the stage run with its two layer sets (map first, air above) and the map manager.
    virtual void createStageRun();
    // Whether the stage run plays the current stage: sets up its UI and script and runs them. Scenes that
    // script their own action (the demos, bare test scenes) say no.
    virtual bool playsStage() const { return true; }
    // Loads "GameScene.csb" into rootLayout and takes its "view"; the head-up display and popups join it
    // when they exist, and the inventory is bound to the view's "itemSlotCon".
    virtual void initUI();
    // What waits for the run to begin: the help offer and a boss replay's score read the saved data a replay
    // sets then, and the warm-up's destroy animations draw the run's random numbers.
    void startStage();
    // Schedules the stage run's update (when it plays the stage), then the scene's own.
    virtual void initialize();

    // The hidden debug panel: pause, path drawing and stage switching.
    void initDebugPanel();
    void reloadStage();
    void addDebugPath(GameObject* obj, engine::Node* parentNode);
    void drawDebugPaths();
    void updateShake(float dt, float timeScale);
    void updateHitFeedback(float realDt);
    void updateEndZoom(float dt);
    GameObject* makeObject(int32_t kind);

    InGame* inGame = nullptr;
    engine::RefPtr<MapManager> mapManager;
    std::unique_ptr<kcom::KTimerManager> timers;
    StageServices* stageServices = nullptr;
    bool prepared_ = false;
    ContactGrid contactGrid_;
    int planeHp_ = -1;
    engine::DrawNode* hitFlash_ = nullptr;
};

}  // namespace kavro
