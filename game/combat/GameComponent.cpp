/*
 * Fires a turret's bullets on timers and keeps its hit-point bar upright beside it.
 * startFireBullet loads a specification, update advances the delay, interval and burst timers, and
 * doFireBullet creates each bullet through the running scene and counts it. When shotsLeft reaches
 * zero, the next doFireBullet reloads defaultInfo, unless that too has no shots. A shotsLeft of -1
 * means no limit.
 */
#include "game/combat/GameComponent.h"

#include <cmath>

#include "engine/render/Sprite.h"
#include "game/app/GameUtils.h"
#include "game/app/GlobalVals.h"
#include "game/combat/Bullet.h"
#include "game/world/GameScene.h"

namespace kavro {

namespace {

constexpr float BAR_GAP = 20.f;

}  // namespace

GameComponent* GameComponent::create() {
    return engine::initAndAutorelease(new GameComponent());
}

GameComponent* GameComponent::attachNew(GameObject* carrier) {
    GameScene* scene = GameScene::running();
    GameComponent* c = scene ? scene->createComponent() : create();
    c->objectType = OBJ_COMPONENT;
    carrier->addComponent(c);
    return c;
}

bool GameComponent::init() {
    if (!HpObject::init()) return false;
    isComponent = true;
    faceDirection = true;
    firePositions.assign(1, KFirePosition{});
    return true;
}

void GameComponent::setComponentParent(GameObject* parent) {
    // With null, just the link is cleared; team and bar stay as they were.
    parentObject = parent;
    if (!parent) return;
    team = parent->team;
    // The bar hangs on the carrier so it is drawn in the carrier's space, not turned with the turret.
    if (hpBar && hpBar->getParent() != parent) {
        // Holds a reference while the bar has no parent, as removeFromParent may drop the last
        // one.
        engine::RefPtr<engine::Node> keep(hpBar);
        hpBar->removeFromParent();
        parent->addChild(hpBar);
    }
}

void GameComponent::setAng(float a) {
    angle = a;
    if (maxAngle <= 0.f) return;
    // The sign of the bank is dropped, so both directions slide the turret the same way. With
    // maxAngle 30, an angle of -15 gives 0.5, halfway: from x -47 toward -39 that is -43.
    const float t = std::fabs(a) / maxAngle;
    setPosition(restPos.x + t * (tiltPos.x - restPos.x), restPos.y + t * (tiltPos.y - restPos.y));
}

void GameComponent::setDefaultInfo(const KBulletInfo& info) {
    defaultInfo = info;
    defaultInfo.shotCount = -1;
}

void GameComponent::startFireBullet(const KBulletInfo& info) {
    if (!active) return;
    shotsFired = 0;
    burstTimer = 0.f;
    if (currentInfo.bulletKind == info.bulletKind && currentInfo.damage == info.damage) {
        // The same weapon again: its shots add up.
        shotsLeft += info.shotCount;
    } else {
        shotsLeft = info.shotCount;
        currentInfo = info;
    }
    delayTimer = 0.f;
    intervalTimer = 0.f;
    // With a first delay, update fires the opening shot once delayTimer reaches it.
    if (info.firstDelay == 0.f) doFireBullet();
}

void GameComponent::doFireBullet() {
    if (!active) return;
    if (shotsLeft == 0) {
        if (defaultInfo.shotCount == 0) return;
        // Back to the default; with no first delay that fires one by itself, and this shot follows.
        startFireBullet(defaultInfo);
    }
    ++shotsFired;
    auto* scene = GameScene::running();
    if (!scene) return;
    Bullet* b = scene->createBullet(currentInfo);
    if (!b) return;
    b->team = team;
    b->pointCollider = currentInfo.hitTestMode;
    const KFirePosition& muzzle = firePositions.front();
    engine::Vec2 at = GameUtils::convertGameObjectToWorldSpace(engine::Vec2(muzzle.x, muzzle.y), bodyNode);
    float heading = GameUtils::convertRotNodeToWorld(muzzle.angle, bodyNode);
    b->initialize(currentInfo, at, heading);
    b->startMoving();
    // Just positive counts fall, which keeps -1 unlimited.
    if (shotsLeft >= 1) --shotsLeft;
}

void GameComponent::update(float dt) {
    HpObject::update(dt);
    if (!active) return;

    // With a burstSize of 3 and a burstPause of 0.5, the early return after the third shot holds
    // the interval timer still for 0.5 s.
    if (currentInfo.burstSize >= 1 && shotsFired >= currentInfo.burstSize) {
        burstTimer += dt;
        if (burstTimer < currentInfo.burstPause) return;
        shotsFired = 0;
        burstTimer = 0.f;
    }
    if (delayTimer < currentInfo.firstDelay) {
        delayTimer += dt;
        if (delayTimer >= currentInfo.firstDelay) doFireBullet();
        return;
    }
    if (intervalTimer > currentInfo.fireInterval) {
        doFireBullet();
        // Subtracting keeps the remainder, so the average rate holds: at an interval of 0.05, a
        // timer of 0.06 restarts from 0.01.
        intervalTimer -= currentInfo.fireInterval;
    }
    intervalTimer += dt;
}

void GameComponent::updateHPPos() {
    if (!parentObject || !hpBar || hpBar->getParent() != parentObject) {
        HpObject::updateHPPos();
        return;
    }
    engine::Node* holder = getParent();
    // Goes through world space so the offset is straight up or down on screen and the bar stays
    // level however the carrier is turned.
    engine::Vec2 at = GameUtils::convertGameObjectToWorldSpace(getPosition(), holder);
    const float holderScale = holder ? holder->getScaleY() : 1.f;
    const float offset = BAR_GAP * GlobalVals::sr + 0.5f * getContentSize().height * holderScale;
    at.y += barBelow ? -offset : offset;
    hpBar->setPosition(GameUtils::convertToGameObjectSpace(at, parentObject));
    hpBar->setRotation(GameUtils::convertRotWorldToNode(0.f, parentObject));
}

void GameComponent::destroy() {
    GameObject::destroy();
}

void GameComponent::resetForInGamePool() {
    shotsLeft = 0;
    active = true;
    shotsFired = 0;
    delayTimer = 0.f;
    intervalTimer = 0.f;
    burstTimer = 0.f;
    setRotation(0.f);
    pathRotation = 0.f;
    currentStep = nullptr;
    isMoving = false;
    stepIndex = 0;
    stepTime = 0.f;
    standTime = 0.f;
    travelled = 0.f;
    setScale(1.f);
    setOpacity(255);
    sprite->setProgram(normalProgram);
}

}  // namespace kavro
