/*
 * Brings in the boss formation of a stage. createBossStage stores the score reached so far, starts
 * the boss clock and sets a real-time delay; _createBossStage then raises isBossFight and picks
 * the formation by stageIndex. Stages 0 to 8 place their planes at once through the helpers here,
 * which create an object, place it above the screen and start its fight or its entry glide. Stages
 * 9 to 11 only set jetsToLaunch, and the per-frame step launches those jets one by one.
 */
#include <memory>
#include <vector>

#include "engine/core/Math.h"
#include "game/app/GameUtils.h"
#include "game/app/GlobalVals.h"
#include "game/app/KTimerManager.h"
#include "game/combat/Boomer.h"
#include "game/combat/JetPlane.h"
#include "game/model/GameModel.h"
#include "game/stage/InGame.h"
#include "game/stage/InGameObjectType.h"
#include "game/stage/KGameItemType.h"
#include "game/stage/ObjectCatalogue.h"
#include "game/ui/GameInfoCon.h"
#include "game/world/GameObject.h"
#include "game/world/GameScene.h"
#include "game/world/KRect.h"
#include "game/world/MoveData.h"

namespace kavro {

namespace {

using engine::Vec2;
namespace T = InGameObjectTypes;

// The script goes on for these real seconds before the formation comes in.
constexpr float BOSS_DELAY = 2.f;
constexpr float ENTRY_DURATION = 2.f;

GameScene* runningScene() {
    return GameScene::running();
}

float W() {
    return GameUtils::SCREEN_W;
}
float H() {
    return GameUtils::SCREEN_H;
}

GameObject* bossObject(int32_t kind, int32_t slotIndex = 0) {
    // Boss objects carry no item and pass zeros for the scale animation. The result can be null,
    // so callers test it before use.
    return ObjectCatalogue::createInGameObject(runningScene(), kind, KGameItemTypes::NONE, false, 0.f, 0.f, 0.f, 0.f, 0,
                                               slotIndex);
}

// A boss jet is hit on its fuselage and its wings only, not on the whole picture.
void setBossJetShapes(GameObject* jet) {
    jet->setHitShapes({std::make_shared<kcom::KRect>(-28.f, -81.f, 56.f, 136.f),
                       std::make_shared<kcom::KRect>(-63.f, -58.f, 129.f, 44.f)});
}

void bossJet(const Vec2& from) {
    GameObject* obj = bossObject(T::JET);
    if (!obj) return;
    setBossJetShapes(obj);
    obj->autoRemove = 0.f;
    // The catalogue returns the base type, so the cast finds the jet's own fight entry; an object
    // of another type would keep its shapes but start no fight.
    if (auto* jet = dynamic_cast<JetPlane*>(obj)) jet->startFight(from);
}

void bossBomber(const Vec2& from) {
    GameObject* obj = bossObject(T::BOOMER);
    if (!obj) return;
    if (auto* bomber = dynamic_cast<Boomer*>(obj)) bomber->startFight(from);
    obj->autoRemove = 0.f;
}

// Glides down from above the screen to 82 % of its height; the helicopter's own fight follows.
void heliEntry(int32_t kind, float x, int32_t slotIndex) {
    GameObject* heli = bossObject(kind, slotIndex);
    if (!heli) return;
    LinearMoveData* step = LinearMoveData::create();
    step->hasStartPos = true;
    step->startPos = Vec2(x, 1.2f * H());
    // The same x at both ends makes the entry a vertical drop. With H() at 1000 it runs from 1200
    // to 820 in ENTRY_DURATION, quick at first and slowing towards the end.
    step->endPos = Vec2(x, 0.82f * H());
    step->speed = 0.f;  // timed, not speed-driven
    step->duration = ENTRY_DURATION;
    step->easing = MoveData::EASE_OUT_CUBIC;
    heli->setMoveDatas(std::vector<MoveData*>{step});
    heli->startMoving();
}

// Four columns at 20 % to 80 % of the width; each next plane starts `rise` higher.
Vec2 columnStart(int i, float baseY, float rise) {
    // The column repeats after four planes while the height keeps growing: i = 5 gives column 1,
    // so x is 0.4 of the width and y is baseY + 5 * rise. Planes sharing a column therefore start
    // 4 * rise apart.
    return Vec2(0.2f * W() * static_cast<float>(i % 4) + 0.2f * W(), baseY + rise * static_cast<float>(i));
}

void bomberColumns(int count) {
    for (int i = 0; i < count; ++i) bossBomber(columnStart(i, 1.2f * H(), 500.f * GlobalVals::sr));
}

}  // namespace

void InGame::createBossStage() {
    GameModel* model = GameModel::getInstance();
    // Taken before the boss appears, so the normal score holds what the player had when the boss
    // task ran.
    model->setNormalScore(static_cast<float>(model->score.getVal()));
    // The boss time runs on the head-up display's clock.
    GameScene* scene = runningScene();
    // The clock starts before the delay below, so those two seconds count towards the boss time.
    if (scene && scene->infoCon) scene->infoCon->startTimeCount();
    // Real time: slow motion does not hold the boss back.
    InGame* run = this;
    // isBossFight stays false until the callback runs, so script tasks that fall due during the
    // delay are still carried out.
    kcom::KTimerManager::getInstance()->setTimeout(BOSS_DELAY, nullptr, [run](int) { run->_createBossStage(); });
}

void InGame::_createBossStage() {
    // Once this is set, update returns before its task loop, so the remaining script tasks wait.
    // It is set before the formation is chosen, and an index outside 0 to 11 sets it without
    // creating a plane.
    isBossFight = true;  // the scene's end check reads this flag
    switch (stageIndex) {
        case 0:
            createBossStage_0();
            break;
        case 1:
            createBossStage_1();
            break;
        case 2:
            createBossStage_2();
            break;
        case 3:
            createBossStage_3();
            break;
        case 4:
            createBossStage_4();
            break;
        case 5:
            createBossStage_5();
            break;
        case 6:
            createBossStage_6();
            break;
        case 7:
            createBossStage_7();
            break;
        case 8:
            createBossStage_8();
            break;
        case 9:
            createBossStage_9();
            break;
        case 10:
            createBossStage_10();
            break;
        case 11:
            createBossStage_11();
            break;
        default:
            break;
    }
}

void InGame::createBossStage_0() {
    bossJet(Vec2(0.5f * W(), 1.1f * H()));
}

void InGame::createBossStage_1() {
    heliEntry(T::HELI_1, 0.5f * W(), 0);
}

void InGame::createBossStage_2() {
    heliEntry(T::HELI_2, 0.5f * W(), 0);
}

void InGame::createBossStage_3() {
    // The pair differs in slotIndex as well as in x: the left helicopter takes slot 2 and the
    // right one slot 0.
    heliEntry(T::HELI_1, 0.3f * W(), 2);
    heliEntry(T::HELI_1, 0.7f * W(), 0);
}

void InGame::createBossStage_4() {
    heliEntry(T::HELI_2, 0.3f * W(), 2);
    heliEntry(T::HELI_2, 0.7f * W(), 0);
}

void InGame::createBossStage_5() {
    bossJet(Vec2(0.2f * W(), 1.2f * H()));
    bossJet(Vec2(0.8f * W(), 1.2f * H()));
    // The bomber starts 0.2 of the screen height above the two jets.
    bossBomber(Vec2(0.5f * W(), 1.4f * H()));
}

void InGame::createBossStage_6() {
    // One jet per column, from 1.1 * H() up to 600 * sr above that, since the fourth has i = 3.
    for (int i = 0; i < 4; ++i) bossJet(columnStart(i, 1.1f * H(), 200.f * GlobalVals::sr));
    bossBomber(Vec2(0.2f * W(), 1.6f * H()));
    bossBomber(Vec2(0.8f * W(), 1.6f * H() + 500.f * GlobalVals::sr));
}

void InGame::createBossStage_7() {
    bomberColumns(4);
}

void InGame::createBossStage_8() {
    // Planes 4 and 5 go back to the two left columns, 2000 * sr above planes 0 and 1.
    bomberColumns(6);
}

void InGame::createBossStage_9() {
    // A total, not an addition: update launches while jetsLaunched is below it, one jet a frame,
    // so this formation takes 16 frames. Writing this member is why stages 9 to 11 are not static.
    jetsToLaunch = 16;
}

void InGame::createBossStage_10() {
    jetsToLaunch = 32;
}

void InGame::createBossStage_11() {
    jetsToLaunch = 64;
}

}  // namespace kavro
