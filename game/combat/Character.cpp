/*
 * Turns touches into a clamped target point and carries the player's plane toward it frame by
 * frame, banking as it travels sideways. The touch handlers set targetPos and the time scale;
 * update then runs the base movement and, while controlEnabled holds, steer. playEndingStageAnim
 * takes control away and queues the first step of the fly-out, and stopMoving queues the next one
 * when a step ends, with endingPhase as the state. setHp and destroy report to the running scene,
 * and destroy decides whether the end counts as a loss. Steering depends on initTexture, which
 * sets the bounds and the touch listener.
 */
#include "game/combat/Character.h"

#include <cmath>
#include <string>

#include "engine/core/Director.h"
#include "engine/input/EventDispatcher.h"
#include "engine/input/EventListenerTouch.h"
#include "engine/ui/Helper.h"
#include "game/app/GameUtils.h"
#include "game/app/GlobalVals.h"
#include "game/app/KTween.h"
#include "game/combat/GameComponent.h"
#include "game/items/Inventory.h"
#include "game/services/SoundManager.h"
#include "game/world/GameScene.h"
#include "game/world/JetEngine.h"
#include "game/world/MoveData.h"

namespace kavro {

namespace {

constexpr float FIXED_HEIGHT = 0.23f;      // of the screen height
constexpr float SIDE_MARGIN = 0.07f;       // of the screen width, either side
constexpr float SCREENS_PER_SECOND = 2.f;  // steering speed, in screen heights
constexpr float ROLL_STEP = 5.f;           // degrees of target roll per frame of sideways travel
constexpr float ROLL_DEAD_BAND = 2.f;      // a heading closer than this to the nose gives no bank
constexpr float FINGER_ABOVE = 1.2f;       // the plane sits this many of its heights above the finger
constexpr float BUBBLE_REACH = 100.f;      // touch distance that uses the chosen item
constexpr float SLOW_MOTION = 0.2f;
constexpr float MESSAGE_TIME = 1.5f;
constexpr float FLAME_GROW_TIME = 0.1f;

// Into [0, 360).
float wrap360(float a) {
    float r = std::fmod(a, 360.f);
    return r < 0.f ? r + 360.f : r;
}

GameScene* inGameScene() {
    return GameScene::running();
}

// The frame time before the time scale: steering and its bank run at full speed in slow motion.
float realTime(float dt) {
    // At a time scale of 0.2, a dt of 0.004 becomes 0.02 again. A scale of zero cannot be divided
    // by, so dt is then returned as it came.
    float scale = engine::Director::getInstance()->getTimeScale();
    return scale > 0.f ? dt / scale : dt;
}

}  // namespace

Character* Character::create() {
    return engine::initAndAutorelease(new Character());
}

bool Character::init() {
    if (!FixRotObject::init()) return false;
    team = TEAM_PLAYER;
    maxRoll = 29.f;
    rollRate = 60.f;
    barBelow = true;
    if (hpBar) hpBar->setVisible(false);
    faceDirection = false;
    return true;
}

// The listener's callbacks hold a bare this pointer, so the listener must be unregistered before
// the plane's memory goes.
Character::~Character() {
    removeTouchListener();
}

// Gives back the reference initTexture retained and clears the pointer, so the several places that
// call this may do so in any order and more than once.
void Character::removeTouchListener() {
    if (!touchListener) return;
    engine::EventDispatcher::getInstance().removeEventListener(touchListener);
    touchListener->release();
    touchListener = nullptr;
}

// --- texture and touches -------------------------------------------------------------

void Character::initTexture(const std::string& prefix, char type, float height, kcom::KRect& hitFraction,
                            const std::string& suffix) {
    FixRotObject::initTexture(prefix, type, height, hitFraction, suffix);
    const float w = GameUtils::SCREEN_W, h = GameUtils::SCREEN_H;
    // Equal limits pin the plane to one height: on a screen 1000 high both are 230.
    minY = maxY = FIXED_HEIGHT * h;
    minX = SIDE_MARGIN * w;
    maxX = w - SIDE_MARGIN * w;
    targetPos = engine::Vec2(0.5f * w, FIXED_HEIGHT * h);

    removeTouchListener();
    touchListener = engine::EventListenerTouchOneByOne::create();
    touchListener->retain();  // kept past its removal so a dispatch in flight never sees it freed
    touchListener->onTouchBegan = [this](engine::Touch* t, engine::Event* e) { return onTouchBegan(t, e); };
    touchListener->onTouchMoved = [this](engine::Touch* t, engine::Event* e) { onTouchMoved(t, e); };
    touchListener->onTouchEnded = [this](engine::Touch* t, engine::Event* e) { onTouchEnded(t, e); };
    touchListener->onTouchCancelled = [this](engine::Touch* t, engine::Event* e) { onTouchCancelled(t, e); };
    if (GameUtils::gameScene)
        engine::EventDispatcher::getInstance().addEventListenerWithSceneGraphPriority(touchListener,
                                                                                      GameUtils::gameScene);
}

engine::Vec2 Character::touchToScene(const engine::Touch* touch) const {
    engine::Node* target = touchListener ? touchListener->getTarget() : nullptr;
    return target ? target->convertToNodeSpace(touch->getLocation()) : touch->getLocation();
}

engine::Node* Character::findPauseButton() const {
    GameScene* scene = inGameScene();
    if (!scene) return nullptr;
    engine::Node* ui = scene->view ? scene->view : scene->rootLayout;
    if (!ui) return nullptr;
    engine::Node* buttons = engine::ui::Helper::seekWidgetByName(ui, "contextBtns");
    return buttons ? engine::ui::Helper::seekWidgetByName(buttons, "pauseBtn") : nullptr;
}

void Character::setTargetFromTouch(const engine::Vec2& p) {
    // With a plane 100 high on a screen 1000 high, a touch at y 50 asks for 170, and the limits
    // from initTexture lift that to 230.
    targetPos = engine::Vec2(p.x, p.y + FINGER_ABOVE * getContentSize().height);
    if (targetPos.x < minX) targetPos.x = minX;
    if (targetPos.x > maxX) targetPos.x = maxX;
    if (targetPos.y < minY) targetPos.y = minY;
    if (targetPos.y > maxY) targetPos.y = maxY;
}

bool Character::onTouchBegan(engine::Touch* touch, engine::Event* event) {
    (void)event;
    if (engine::Node* pause = findPauseButton()) pause->setVisible(false);
    engine::Vec2 t = touchToScene(touch);
    if (inventory) {
        // The reach scales with sr, so at sr 0.5 the bubble answers within 50 units. A touch that
        // uses the item also goes on to steer the plane.
        if (inventory->getItemCon() && inventory->bubblePosition().distance(t) < BUBBLE_REACH * GlobalVals::sr)
            inventory->useActiveSlot();
        inventory->fadeOut();
    }
    engine::Director::getInstance()->setTimeScale(1.f);
    setTargetFromTouch(t);
    fingerDown = true;
    return true;
}

void Character::onTouchMoved(engine::Touch* touch, engine::Event* event) {
    (void)event;
    setTargetFromTouch(touchToScene(touch));
}

void Character::onTouchEnded(engine::Touch* touch, engine::Event* event) {
    (void)touch;
    (void)event;
    fingerDown = false;
    if (engine::Node* pause = findPauseButton()) {
        pause->setVisible(true);
        KTween::getInstance()->to(pause, 0.3f, OPACITY, 0.f, 1.f, LINEAR);
    }
    // A lift of the finger spends one slow motion. With the default limit of 10, lifts one to ten
    // raise the count and slow the game; the eleventh finds 10 >= 10, shows the message and leaves
    // the time scale alone.
    if (slowMotionCount >= maxSlowMotionCount) {
        if (GameScene* scene = inGameScene())
            scene->getStageServices()->showInGameMessage(
                "msg_3", MESSAGE_TIME, false,
                "You have reached the maximum\n" + std::to_string(maxSlowMotionCount) + " slow motion time.");
    } else {
        ++slowMotionCount;
        engine::Director::getInstance()->setTimeScale(SLOW_MOTION);
    }
    if (inventory) inventory->fadeIn();
}

void Character::onTouchCancelled(engine::Touch* touch, engine::Event* event) {
    (void)touch;
    (void)event;
}

// --- per frame -----------------------------------------------------------------------

void Character::update(float dt) {
    FixRotObject::update(dt);
    if (!active) return;
    if (inventory) inventory->followPlane(getPosition());
    if (jetEngine) {
        // The flame stretches from 0 to about 1.5 in 0.1 s. The last step may overshoot: 0.09 plus
        // a frame of 0.016 gives 0.106 and a scale of 1.59.
        if (flameTime < FLAME_GROW_TIME) {
            flameTime += dt;
            jetEngine->setScaleY(15.f * flameTime);
        }
        // Smoke only while the plane climbs away.
        if (getPosition() != previousPos) jetEngine->update(dt);
    }
    if (controlEnabled) steer(dt);
    // Recorded after steer, so the comparison above sees movement made outside steer and not the
    // steering of the frame before.
    previousPos = getPosition();
}

void Character::steer(float dt) {
    const float rdt = realTime(dt);
    const float s = rdt * SCREENS_PER_SECOND * GameUtils::SCREEN_H;
    const engine::Vec2 p = getPosition();
    const float d = p.distance(targetPos);
    engine::Vec2 next;
    // A target nearer than one step is taken exactly; a full step would overshoot and make the
    // plane jitter around it.
    if (d > 0.f && d < s) {
        next = targetPos;
    } else {
        engine::Vec2 n;
        GameUtils::normallize(p, targetPos, n);
        next = p + n * s;
    }
    setPosition(next);

    const float near = GameUtils::SCREEN_W / 50.f;
    if (std::fabs(targetPos.x - p.x) < near && std::fabs(targetPos.y - p.y) < near) {
        targetRoll *= GameUtils::ANGLE_BACK_RATIO;  // close to the finger: the wings level out
    } else {
        engine::Vec2 n;
        GameUtils::normallize(p, next, n);
        const float heading = wrap360(GameUtils::normalToRot(n));
        const float rotation = wrap360(getRotation());
        const float delta = heading - rotation;
        float amount = std::fabs(delta);
        int side = delta > 0.f ? 1 : (delta < 0.f ? -1 : 0);
        // Picks the shorter way round. Heading 350 against rotation 10 gives a delta of 340, which
        // becomes 20 on the other side, so targetRoll drops by 5 and stops at -maxRoll.
        if (amount > 180.f) {
            amount = 360.f - amount;
            side = -side;
        }
        if (amount < ROLL_DEAD_BAND) side = 0;
        if (side == 1) targetRoll = std::fmin(targetRoll + ROLL_STEP, maxRoll);
        if (side == -1) targetRoll = std::fmax(targetRoll - ROLL_STEP, -maxRoll);
    }
    easeRoll(rdt);
    shareRoll();
    if (!texturePrefix.empty()) updateTexture();
}

void Character::updateAngle(float dt) {
    // While the player steers, the bank comes from the steering; during the fly-out it follows the path.
    if (controlEnabled) return;
    FixRotObject::updateAngle(dt);
}

// --- hit points ----------------------------------------------------------------------

void Character::setHp(int v) {
    // Once the stage is cleared, neither damage nor healing through here changes the plane's hit
    // points.
    if (stageCleared) return;
    const int whole = static_cast<int>(std::trunc(maxHp));
    // Read before the base call changes hp. Falling from 80 to 65 adds 15 to damageTaken; healing
    // adds nothing.
    const float before = hp;
    FixRotObject::setHp(v < whole ? v : whole);
    GameScene* scene = inGameScene();
    if (!scene) return;
    if (hp < before) scene->stats.damageTaken += before - hp;
    scene->getStageServices()->setHp(static_cast<int>(hp));
}

void Character::setTotalHp(float total) {
    FixRotObject::setTotalHp(total);
    GameScene* scene = inGameScene();
    if (!scene) return;
    StageServices* services = scene->getStageServices();
    services->setTotalHp(total);
    // The 0.1 absorbs float error before the cut: 119.95 shows as 120 rather than 119.
    const std::string n = std::to_string(static_cast<int>(std::trunc(maxHp + 0.1f)));
    services->showInGameMessage("msg_2", MESSAGE_TIME, false, "+" + n + "/" + n + " hp");
}

// --- stage-clear fly-out -------------------------------------------------------------

void Character::setLineStep(int easing, const engine::Vec2& endPos, float duration) {
    LinearMoveData* line = LinearMoveData::create();
    line->easing = easing;
    line->endPos = endPos;
    line->duration = duration;
    setMoveDatas(std::vector<MoveData*>{line});
}

void Character::playEndingStageAnim() {
    endingPhase = ENDING_TO_CENTRE;
    // This stops steer and lets updateAngle follow the path; left on, steering would pull the
    // plane back to the finger's target during the fly-out.
    controlEnabled = false;
    removeTouchListener();
    engine::Director::getInstance()->setTimeScale(1.f);
    if (inventory) inventory->fadeOut();

    // The turrets stop for good.
    for (GameObject* c : components) {
        if (auto* gun = dynamic_cast<GameComponent*>(c)) {
            // Both counts must be zero: doFireBullet reloads the default specification when
            // shotsLeft runs out, and gives up only if that default has no shots either.
            gun->defaultInfo.shotCount = 0;
            gun->shotsLeft = 0;
        }
    }

    const float duration = 0.5f;
    setLineStep(MoveData::EASE_LINEAR, engine::Vec2(0.5f * GameUtils::SCREEN_W, maxY), duration);
    if (GameScene* scene = inGameScene()) scene->endZoom = true;
    scaleDuration = duration;
    startScale = 1.f;
    endScale = 2.f;
    startMoving();
}

// Advances the fly-out by one phase per finished step. The phase changes before startMoving, so a
// step that ended at once would still find the next state. In the last phase and in normal play
// just the base call happens.
void Character::stopMoving() {
    FixRotObject::stopMoving();
    if (endingPhase == ENDING_TO_CENTRE) {
        endingPhase = ENDING_HOVER;
        MoveData* hover = MoveData::create();
        hover->kind = MoveData::STAND;
        hover->duration = 2.f;
        setMoveDatas(std::vector<MoveData*>{hover});
        scaleDuration = 0.f;  // keeps the scale the grow-in reached
        startMoving();
    } else if (endingPhase == ENDING_HOVER) {
        endingPhase = ENDING_FLY_OFF;
        SoundManager::getInstance()->playSound(MISSILE, false);
        if (!jetEngine) {
            jetEngine = JetEngine::create();
            addChild(jetEngine, -1);
            jetEngine->initEffect(0.2f * getContentSize().height);
        }
        jetEngine->setPosition(-2.f * GlobalVals::sr, -60.f * GlobalVals::sr);
        jetEngine->setScaleX(3.f);
        // Starting from zero height with flameTime reset lets update grow the flame from nothing,
        // even on an engine that already existed.
        jetEngine->setScaleY(0.f);
        flameTime = 0.f;
        setLineStep(MoveData::EASE_IN_CUBIC, engine::Vec2(0.5f * GameUtils::SCREEN_W, 2.f * GameUtils::SCREEN_H), 1.5f);
        scaleDuration = 0.f;
        startMoving();
    }
}

// --- death ---------------------------------------------------------------------------

void Character::destroy() {
    GameScene* scene = inGameScene();
    // Both ways of winning mark the plane; a fly-out started directly counts as won too, so the plane leaving
    // the top of the screen is never a loss.
    const bool won = stageCleared || endingPhase != ENDING_NONE;
    // lossReported lets the loss go out once even if destroy is called again. A plane removed with
    // hit points left still loses the stage, but without the big blast.
    if (!won && !lossReported && scene) {
        lossReported = true;
        // Being shot down is the biggest blast of the stage, over the plane's own explosion.
        if (hp <= 0.f)
            scene->createEffect(BIG_EXPLODE, nullptr, battlefieldOrigin(), 0.f, getContentSize().height, 0, nullptr);
        scene->playEndingStageAnim(true);
    }
    FixRotObject::destroy();
    // Cleared only if it still points here, so another plane is not dropped. Code that reads
    // scene->character, such as the boss's attack cycle, sees null from now on.
    if (scene && scene->character == this) scene->character = nullptr;
    removeTouchListener();
}

}  // namespace kavro
