/*
 * Drives a boss through a repeating cycle of moves and attacks for as long as the plane exists.
 * When a list of path steps ends, stopMoving calls createNewMove, which builds a new list from
 * random choices, hangs bullet tasks on its steps and starts it. The first stopMoving, at the end
 * of the entry path, also sets the band the boss then keeps to. gunChance carries over from one
 * list to the next and tilts the choice between guns and missiles.
 */
#include "game/combat/HeliBoss.h"

#include <cmath>
#include <memory>
#include <vector>

#include "game/app/GameConfig.h"
#include "game/app/GameUtils.h"
#include "game/app/GlobalVals.h"
#include "game/combat/Character.h"
#include "game/combat/GameComponent.h"
#include "game/world/GameScene.h"
#include "game/world/KGameTask.h"
#include "game/world/MoveData.h"

namespace kavro {

namespace {

struct TurretPlace {
    engine::Vec2 rest;
    engine::Vec2 tilt;
};

// Components 1 to 4: the side guns, then the missile pods; they slide inward as the body banks.
constexpr TurretPlace TURRET_PLACES[HeliBoss::TURRET_COUNT - 1] = {
    {{-47.f, 68.f}, {-39.f, 68.f}},
    {{47.f, 68.f}, {39.f, 68.f}},
    {{-32.f, 68.f}, {-22.f, 68.f}},
    {{32.f, 68.f}, {22.f, 68.f}},
};

// Null with no running scene or once the plane has cleared itself from it; the attack cycle stops
// on null.
GameObject* thePlane() {
    auto* scene = GameScene::running();
    return scene ? scene->character : nullptr;
}

// The boss's gun bullet as every attack fires it.
KBulletInfo gunBullet(const KBulletInfo& from) {
    // Works on a copy, since each attack sets its own shot count and component on it and
    // bulletInfo has to stay the shared template.
    KBulletInfo info = from;
    info.bulletKind = KBulletInfo::LINEAR_BULLET;
    info.firstDelay = 0.f;
    info.fireInterval = 0.05f;
    info.speed = 1.4f * GameUtils::SCREEN_H;
    return info;
}

}  // namespace

HeliBoss* HeliBoss::create() {
    return engine::initAndAutorelease(new HeliBoss());
}

bool HeliBoss::init() {
    if (!Helicopter::init()) return false;
    initBossProperties();
    return true;
}

void HeliBoss::initBossProperties() {
    areaReady = false;
    bulletInfo = KBulletInfo();
    bulletInfo.bulletKind = KBulletInfo::LINEAR_BULLET;
    bulletInfo.damage = GameConfig::enemyDamage_2;
    bulletInfo.firstDelay = 0.f;
    bulletInfo.fireInterval = 0.05f;
    bulletInfo.speed = 1.4f * GameUtils::SCREEN_H;
    bulletInfo.texture = "bullets/bullet_2";
    bulletInfo.size = GameConfig::BULLET_SIZE_BIG * GlobalVals::sr;
    gunChance = 0.5f;
    missileChance = 0.2f;
    missileAttacks = true;
    moveArea = kcom::KRect(0.f, 0.f, 0.f, 0.f);
    moveStep = nullptr;
    standStep = nullptr;
    moveSpeed = 0.1f * GameUtils::SCREEN_H;
    minMoveX = 0.25f * GameUtils::SCREEN_W;
}

// --- plain pass-throughs ---------------------------------------------------------------

void HeliBoss::update(float dt) {
    Helicopter::update(dt);
}

void HeliBoss::onEnter() {
    Helicopter::onEnter();
}

void HeliBoss::onExit() {
    Helicopter::onExit();
}

void HeliBoss::reset() {
    Helicopter::reset();
    // The reset let go of the steps.
    moveStep = nullptr;
    standStep = nullptr;
}

void HeliBoss::destroy() {
    Helicopter::destroy();
}

void HeliBoss::startMoving() {
    Helicopter::startMoving();
}

// --- set-up ------------------------------------------------------------------------------

void HeliBoss::initTexture(const std::string& prefix, char frameCount, float height, kcom::KRect& hitFraction,
                           const std::string& suffix) {
    Helicopter::initTexture(prefix, frameCount, height, hitFraction, suffix);
    maxRoll = static_cast<float>(frameCount);
    const engine::Size& size = getContentSize();
    // Leaves 0.4 of the body's width free at each side: at width 200 on a screen 1000 wide the
    // band runs from x 80 to 920. Its y holds until updateMovingRect replaces it.
    moveArea = kcom::KRect(0.4f * size.width, GameUtils::SCREEN_H - 0.7f * size.height,
                           GameUtils::SCREEN_W - 0.8f * size.width, 0.15f * size.height);
}

void HeliBoss::initComponents() {
    // Turrets copy the carrier's team when attached and hand it to their bullets, so a team set
    // later would not reach them through this path.
    if (team == TEAM_NEUTRAL) throw "MUST set team before init component";
    for (int i = 0; i < TURRET_COUNT; ++i) {
        GameComponent* c = GameComponent::attachNew(this);
        if (i == NOSE_GUN) continue;  // stays where the carrier put it
        const TurretPlace& place = TURRET_PLACES[i - 1];
        c->restPos = place.rest;
        c->tiltPos = place.tilt;
        c->setPosition(place.rest);
    }
}

void HeliBoss::resetForInGamePool() {
    Helicopter::resetForInGamePool();
    moveStep = nullptr;
    standStep = nullptr;
    // The next entry path has to set its own band again, and the chances go back to their starting
    // values.
    areaReady = false;
    gunChance = 0.5f;
    missileChance = 0.2f;
}

void HeliBoss::updateMovingRect(const engine::Vec2& position) {
    const engine::Size& size = getContentSize();
    moveArea.x = 0.4f * size.width;
    moveArea.width = GameUtils::SCREEN_W - 0.8f * size.width;
    moveArea.height = 0.15f * size.height;
    moveArea.y = position.y - 0.5f * moveArea.height;
}

// --- the attack cycle ----------------------------------------------------------------------

void HeliBoss::stopMoving() {
    Helicopter::stopMoving();
    if (!areaReady) {
        // The entry path has ended: from here on the boss keeps to a band at this height.
        areaReady = true;
        updateMovingRect(getPosition());
    }
    if (active && thePlane()) createNewMove();
}

void HeliBoss::endMovingStep() {
    Helicopter::endMovingStep();
    // With the plane gone the remaining steps are dropped here, and stopMoving starts no new list.
    if (!thePlane()) stopMoving();
}

int HeliBoss::gunMoveShotCount(const KBulletInfo& info, float duration) {
    if (info.burstSize != 0) {
        // A burst lasts its pause plus its shots. A pause of 0.25 s and 4 shots at 0.05 s make
        // 0.45 s, so a 1 s move gets floor(8.9), 8 shots.
        float burst = info.burstPause + info.fireInterval * static_cast<float>(info.burstSize);
        return static_cast<int>(std::floor(duration / burst * static_cast<float>(info.burstSize)));
    }
    // Without bursts the side guns fire for the first half of the move.
    float perSecond = std::floor(1.f / info.fireInterval);
    // An interval of 0.05 gives 20 shots a second, so a 2 s move gets 20 shots.
    return static_cast<int>(std::floor(duration * 0.5f * perSecond));
}

void HeliBoss::prepareAimBullet(KBulletInfo& info) {
    if (info.burstSize != 0) {
        float burst = info.burstPause + static_cast<float>(info.burstSize) * 0.05f;
        info.shotCount = static_cast<int>(std::floor(AIM_TIME / burst * static_cast<float>(info.burstSize)));
        return;
    }
    // Three bursts with pauses of 0.5 s fill the hover.
    info.burstPause = 0.5f;
    // The 1.5 s taken off are the three pauses, and 20 is the rate at a 0.05 s interval. A 3 s
    // hover would give 30 shots in bursts of 10; rounding the burst size up keeps an uneven count
    // from spilling into a fourth burst.
    info.shotCount = static_cast<int>(std::floor((AIM_TIME - 1.5f) * 20.f));
    info.burstSize = static_cast<int>(std::ceil(static_cast<float>(info.shotCount) / 3.f));
}

void HeliBoss::missileSalvo(KBulletInfo& left, KBulletInfo& right) {
    KBulletInfo m;
    m.bulletKind = KBulletInfo::HOMING_STRONGEST_ACTIVE;
    m.turnRate = 100.f;
    m.speed = 0.4f * GameUtils::SCREEN_H;
    m.damage = GameConfig::missileDamage_1;
    m.size = 66.f * GlobalVals::sr;
    m.texture = "bullets/enemy_missile_3";
    m.fireInterval = 1.f;
    m.shotCount = 2;
    left = m;
    left.componentIndex = MISSILE_POD_LEFT;
    left.firstDelay = 0.f;
    // Half the interval as an offset makes the pods alternate: left at 0 and about 1 s, right at
    // 0.5 and about 1.5 s.
    right = m;
    right.componentIndex = MISSILE_POD_RIGHT;
    right.firstDelay = 0.5f;
}

void HeliBoss::createNewMove() {
    std::vector<MoveData*> steps;
    steps.reserve(5);

    // 1-2. A target in the band, at least minMoveX away sideways.
    const engine::Vec2 at = getPosition();
    const float x = at.x;
    const float left = moveArea.x;
    const float right = moveArea.x + moveArea.width;
    const float d = minMoveX;
    float targetX;
    // Near an edge the move goes the other way. In a band from 80 to 920 with d 250, an x of 800
    // leaves 120 on the right, so the target falls between 550 and 80.
    if (right - x < d) {
        targetX = x - d - GameUtils::random() * (x - d - left);
    } else if (x - left < d) {
        targetX = x + d + GameUtils::random() * (right - x - d);
    } else if (GameUtils::random() > 0.5f) {
        targetX = x + d + GameUtils::random() * (right - x - d);
    } else {
        targetX = x - d - GameUtils::random() * (x - d - left);
    }
    const float targetY = moveArea.y + GameUtils::random() * moveArea.height;

    // 3. The move itself.
    LinearMoveData* move = LinearMoveData::create();
    move->hasStartPos = true;
    move->startPos = at;
    move->endPos = engine::Vec2(targetX, targetY);
    move->easing = MoveData::EASE_IN_OUT_CUBIC;
    const float dx = targetX - x, dy = targetY - at.y;
    move->duration = std::sqrt(dx * dx + dy * dy) / moveSpeed;
    moveStep = move;
    steps.push_back(move);

    // 4. Side guns along the move, or a missile salvo.
    if (GameUtils::random() > gunChance) {
        if (missileAttacks) gunChance += 0.1f;
        KBulletInfo gun = gunBullet(bulletInfo);
        gun.shotCount = gunMoveShotCount(gun, move->duration);
        auto task = std::make_shared<KCreateBulletTask>();
        task->bulletInfos.push_back(gun);
        task->bulletInfos.back().componentIndex = SIDE_GUN_LEFT;
        task->bulletInfos.push_back(gun);
        task->bulletInfos.back().componentIndex = SIDE_GUN_RIGHT;
        move->task = task;
        MoveData* stand = MoveData::create();
        stand->kind = MoveData::STAND;
        stand->duration = GameUtils::random();
        standStep = stand;
        steps.push_back(stand);
    } else {
        gunChance -= 0.1f;
        // With missiles enabled, a draw of missileChance or less, about one in five at 0.2, leaves
        // the move without an attack of its own.
        if (missileAttacks && GameUtils::random() > missileChance) {
            auto task = std::make_shared<KCreateBulletTask>();
            task->bulletInfos.resize(2);
            missileSalvo(task->bulletInfos[0], task->bulletInfos[1]);
            move->task = task;
            MoveData* stand = MoveData::create();
            stand->kind = MoveData::STAND;
            stand->duration = 0.5f + 0.5f * GameUtils::random();
            standStep = stand;
            steps.push_back(stand);
        }
    }

    // 5. Mostly, hover and turn toward the target while the nose gun fires.
    if (GameUtils::random() > 0.1f) {
        TargetMoveData* aim = TargetMoveData::create();
        aim->easing = MoveData::EASE_LINEAR;
        // No forward speed makes this step a hover; its lifetime is the same AIM_TIME that
        // prepareAimBullet fits the shots into.
        aim->speed = 0.f;
        aim->targetType = TARGET_NEAREST;
        aim->turnEasing = MoveData::EASE_LINEAR;
        aim->turnRate = 20.f * GlobalVals::wr;
        aim->lifetime = AIM_TIME;
        KBulletInfo nose = gunBullet(bulletInfo);
        nose.componentIndex = NOSE_GUN;
        prepareAimBullet(nose);
        auto task = std::make_shared<KCreateBulletTask>();
        task->bulletInfos.push_back(nose);
        aim->task = task;
        steps.push_back(aim);
    }

    // 6-7. A short rest, then play the list.
    MoveData* rest = MoveData::create();
    rest->kind = MoveData::STAND;
    rest->duration = 1.f + 0.5f * GameUtils::random();
    standStep = rest;
    steps.push_back(rest);

    // The list holds two to four steps and has to be set before startMoving. When it ends,
    // stopMoving comes back here.
    setMoveDatas(steps);
    startMoving();
}

}  // namespace kavro
