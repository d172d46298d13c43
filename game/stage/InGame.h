#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Node.h"
#include "game/stage/BaseJsonTaskObject.h"
#include "game/stage/StageScript.h"

namespace kavro {

class GameLayers;
class GameObject;
class GameScene;

// One play of one stage: owns the two layer sets, reads and runs the stage
// script, creates the player's plane, shows the in-game messages and ends the
// stage with the win or lose popup. The in-game scene creates it, keeps it as
// a child and schedules its per-frame step after initView.
//
// Stage-run side (construction, UI, messages, plane, results): InGame.cpp.
// Script runner (per-frame step, tasks, spawning): InGameRunner.cpp.
// Boss fights: InGameBoss.cpp.
class InGame : public engine::Node {
public:
    static InGame* create();
    bool init() override;

    // --- stage run ---
    // Wires the result and pause popups, the messages and the help offer, then reads the stage's task list
    // and warms up. Reads the UI from the running GameScene's view.
    void initView();
    // initView in two halves: what a stage's load can do before the run begins, and what reads the saved data
    // the run starts from (a replay sets it when the run begins) or draws the run's random numbers.
    void prepareView();
    void startView();
    void showInGameMessage(const std::string& key, float duration, bool slowMotion, const std::string& text);
    void createCharacter(int32_t item, float hp);
    void showWinPopup();
    void showLosePopup();
    void showPausePopup();
    void starsExplosion(engine::Node* star);
    void animWinScore();
    // The three-star score of a stage (0..11); 0 outside the table.
    static int threeStarScore(int stageIndex);
    // The warm-up, once per process: every aircraft frame, the stage's tiles, clouds, rotors and common effects
    // drawn once in an invisible holder, and the enemy, bullet and effect pools filled.
    void prerendering();
    // The vertical swing of the in-game scene after a star burst; called by the per-frame step with its dt.
    void updateSceneBounce(float dt);
    // The boss time of a won stage: real seconds on the head-up display's clock, unless hudClock is set (a
    // stand-in clock for tools and tests). 0 without either.
    float bossTime() const;
    std::function<float()> hudClock;

    // --- script runner ---
    // The per-frame step; dt is scaled by the engine's time scale.
    void update(float dt) override;
    void doTaskObj(BaseJsonTaskObject& task);
    static GameObject* createObjSideDown(int32_t objType, const engine::Vec2& p1, const engine::Vec2& p2, float r1,
                                         float moveSpeed, float rotSpeed, bool fixDir, int32_t itemType, bool autoItem,
                                         float scaleDur, float scaleDelay, float startScale, float endScale,
                                         int32_t zOrder, bool useEasing, float easeR0, float easeR1, float easeR2,
                                         float easeDur, int32_t slotIndex);
    static GameObject* createObjSideDown2(int32_t objType, const engine::Vec2& p1, float r0, float d0, float r1,
                                          float moveSpeed, float rotSpeed, bool fixDir, int32_t itemType, bool autoItem,
                                          float scaleDur, float scaleDelay, float startScale, float endScale,
                                          int32_t zOrder, bool useEasing, float easeR0, float easeR1, float easeR2,
                                          float easeDur, int32_t slotIndex);
    static GameObject* createObjStraight(int32_t objType, const engine::Vec2& p1, const engine::Vec2& p2,
                                         float moveSpeed, int32_t itemType, bool autoItem, float scaleDur,
                                         float scaleDelay, float startScale, float endScale, int32_t zOrder,
                                         int32_t slotIndex);
    static GameObject* createObjStraight2(int32_t objType, const engine::Vec2& p1, float r0, float d0, float moveSpeed,
                                          int32_t itemType, bool autoItem, float scaleDur, float scaleDelay,
                                          float startScale, float endScale, int32_t zOrder, int32_t slotIndex);
    static GameObject* createObjTopCurve(int32_t objType, const engine::Vec2& p1, const engine::Vec2& p2, float r1,
                                         float r2, float d1, float moveSpeed, float rotSpeed, int32_t itemType,
                                         bool autoItem, float scaleDur, float scaleDelay, float startScale,
                                         float endScale, int32_t zOrder);
    static GameObject* createObjTopCurve2(int32_t objType, const engine::Vec2& p1, float r0, float d0, float r1,
                                          float r2, float d1, float moveSpeed, float rotSpeed, int32_t itemType,
                                          bool autoItem, float scaleDur, float scaleDelay, float startScale,
                                          float endScale, int32_t zOrder);
    static void createArrowsStraight(bool isRandom, int32_t objType, int32_t row, int32_t col, float hDis, float vDis,
                                     const engine::Vec2& p1, float r1, float r2, float moveSpeed, int32_t itemIndex,
                                     int32_t itemType, bool autoItem, float scaleDur, float scaleDelay,
                                     float startScale, float endScale);
    static void createTeamPathObj(const BaseJsonTaskObject& task, int32_t row, int32_t col, float hDis, float vDis,
                                  const engine::Vec2& p1, float r1, float r2, int32_t itemIndex, bool autoItem);
    // The map of a CREATE_MAP task, handed to the scene's map manager; the next group of clouds.
    void createMap(const std::string& tileName, int32_t tileTotalFrame, float minutes);
    void createClouds();

    // --- boss fights ---
    void createBossStage();
    void _createBossStage();
    static void createBossStage_0();
    static void createBossStage_1();
    static void createBossStage_2();
    static void createBossStage_3();
    static void createBossStage_4();
    static void createBossStage_5();
    static void createBossStage_6();
    static void createBossStage_7();
    static void createBossStage_8();
    void createBossStage_9();
    void createBossStage_10();
    void createBossStage_11();

    // Fields, in the stage run's order.
    int32_t jetsLaunched = 0;
    int32_t jetsToLaunch = 0;
    nlohmann::json taskList = nlohmann::json::array();
    float shakeAmplitude = 0.f;
    std::vector<BaseJsonTaskObject> tasks;
    int32_t tileTotalFrame = 0;
    std::string tileName;
    float minutes = 0.f;
    engine::Node* prerenderNode = nullptr;
    int32_t prerenderFrames = 0;
    engine::Node* resultPopup = nullptr;
    engine::Node* pausePopup = nullptr;
    std::map<std::string, bool> tutorialKeys;
    std::vector<std::string> messageKeys;
    bool isBossFight = false;
    bool isEnemyHit = false;
    float stageTime = 0.f;
    int32_t stageIndex = 0;
    int32_t nextTaskIndex = 0;
    GameLayers* mapLayers = nullptr;
    GameLayers* airLayers = nullptr;
    bool isStageOver = false;
    // The outcome the result popup showed: won, its stars and final score (0 until a win).
    bool stageWon = false;
    int32_t lastStars = 0;
    float lastFinalScore = 0.f;
    float cloudTimer = 0.f;
    float cloudInterval = 0.f;
    // The reading of the task list (its state and message, for a stage that cannot be read).
    StageScript script;

protected:
    InGame() = default;
    ~InGame() override;

    // The in-game scene this stage run belongs to (its parent, else the running one); null outside a stage.
    GameScene* stageScene() const;
    // The named node of the scene's UI, or null.
    engine::Node* uiNode(const std::string& name) const;
    void wireResultPopup();
    void wirePausePopup();
    void refreshSoundToggles();
    void startHelpOffer();
    void loadTaskList();
    // A new play of this stage, whole or only its boss fight, through a loading scene.
    void restartStage(bool bossReplay);
    // Leaves to the stage list, with the interstitial advert from stage 3 on.
    void leaveToStageList();

    // The win popup has dropped in: the earned stars land one by one, then the score counts up.
    void winPopupArrived(const std::vector<engine::Node*>& places, int stars);
    // A landed star bursts into sparks and sets the screen swinging.
    void burstStar(engine::Node* parent, const engine::Vec2& at);
    // A callback that uses this stage run and may outlive it (buttons, tweens, shared timeouts): once the stage
    // run is gone it does nothing.
    std::function<void()> guarded(std::function<void()> f) const;

    // Lays the result popup out once and gives its texts the glyphs they will show, so the frame that
    // shows it has nothing to build.
    void warmResultPopup();

    // The count-up of animWinScore while it runs (a child of this node).
    engine::Node* scoreCounter = nullptr;
    // Random numbers the warm-up's parked enemies drew in prepareView, drawn again by startView.
    int warmDraws_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace kavro
