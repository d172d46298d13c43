/*
 * Plays the stage script against stageTime. update advances the stage and cloud clocks, launches
 * queued boss jets and passes due records to doTaskObj, which picks the handler by type. The
 * spawning handlers take an object from the catalogue through spawn and then give it a path
 * through PathUtils; the block formations first work out where each member stands. MULTI_TASK and
 * CREATE_TEAM_PATH lead back into doTaskObj with a child record, after a delay or at once. Objects
 * are made for whichever GameScene is running, which is why most spawning methods can be static.
 */
#include <memory>
#include <string>

#include "engine/core/Math.h"
#include "game/app/GameUtils.h"
#include "game/app/KTimerManager.h"
#include "game/combat/JetPlane.h"
#include "game/map/CloudSpawner.h"
#include "game/map/MapManager.h"
#include "game/model/GameModel.h"
#include "game/services/SoundManager.h"
#include "game/stage/InGame.h"
#include "game/stage/InGameObjectType.h"
#include "game/stage/InGameTask.h"
#include "game/stage/KGameItemType.h"
#include "game/stage/ObjectCatalogue.h"
#include "game/world/GameObject.h"
#include "game/world/GameScene.h"
#include "game/world/PathUtils.h"

namespace kavro {

namespace {

using engine::Vec2;
namespace T = InGameObjectTypes;

GameScene* runningScene() {
    return GameScene::running();
}

// Script speeds up to 1 scale the object's own speed; anything above is pixels per second.
float scriptSpeed(const GameObject* obj, float moveSpeed) {
    // With an own speed of 300, a script value of 0.5 gives 150 and 1 gives 300, while 250 is
    // taken as it stands. The object must exist already, so callers check for null first.
    return moveSpeed <= 1.f ? moveSpeed * obj->moveSpeed : moveSpeed;
}

// Jets and bombers fly their own attack runs; some paths are not theirs to follow.
bool fliesOwnRuns(int32_t objType) {
    return objType == T::JET || objType == T::BOOMER;
}

GameObject* spawn(int32_t objType, int32_t itemType, bool autoItem, float scaleDur, float scaleDelay, float startScale,
                  float endScale, int32_t zOrder, int32_t slotIndex) {
    // A null result is handed on, and callers must test it before they set a path or read a speed.
    return ObjectCatalogue::createInGameObject(runningScene(), objType, itemType, autoItem, scaleDur, scaleDelay,
                                               startScale, endScale, zOrder, slotIndex);
}

Vec2 normalOf(float rot) {
    Vec2 n;
    GameUtils::rotToNormal(rot, n);
    return n;
}

// The first member of each row of a block: the row is centred on p1 along the row direction.
Vec2 blockStart(const Vec2& p1, const Vec2& rowDir, float hDis, int32_t col) {
    // Members then step back along rowDir by hDis. With hDis 100 and col 4 they stand at +150,
    // +50, -50 and -150 from p1; with col 1 the single member stands on p1 itself.
    return p1 + rowDir * (hDis * static_cast<float>(col - 1) * 0.5f);
}

}  // namespace

// --- the per-frame step ------------------------------------------------------------------

void InGame::update(float dt) {
    // The warm-up sprites must be drawn once; the holder goes in the frame after.
    if (prerenderNode && prerenderFrames < 2) {
        // The first update that sees the holder leaves it in place for a draw, and the second
        // removes it. Clearing the pointer keeps this block from touching the node again.
        ++prerenderFrames;
        if (prerenderFrames == 2) {
            prerenderNode->removeFromParent();
            prerenderNode = nullptr;
        }
    }

    // This is scaled time, so slow motion also holds back the script: at half speed a task one
    // second ahead takes two real seconds. The clock goes on after the stage is over, but no tasks
    // are read then.
    stageTime += dt;
    cloudTimer += dt;
    if (cloudTimer > cloudInterval) {
        // Subtracting the interval instead of setting zero keeps the overshoot, so late frames do
        // not add up to a drift. At most one group is made per frame. The subtraction must come
        // before createClouds, which replaces cloudInterval.
        cloudTimer -= cloudInterval;
        createClouds();
    }

    if (shakeAmplitude != 0.f) updateSceneBounce(dt);

    // The warm-up, the clouds and the screen swing above still run behind the result popup;
    // launches, the hit sound and script tasks below stop.
    if (isStageOver) return;

    // Sits above the isBossFight return because the boss formations of stages 9 to 11 use it
    // during the fight. Launching one jet per frame spreads the cost of a large formation over
    // many frames.
    if (jetsLaunched < jetsToLaunch) {
        if (GameObject* jet = spawn(T::JET, KGameItemTypes::NONE, false, 0.f, 0.f, 0.f, 0.f, 0, 0)) {
            const float n = static_cast<float>(jetsLaunched);
            const float column = static_cast<float>(jetsLaunched % 4);
            // Four columns at 0.2 to 0.8 of the width, each jet 200 higher than the one before.
            // Jet 5 has column 1, so it starts at 0.4 of the width and 1000 above the base height
            // of 1.1 screens.
            const Vec2 from(0.2f * GameUtils::SCREEN_W * column + 0.2f * GameUtils::SCREEN_W,
                            1.1f * GameUtils::SCREEN_H + 200.f * n);
            if (auto* plane = dynamic_cast<JetPlane*>(jet)) plane->startFight(from);
            jet->autoRemove = 0.f;
        }
        // Counted even when no object came back, so a failed spawn is skipped rather than tried
        // again and the launch still comes to an end.
        ++jetsLaunched;
    }

    // Any number of hits in one frame make one sound.
    if (isEnemyHit) {
        // The flag is cleared here, ahead of the boss return, so hits are heard in boss fights
        // too.
        SoundManager::getInstance()->playSound(HIT, false);
        isEnemyHit = false;
    }

    // From here on only the script is left, and it pauses while the boss fight runs.
    if (isBossFight) return;

    // Strictly after a task's time, so a task at t waits for the first frame past t.
    for (size_t i = static_cast<size_t>(nextTaskIndex); i < tasks.size(); ++i) {
        // nextTaskIndex counts the tasks carried out, so it points at the next one only as long as
        // tasks is sorted by ascending time. Several can fire in one frame: with times 1, 1 and 3
        // and stageTime at 1.02, the first two run and the index becomes 2.
        if (tasks[i].time < stageTime) {
            doTaskObj(tasks[i]);
            ++nextTaskIndex;
        }
    }
}

// --- one task ----------------------------------------------------------------------------

void InGame::doTaskObj(BaseJsonTaskObject& task) {
    // Reached from update, from MULTI_TASK timers and from createTeamPathObj, so a case must not
    // assume that the record is an entry of tasks or that its time has just passed. Types without
    // a case are ignored.
    switch (task.type) {
        case InGameTasks::CREATE_OBJ_SIDE_DOWN:
            createObjSideDown(task.objType, task.p1, task.p2, task.r1, task.moveSpeed, task.rotSpeed, task.fixDir,
                              task.itemType, task.autoItem, task.scaleDur, task.scaleDelay, task.startScale,
                              task.endScale, task.zOrder, task.useEasing, task.easeR0, task.easeR1, task.easeR2,
                              task.easeDur, task.slotIndex);
            break;
        case InGameTasks::CREATE_OBJ_SIDE_DOWN_2:
            createObjSideDown2(task.objType, task.p1, task.r0, task.d0, task.r1, task.moveSpeed, task.rotSpeed,
                               task.fixDir, task.itemType, task.autoItem, task.scaleDur, task.scaleDelay,
                               task.startScale, task.endScale, task.zOrder, task.useEasing, task.easeR0, task.easeR1,
                               task.easeR2, task.easeDur, task.slotIndex);
            break;
        case InGameTasks::CREATE_OBJ_STRAIGHT:
            createObjStraight(task.objType, task.p1, task.p2, task.moveSpeed, task.itemType, task.autoItem,
                              task.scaleDur, task.scaleDelay, task.startScale, task.endScale, task.zOrder,
                              task.slotIndex);
            break;
        case InGameTasks::CREATE_OBJ_STRAIGHT_2:
            createObjStraight2(task.objType, task.p1, task.r0, task.d0, task.moveSpeed, task.itemType, task.autoItem,
                               task.scaleDur, task.scaleDelay, task.startScale, task.endScale, task.zOrder,
                               task.slotIndex);
            break;
        case InGameTasks::CREATE_OBJ_TOP_CURVE:
            createObjTopCurve(task.objType, task.p1, task.p2, task.r1, task.r2, task.d1, task.moveSpeed, task.rotSpeed,
                              task.itemType, task.autoItem, task.scaleDur, task.scaleDelay, task.startScale,
                              task.endScale, task.zOrder);
            break;
        case InGameTasks::CREATE_OBJ_TOP_CURVE_2:
            createObjTopCurve2(task.objType, task.p1, task.r0, task.d0, task.r1, task.r2, task.d1, task.moveSpeed,
                               task.rotSpeed, task.itemType, task.autoItem, task.scaleDur, task.scaleDelay,
                               task.startScale, task.endScale, task.zOrder);
            break;
        case InGameTasks::CREATE_BOSS_STAGE:
            createBossStage();
            break;
        case InGameTasks::CREATE_CHARACTER:
            createCharacter(task.itemType, task.hp);
            break;
        case InGameTasks::CREATE_MAP:
            // The stage's map fields, not the record: the last CREATE_MAP read wins.
            createMap(tileName, tileTotalFrame, minutes);
            break;
        case InGameTasks::CREATE_ARROWS_STRAIGHT:
            createArrowsStraight(task.isRandom, task.objType, task.row, task.col, task.hDis, task.vDis, task.p1,
                                 task.r1, task.r2, task.moveSpeed, task.itemIndex, task.itemType, task.autoItem,
                                 task.scaleDur, task.scaleDelay, task.startScale, task.endScale);
            break;
        case InGameTasks::CREATE_TEAM_PATH:
            // The record goes along whole because its childTask is the template for the members
            // and its itemType is the item to hand out.
            createTeamPathObj(task, task.row, task.col, task.hDis, task.vDis, task.p1, task.r1, task.r2, task.itemIndex,
                              task.autoItem);
            break;
        case InGameTasks::MULTI_TASK: {
            GameScene* scene = runningScene();
            if (!scene || !scene->getTimers() || !task.childTask) break;
            // Not owned: the record outlives the scene's timers, which end with the scene.
            BaseJsonTaskObject* child = task.childTask.get();
            InGame* run = this;
            // The child may itself be a MULTI_TASK, and delays then add up: with single runs, a
            // delay of 2 around a child with a delay of 3 carries out the inner task after 5.
            // Since the callback reads the child when it fires, later changes to that record show
            // in the result.
            scene->getTimers()->setTimeout(
                task.delay, [run, child] { run->doTaskObj(*child); }, nullptr, task.loopCount, false);
            break;
        }
        case InGameTasks::MESSAGE:
            // Messages from the script ask for slow motion in every case; the record has no say in
            // it.
            showInGameMessage(task.msgId, task.duration, true, std::string());
            break;
        case InGameTasks::CLEAR_STAGE:
            if (GameScene* scene = runningScene()) scene->playEndingStageAnim(false);
            break;
        default:
            break;
    }
}

// --- spawning ----------------------------------------------------------------------------

GameObject* InGame::createObjSideDown(int32_t objType, const Vec2& p1, const Vec2& p2, float r1, float moveSpeed,
                                      float rotSpeed, bool fixDir, int32_t itemType, bool autoItem, float scaleDur,
                                      float scaleDelay, float startScale, float endScale, int32_t zOrder,
                                      bool useEasing, float easeR0, float easeR1, float easeR2, float easeDur,
                                      int32_t slotIndex) {
    // Unlike sideDown2 and the straight paths, this one is also given to jets and bombers. The
    // speed can be worked out only now, since a script value up to 1 needs the object's own speed.
    GameObject* obj = spawn(objType, itemType, autoItem, scaleDur, scaleDelay, startScale, endScale, zOrder, slotIndex);
    if (!obj) return nullptr;
    PathUtils::sideDown(obj, p1, p2, r1, scriptSpeed(obj, moveSpeed), rotSpeed, fixDir, useEasing, easeR0, easeR1,
                        easeR2, easeDur);
    return obj;
}

GameObject* InGame::createObjSideDown2(int32_t objType, const Vec2& p1, float r0, float d0, float r1, float moveSpeed,
                                       float rotSpeed, bool fixDir, int32_t itemType, bool autoItem, float scaleDur,
                                       float scaleDelay, float startScale, float endScale, int32_t zOrder,
                                       bool useEasing, float easeR0, float easeR1, float easeR2, float easeDur,
                                       int32_t slotIndex) {
    GameObject* obj = spawn(objType, itemType, autoItem, scaleDur, scaleDelay, startScale, endScale, zOrder, slotIndex);
    // Jets and bombers are returned as created, without a path; their position and speed arguments
    // are not used. The caller still gets the object, so a non-null result does not mean that a
    // path was set.
    if (!obj || fliesOwnRuns(objType)) return obj;
    PathUtils::sideDown2(obj, p1, r0, d0, r1, scriptSpeed(obj, moveSpeed), rotSpeed, fixDir, useEasing, easeR0, easeR1,
                         easeR2, easeDur);
    return obj;
}

GameObject* InGame::createObjStraight(int32_t objType, const Vec2& p1, const Vec2& p2, float moveSpeed,
                                      int32_t itemType, bool autoItem, float scaleDur, float scaleDelay,
                                      float startScale, float endScale, int32_t zOrder, int32_t slotIndex) {
    GameObject* obj = spawn(objType, itemType, autoItem, scaleDur, scaleDelay, startScale, endScale, zOrder, slotIndex);
    // The same exception as in createObjSideDown2: a jet or bomber is created but not sent from p1
    // to p2.
    if (!obj || fliesOwnRuns(objType)) return obj;
    PathUtils::straight(obj, p1, p2, scriptSpeed(obj, moveSpeed));
    return obj;
}

GameObject* InGame::createObjStraight2(int32_t objType, const Vec2& p1, float r0, float d0, float moveSpeed,
                                       int32_t itemType, bool autoItem, float scaleDur, float scaleDelay,
                                       float startScale, float endScale, int32_t zOrder, int32_t slotIndex) {
    GameObject* obj = spawn(objType, itemType, autoItem, scaleDur, scaleDelay, startScale, endScale, zOrder, slotIndex);
    if (!obj || fliesOwnRuns(objType)) return obj;
    PathUtils::straight2(obj, p1, r0, d0, scriptSpeed(obj, moveSpeed));
    return obj;
}

GameObject* InGame::createObjTopCurve(int32_t objType, const Vec2& p1, const Vec2& p2, float r1, float r2, float d1,
                                      float moveSpeed, float rotSpeed, int32_t itemType, bool autoItem, float scaleDur,
                                      float scaleDelay, float startScale, float endScale, int32_t zOrder) {
    // The curve tasks pass no slot, so slot 0 is used. Jets and bombers do follow these curves.
    GameObject* obj = spawn(objType, itemType, autoItem, scaleDur, scaleDelay, startScale, endScale, zOrder, 0);
    if (!obj) return nullptr;
    PathUtils::topCurve(obj, p1, p2, r1, r2, d1, scriptSpeed(obj, moveSpeed), rotSpeed);
    return obj;
}

GameObject* InGame::createObjTopCurve2(int32_t objType, const Vec2& p1, float r0, float d0, float r1, float r2,
                                       float d1, float moveSpeed, float rotSpeed, int32_t itemType, bool autoItem,
                                       float scaleDur, float scaleDelay, float startScale, float endScale,
                                       int32_t zOrder) {
    GameObject* obj = spawn(objType, itemType, autoItem, scaleDur, scaleDelay, startScale, endScale, zOrder, 0);
    if (!obj) return nullptr;
    PathUtils::topCurve2(obj, p1, r0, d0, r1, r2, d1, scriptSpeed(obj, moveSpeed), rotSpeed);
    return obj;
}

void InGame::createArrowsStraight(bool isRandom, int32_t objType, int32_t row, int32_t col, float hDis, float vDis,
                                  const Vec2& p1, float r1, float r2, float moveSpeed, int32_t itemIndex,
                                  int32_t itemType, bool autoItem, float scaleDur, float scaleDelay, float startScale,
                                  float endScale) {
    // The two angles span the block: a runs along a row and b from one row to the next. They need
    // not be at right angles, so slanted blocks are possible.
    const Vec2 a = normalOf(r1);
    const Vec2 b = normalOf(r2);
    const Vec2 start = blockStart(p1, a, hDis, col);
    // Far enough along the stacking direction to leave any screen.
    const Vec2 travel = b * (10.f * GameUtils::SCREEN_H);
    // The column that carries the item in the current row; it is lowered after each row and may go
    // negative, which matches no column.
    int32_t k = itemIndex;
    for (int32_t i = 0; i < row; ++i) {
        for (int32_t j = 0; j < col; ++j) {
            // Rows are stacked along b, while the flight goes against b, from p to p - travel. Row
            // 0 therefore leads and row i follows i * vDis behind it.
            Vec2 p = start - a * (static_cast<float>(j) * hDis) + b * (static_cast<float>(i) * vDis);
            if (isRandom) {
                // Drawn in separate statements so the order of the two draws is fixed; within one
                // expression C++ would leave it open, and a seeded run could place members
                // differently.
                const float u = GameUtils::random();
                const float v = GameUtils::random();
                // For draws between 0 and 1 a member shifts by up to 0.3 * hDis along the row and
                // 0.5 * vDis across it, so neighbours in a row keep at least 0.4 * hDis between
                // them along a.
                p = p + a * ((u - 0.5f) * 0.6f * hDis) + b * ((v - 0.5f) * vDis);
            }
            GameObject* obj = nullptr;
            if (itemType != KGameItemTypes::NONE && j == k) {
                // The carrier takes the member's place in the block instead of joining it, so the
                // number of objects stays row * col. Only MOB_2 formations use the plane carrier.
                const int32_t carrier = objType == T::MOB_2 ? T::ITEM_PLANE : T::ITEM_OBJECT;
                obj = spawn(carrier, itemType, autoItem, scaleDur, scaleDelay, startScale, endScale, 0, 0);
            } else {
                // The item type is held back here, otherwise every member would be created with
                // the item.
                obj = spawn(objType, KGameItemTypes::NONE, autoItem, scaleDur, scaleDelay, startScale, endScale, 0, 0);
            }
            // A member that could not be made leaves a gap; the positions of the others do not
            // depend on it.
            if (!obj) continue;
            // Always a factor here, whatever its size.
            PathUtils::straight(obj, p, p - travel, obj->moveSpeed * moveSpeed);
        }
        // The row count, not the row length: a deliberate quirk of the formation's item placement.
        k -= row;
    }
}

void InGame::createTeamPathObj(const BaseJsonTaskObject& task, int32_t row, int32_t col, float hDis, float vDis,
                               const Vec2& p1, float r1, float r2, int32_t itemIndex, bool autoItem) {
    // Without a child there is nothing to repeat, and the task ends quietly.
    if (!task.childTask) return;
    GameScene* scene = runningScene();
    // This method is static but doTaskObj is not, so the stage run is fetched from the scene.
    InGame* run = scene ? scene->getStageRun() : nullptr;
    if (!run) return;
    // A reference, not a copy: the one child record is rewritten for each member and then carried
    // out. Its p1 and time keep the last member's values afterwards, which is harmless to the next
    // play of the formation because both are set again first.
    BaseJsonTaskObject& child = *task.childTask;
    const Vec2 a = normalOf(r1);
    const Vec2 b = normalOf(r2);
    const Vec2 start = blockStart(p1, a, hDis, col);
    const bool carriesItem = task.itemType != KGameItemTypes::NONE;
    int32_t k = itemIndex;
    for (int32_t i = 0; i < row; ++i) {
        for (int32_t j = 0; j < col; ++j) {
            // The same block layout as in createArrowsStraight, but only the start point moves.
            // The child's other path values stay shared, so a child with an absolute end point p2
            // makes the members converge on it.
            child.p1 = start - a * (static_cast<float>(j) * hDis) + b * (static_cast<float>(i) * vDis);
            child.time = task.time;
            if (carriesItem && j == k) {
                // The child's own item settings are saved because the record is shared: without
                // putting them back, the members after the carrier would be created with the item
                // too.
                const KGameItemType ownItem = child.itemType;
                const bool ownAuto = child.autoItem;
                child.itemType = task.itemType;
                child.autoItem = autoItem;
                run->doTaskObj(child);
                child.itemType = ownItem;
                child.autoItem = ownAuto;
            } else {
                run->doTaskObj(child);
            }
        }
        // Lowered by the row count, as in createArrowsStraight. With row 3, col 4 and itemIndex 3,
        // the item sits in column 3 of the first row and column 0 of the second; the third row has
        // k = -3 and carries none.
        k -= row;
    }
}

// --- map and clouds ----------------------------------------------------------------------

void InGame::createMap(const std::string& name, int32_t frameCount, float mapMinutes) {
    // Stage runs alternate the two background tracks.
    GameModel* model = GameModel::getInstance();
    // The old value picks the track and the next one is stored: 0 plays BG_0 and stores 1, 1 plays
    // BG_1 and stores 0. The toggle lives in the shared GameModel, so the alternation carries on
    // from one stage run to the next.
    const int toggle = model->musicToggle;
    model->musicToggle = toggle + 1 >= 2 ? 0 : toggle + 1;
    const SoundManagerType track = toggle == 1 ? BG_1 : BG_0;
    GameScene* scene = runningScene();
    if (scene)
        scene->playBackgroundMusic(track);
    else
        SoundManager::getInstance()->playBackgroundMusic(track);

    // The music has already been started by now, so it plays even when there is no map manager or
    // layer set to receive the map.
    MapManager* map = scene ? scene->getMapManager() : nullptr;
    if (!map || !mapLayers) return;
    map->initMapInfo(MapManager::stageMapInfo(name, frameCount, mapMinutes), mapLayers);
}

void InGame::createClouds() {
    GameScene* scene = runningScene();
    // Without a scene cloudInterval keeps its old value, and update simply tries again after that
    // time.
    if (!scene) return;
    CloudSpawner spawner;
    spawner.createClouds(scene);
    // Read after the call, so the wait that update uses belongs to the group just made and can
    // differ from group to group.
    cloudInterval = spawner.cloudInterval;
}

}  // namespace kavro
