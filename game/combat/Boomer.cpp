/*
 * Gives the shared attack run a bomber's numbers and weapons. Each homing phase gets a new missile
 * task for the two guns that initComponents attaches, so the team must be set and initComponents
 * called before the first run. When the plane explodes, a separate damage explosion is added where
 * it was.
 */
#include "game/combat/Boomer.h"

#include <memory>

#include "game/app/GameConfig.h"
#include "game/app/GameUtils.h"
#include "game/app/GlobalVals.h"
#include "game/combat/GameComponent.h"
#include "game/combat/KBulletInfo.h"
#include "game/world/GameScene.h"
#include "game/world/KGameTask.h"

namespace kavro {

// climbHeight, 0.8 of the screen height, has to stay above the homing floor of 0.75: a run begun
// below the floor would end on its first update.
Boomer::Boomer() : AttackRunPlane(100.f, 0.75f) {
    const float h = GameUtils::SCREEN_H;
    levelOutDistance = 0.1f * h;
    cruiseSpeed = 0.2f * h;
    diveSpeed = 0.3f * h;
    climbHeight = 0.8f * h;
}

Boomer* Boomer::create() {
    return engine::initAndAutorelease(new Boomer());
}

bool Boomer::init() {
    if (!AttackRunPlane::init()) return false;
    maxRoll = 22.f;
    rollRate = 22.f;
    return true;
}

void Boomer::initComponents() {
    if (team == TEAM_NEUTRAL) throw "MUST set team before init component";
    for (float side : {-40.f, 40.f}) {
        GameComponent* c = GameComponent::attachNew(this);
        const engine::Vec2 at(side, 60.f);
        c->setPosition(at);
        c->restPos = at;
        c->tiltPos = at;
    }
}

void Boomer::onSizeInited() {
    AttackRunPlane::onSizeInited();
    explodeScale = 700.f * GlobalVals::sr;
}

void Boomer::playExplodeAnim() {
    // Where the wreck is, before the plain explosion takes it out of play.
    const engine::Vec2 at = GameUtils::convertGameObjectToWorldSpace(engine::Vec2(), this);
    AttackRunPlane::playExplodeAnim();
    auto* scene = GameScene::running();
    // Without a running scene or its air layers the plane still explodes, just without the blast.
    if (!scene || !scene->airLayers) return;
    GameObject* blast =
        scene->createGameObj("damage_explosion_", OBJ_DAMAGE_EXPLOSION, scene->airLayers->airLayer, AIR_LAYERS);
    if (!blast) return;
    blast->hasDestroyAnim = false;
    blast->setPosition(at);
}

// Each run opens with two straight missiles from each gun.
std::shared_ptr<KGameTask> Boomer::runStartTask() {
    auto task = std::make_shared<KCreateBulletTask>();
    KBulletInfo info;
    info.bulletKind = KBulletInfo::STRAIGHT_MISSILE;
    info.speed = GameUtils::SCREEN_H;
    info.damage = GameConfig::missileDamage_2;
    info.size = 100.f * GlobalVals::sr;
    info.texture = "bullets/enemy_missile_5";
    info.firstDelay = 0.4f;
    info.fireInterval = 0.5f;
    info.shotCount = 2;
    for (int8_t gun = 0; gun < 2; ++gun) {
        // push_back copies info, so only the gun index differs; each gun fires 0.4 and 0.9 seconds
        // in, four missiles a run.
        info.componentIndex = gun;
        task->bulletInfos.push_back(info);
    }
    return task;
}

}  // namespace kavro
