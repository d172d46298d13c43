#include "game/app/BaseGameScene.h"

#include "game/app/KTimerManager.h"
#include "game/app/KTween.h"

namespace kavro {

BaseGameScene* BaseGameScene::create() {
    return engine::initAndAutorelease(new BaseGameScene());
}

bool BaseGameScene::init() {
    return engine::Scene::init();
}

void BaseGameScene::onEnter() {
    engine::Scene::onEnter();
}

void BaseGameScene::onExit() {
    engine::Scene::onExit();
}

void BaseGameScene::preOnExit() {
    unscheduleUpdate();
    kcom::KTimerManager::getInstance()->clearAll();
    KTween::getInstance()->removeAllTweens();
}

}  // namespace kavro
