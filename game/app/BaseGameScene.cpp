/*
 * Gives screens a common base whose init, enter and exit only forward to the engine. The game's
 * own cleanup sits in preOnExit, which GameUtils::replaceScene calls before the director swaps
 * scenes. loadView lifts one named node out of a loaded layout and hangs it under the caller's
 * node.
 */
#include "game/app/BaseGameScene.h"

#include "engine/core/Ref.h"
#include "engine/ui/Helper.h"
#include "engine/ui/LayoutLoader.h"
#include "engine/ui/Widget.h"
#include "game/app/KTimerManager.h"
#include "game/app/KTween.h"
#include "game/model/GameModel.h"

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

engine::Node* BaseGameScene::loadView(const std::string& layoutFile, engine::Node* parent) {
    engine::Node* tree = engine::ui::LayoutLoader::load(layoutFile);
    engine::Node* view = tree ? engine::ui::Helper::seekWidgetByName(tree, "view") : nullptr;
    if (!view) return nullptr;
    engine::RefPtr<engine::Node> keep(view);  // the tree is its only owner until it moves
    view->removeFromParent();
    if (auto* widget = dynamic_cast<engine::ui::Widget*>(view)) widget->setTouchEnabled(false);
    parent->addChild(view);
    // The size has to be set before doLayout, which arranges the children against it; in the other
    // order they would keep positions for the old size.
    view->setContentSize(GameModel::getInstance()->screenSize);
    engine::ui::Helper::doLayout(view);
    return view;
}

}  // namespace kavro
