#include "game/app/GameApplication.h"

#include <cstdlib>
#include <ctime>

#include "engine/core/Director.h"
#include "engine/platform/AudioEngine.h"
#include "engine/platform/HttpClient.h"
#include "engine/render/Label.h"
#include "game/app/BaseGameScene.h"
#include "game/app/DemoScene.h"
#include "game/app/GameConfig.h"
#include "game/app/GameUtils.h"
#include "game/app/KMemMng.h"
#include "game/app/KTween.h"
#include "game/model/GameModel.h"
#include "game/stage/CombatDemoScene.h"
#include "game/ui/HomeScene.h"
#include "game/ui/LoadingScene.h"
#include "game/world/GameObjectPool.h"
#include "game/world/WorldDemoScene.h"

namespace kavro {

namespace {

constexpr float DESIGN_W = 1080.f;
constexpr float DESIGN_H = 1920.f;
constexpr float WIDE_DESIGN_W = 1271.25f;
constexpr float MAX_FIXED_HEIGHT_W = 1440.f;
constexpr float NARROWEST_RATIO = 1.7777778f;  // height / width of 9:16
constexpr float WIDE_SCREEN_RATIO = 0.590625f;

}  // namespace

GameApplication::GameApplication() {
    srand48(static_cast<long>(std::time(nullptr)));
}

GameApplication::~GameApplication() {
    // The start-up worker uses the model, the sound manager and the store: it must be over before they go.
    LoadingScene::finishWorkers();
    if (hookScheduled_) engine::Director::getInstance()->getScheduler()->unscheduleUpdate(this);
    GameUtils::clear();
    clearObjectPool();
    engine::AudioEngine::end();
    KMemMng::mem.printMemList();
}

engine::SurfaceAttributes GameApplication::surfaceAttributes() const {
    engine::SurfaceAttributes a;
    a.red = a.green = a.blue = a.alpha = 8;
    a.depth = 24;
    a.stencil = 8;
    a.multisampleSamples = 0;
    return a;
}

void GameApplication::applyDesignResolution() {
    engine::View* view = engine::Director::getInstance()->getView();
    GameModel* model = GameModel::getInstance();

    view->setDesignResolutionSize(DESIGN_W, DESIGN_H, engine::ResolutionPolicy::FIXED_HEIGHT);
    model->screenSize = engine::Size(view->getVisibleSize().width, DESIGN_H);

    if (model->screenSize.width > MAX_FIXED_HEIGHT_W) {
        model->screenSize.width = WIDE_DESIGN_W;
        view->setDesignResolutionSize(WIDE_DESIGN_W, DESIGN_H, engine::ResolutionPolicy::SHOW_ALL);
    }
    if (model->screenSize.height / model->screenSize.width > NARROWEST_RATIO) {
        view->setDesignResolutionSize(DESIGN_W, DESIGN_H, engine::ResolutionPolicy::SHOW_ALL);
        model->screenSize = engine::Size(DESIGN_W, DESIGN_H);
    }
    if (model->screenSize.width / model->screenSize.height > WIDE_SCREEN_RATIO) model->wideScreen = true;
    GameUtils::SCREEN_W = model->screenSize.width;
    GameUtils::SCREEN_H = model->screenSize.height;
}

bool GameApplication::applicationDidFinishLaunching() {
    engine::Director* director = engine::Director::getInstance();
    if (director->getView()->getTitle().empty()) director->getView()->setTitle("brontel");
    GameUtils::init();
    director->setAnimationInterval(1.0 / GameUtils::FPS);
    applyDesignResolution();
    GameConfig::init();

    engine::Scene* first = nullptr;
    if (demoName_ == DemoScene::WORLD_DEMO) {
        WorldDemoScene* world = WorldDemoScene::create();
        if (world) world->printSummaryOnExit = true;
        first = world;
    } else if (demoName_ == DemoScene::COMBAT_DEMO) {
        CombatDemoScene* combat = CombatDemoScene::create();
        if (combat) combat->printSummaryOnExit = true;
        first = combat;
    } else if (!demoName_.empty()) {
        first = DemoScene::create(demoName_);
    } else {
        // The game itself: the menu atlases, sounds, configuration and saved data load behind the loading
        // screen, which then hands over to the home screen without a transition.
        // The score reports' client starts its network library and workers now, not in the frame that shows a
        // result.
        engine::HttpClient::getInstance()->warmUp();
        LoadingScene* loading = LoadingScene::create();
        if (loading)
            loading->loadHomeAssets([stage = startStage_, mode = startMode_, boss = startBossReplay_] {
                if (stage <= 0) {
                    engine::Director::getInstance()->replaceScene(HomeScene::create());
                    return;
                }
                // As if the player had picked the mode on the home screen and the stage in the list.
                GameModel* model = GameModel::getInstance();
                model->playMode = mode;
                model->loadGameData();
                model->currentStage = stage - 1;
                model->isBossReplay = boss;
                LoadingScene::enterStage(nullptr);
            });
        first = loading;
    }
    if (first) director->runWithScene(first);

    director->getScheduler()->scheduleUpdate(this, 0, false, [this](float dt) { update(dt); });
    hookScheduled_ = true;
    return true;
}

void GameApplication::update(float dt) {
    updateObjectPool(dt);
    updateTweens(dt);
}

void GameApplication::updateTweens(float dt) {
    const float scale = engine::Director::getInstance()->getScheduler()->getTimeScale();
    // Tweens run in real time: undo the time scale the scheduler applied. At scale 0 nothing is left to
    // undo, so take the frame time itself.
    const float realDt = scale > 0.f ? dt / scale : engine::Director::getInstance()->getDeltaTime();
    KTween::getInstance()->update(realDt);
}

void GameApplication::updateObjectPool(float dt) {
    GameObjectPool::getInstance()->update(dt);
}

void GameApplication::clearObjectPool() {
    GameObjectPool::getInstance()->clear();
}

void GameApplication::applicationDidEnterBackground() {
    engine::Director::getInstance()->stopAnimation();
    engine::AudioEngine::pauseAll();
}

void GameApplication::applicationWillEnterForeground() {
    engine::Director::getInstance()->startAnimation();
    engine::AudioEngine::resumeAll();
}

}  // namespace kavro
