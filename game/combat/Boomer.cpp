#include "game/combat/Boomer.h"

#include <memory>

#include "game/app/GameConfig.h"
#include "game/app/GameUtils.h"
#include "game/app/GlobalVals.h"
#include "game/combat/GameComponent.h"
#include "game/combat/JetPlane.h"
#include "game/combat/KBulletInfo.h"
#include "game/world/GameScene.h"
#include "game/world/JetEngine.h"
#include "game/world/KGameTask.h"
#include "game/world/MoveData.h"

namespace kavro {

namespace {

// Each run opens with two straight missiles from each gun.
std::shared_ptr<KGameTask> missileSalvo() {
    auto task = std::make_shared<KCreateBulletTask>();
    KBulletInfo info;
    info.bulletKind = KBulletInfo::STRAIGHT_MISSILE;
    info.speed = GameUtils::SCREEN_H;
    info.damage = GameConfig::missileDamage_2;
    info.size = 100.f * GlobalVals::sr;
    info.texture = "bullets/missile_5";
    info.firstDelay = 0.4f;
    info.fireInterval = 0.5f;
    info.shotCount = 2;
    for (int8_t gun = 0; gun < 2; ++gun) {
        info.componentIndex = gun;
        task->bulletInfos.push_back(info);
    }
    return task;
}

}  // namespace

Boomer* Boomer::create() {
    return engine::initAndAutorelease(new Boomer());
}

bool Boomer::init() {
    if (!AngleObject::init()) return false;
    initBoomerProperties();
    return true;
}

void Boomer::initBoomerProperties() {
    const float h = GameUtils::SCREEN_H;
    levelOutDistance = 0.1f * h;
    cruiseSpeed = 0.2f * h;
    diveSpeed = 0.3f * h;
    climbHeight = 0.8f * h;
    phase = PHASE_APPROACH;
    lastPos = engine::Vec2();
    maxRoll = 22.f;
    rollRate = 22.f;
    continuousDamage = true;
    pointCollider = 0;
    collisionKind = COLLIDE_BODY;
}

void Boomer::startFight(const engine::Vec2& p) {
    setMoveDatas(std::vector<MoveData*>{AttackRun::approach(p)});
    startMoving();
}

void Boomer::initComponents() {
    if (team == TEAM_NEUTRAL) throw "MUST set team before init component";
    auto* scene = dynamic_cast<GameScene*>(GameUtils::gameScene);
    for (float side : {-40.f, 40.f}) {
        GameComponent* c = scene ? scene->createComponent() : GameComponent::create();
        if (!scene) c->objectType = OBJ_COMPONENT;
        addComponent(c);
        const engine::Vec2 at(side, 60.f);
        c->setPosition(at);
        c->restPos = at;
        c->tiltPos = at;
    }
}

void Boomer::setJetEngine(JetEngine* e) {
    if (e == jetEngine) return;
    if (jetEngine) jetEngine->removeFromParent();
    jetEngine = e;
    if (!e) return;
    if (!e->getParent()) addChild(e, -1);
    if (getContentSize().height > 0.f) onSizeInited();
}

void Boomer::onSizeInited() {
    AngleObject::onSizeInited();
    explodeScale = 700.f * GlobalVals::sr;
    if (!jetEngine || jetEngine->getFlame()) return;
    jetEngine->initEffect(0.2f * getContentSize().height);
    if (jetEngine->getFlame()) jetEngine->getFlame()->setVisible(false);
    jetEngine->setPosition(0.f, -60.f);
}

void Boomer::resetForInGamePool() {
    AngleObject::resetForInGamePool();
    phase = PHASE_APPROACH;
}

void Boomer::playExplodeAnim() {
    // Where the wreck is, before the plain explosion takes it out of play.
    const engine::Vec2 at = GameUtils::convertGameObjectToWorldSpace(engine::Vec2(), this);
    AngleObject::playExplodeAnim();
    auto* scene = dynamic_cast<GameScene*>(GameUtils::gameScene);
    if (!scene || !scene->airLayers) return;
    GameObject* blast =
        scene->createGameObj("damage_explosion_", OBJ_DAMAGE_EXPLOSION, scene->airLayers->airLayer, AIR_LAYERS);
    if (!blast) return;
    blast->hasDestroyAnim = false;
    blast->setPosition(at);
}

// --- run phases --------------------------------------------------------------------

void Boomer::startTargetPhase() {
    phase = PHASE_HOMING;
    TargetMoveData* s = AttackRun::homing();
    s->task = missileSalvo();
    setMoveDatas(std::vector<MoveData*>{s});
    startMoving();
}

void Boomer::startBackwardPhase_1() {
    phase = PHASE_DIVE;
    setMoveDatas(std::vector<MoveData*>{AttackRun::dive(cruiseSpeed, diveSpeed)});
    startMoving();
}

void Boomer::startBackwardPhase_2() {
    phase = PHASE_TURN_UP;
    setMoveDatas(std::vector<MoveData*>{AttackRun::turnUp(100.f, diveSpeed)});
    startMoving();
}

void Boomer::startBackwardPhase_3() {
    phase = PHASE_CLIMB;
    setMoveDatas(std::vector<MoveData*>{AttackRun::climb(diveSpeed, climbHeight, 100.f)});
    startMoving();
}

void Boomer::startBackwardPhase_4() {
    phase = PHASE_SHORT_CLIMB;
    setMoveDatas(std::vector<MoveData*>{AttackRun::shortClimb(levelOutDistance, diveSpeed)});
    startMoving();
}

void Boomer::startBackwardPhase_5() {
    phase = PHASE_TURN_DOWN;
    setMoveDatas(std::vector<MoveData*>{AttackRun::turnDown(getRotation(), diveSpeed, cruiseSpeed)});
    startMoving();
}

void Boomer::startLeavingPhase() {
    phase = PHASE_LEAVING;
    setMoveDatas(std::vector<MoveData*>{AttackRun::straightOn(cruiseSpeed)});
    startMoving();
}

void Boomer::endMovingStep() {
    AngleObject::endMovingStep();
    switch (phase) {
        case PHASE_APPROACH:
        case PHASE_TURN_DOWN:
            startTargetPhase();
            break;
        case PHASE_HOMING: {
            auto* scene = dynamic_cast<GameScene*>(GameUtils::gameScene);
            if (scene && scene->character) {
                startBackwardPhase_1();
            } else {
                startLeavingPhase();
            }
            break;
        }
        case PHASE_DIVE:
            startBackwardPhase_2();
            break;
        case PHASE_TURN_UP:
            startBackwardPhase_3();
            break;
        case PHASE_CLIMB:
            startBackwardPhase_4();
            break;
        case PHASE_SHORT_CLIMB:
            startBackwardPhase_5();
            break;
        default:
            break;
    }
}

// --- per frame ---------------------------------------------------------------------

void Boomer::update(float dt) {
    AngleObject::update(dt);
    if (!active) return;
    const float h = GameUtils::SCREEN_H;
    const float y = getPositionY();
    if ((phase == PHASE_HOMING && y < 0.75f * h) || (phase == PHASE_DIVE && y < 0.1f * h) ||
        (phase == PHASE_CLIMB && y > climbHeight))
        endMovingStep();
    const engine::Vec2& p = getPosition();
    if (jetEngine && p != lastPos) jetEngine->update(dt);
    lastPos = p;
}

}  // namespace kavro
