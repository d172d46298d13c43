#include "game/ui/LoadingScene.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>

#include "engine/core/Director.h"
#include "engine/core/Log.h"
#include "engine/platform/Application.h"
#include "engine/platform/Backend.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/render/TextureCache.h"
#include "engine/ui/Helper.h"
#include "engine/ui/Text.h"
#include "engine/ui/Widget.h"
#include "game/app/GameUtils.h"
#include "game/app/KTimerManager.h"
#include "game/map/MapManager.h"
#include "game/model/GameModel.h"
#include "game/services/SoundManager.h"
#include "game/stage/StageScript.h"
#include "game/ui/StageScene.h"
#include "game/world/GameScene.h"

namespace kavro {

namespace {

constexpr int WING_PICTURES = 5;

bool validStage(int stage) {
    return stage >= 0 && stage < GameModel::STAGE_COUNT;
}

// The sheet's frame list with its image, which the loading steps have put in the texture cache.
void registerSheet(const std::string& sheet) {
    engine::SpriteFrameCache& frames = engine::SpriteFrameCache::getInstance();
    const std::string plist = sheet + ".plist";
    if (frames.isPlistLoaded(plist)) return;
    // A list that cannot be read has been reported by the cache in one line naming it.
    if (engine::Texture* texture = engine::TextureCache::getInstance().getTextureForKey(sheet + ".png"))
        frames.addSpriteFramesWithFile(plist, texture);
    else
        frames.addSpriteFramesWithFile(plist);
}

}  // namespace

struct LoadingScene::Worker {
    enum State { SCHEDULED, RUNNING, DONE, CANCELLED };
    std::mutex mutex;
    std::condition_variable changed;
    State state = SCHEDULED;
    uint32_t timerId = 0;
    bool stalled = false;  // a headless frame gave up waiting for it
};

std::vector<std::shared_ptr<LoadingScene::Worker>>& LoadingScene::workers() {
    static std::vector<std::shared_ptr<Worker>> list;
    return list;
}

bool LoadingScene::finish(Worker& worker) {
    std::unique_lock<std::mutex> lock(worker.mutex);
    if (worker.state == Worker::SCHEDULED) worker.state = Worker::CANCELLED;
    if (worker.stalled) return worker.state != Worker::RUNNING;
    return worker.changed.wait_for(lock, std::chrono::duration<float>(WORKER_WAIT_LIMIT),
                                   [&worker] { return worker.state != Worker::RUNNING; });
}

void LoadingScene::finishWorkers() {
    for (const std::shared_ptr<Worker>& worker : workers()) {
        if (finish(*worker)) continue;
        // It still uses the model, the sound manager and the store: tearing them down under it would crash, and
        // waiting on would never end (a read that blocks). Nothing of the player's is written by then.
        engine::Log::error(
            "the start-up load is still running after %.0f s (a file that blocks?); quitting "
            "without waiting for it",
            static_cast<double>(WORKER_WAIT_LIMIT));
        std::fflush(nullptr);
        std::_Exit(1);
    }
    workers().clear();
}

const std::vector<std::string>& LoadingScene::homeSheets() {
    static const std::vector<std::string> sheets = {"common", "ui", "game_items"};
    return sheets;
}

const std::vector<std::string>& LoadingScene::inGameSheets() {
    static const std::vector<std::string> sheets = {
        "aircrafts_1", "aircrafts_2", "aircrafts_3", "aircrafts_4", "aircrafts_5",   "aircrafts_6",
        "aircrafts_7", "aircrafts_8", "aircrafts_9", "bullet",      "base_effect",   "effect_1",
        "effect_2",    "effect_3",    "effect_4",    "effect_5",    "bullet_impact", "military_1",
    };
    return sheets;
}

namespace {

// The map the stage's script asks for (its CREATE_MAP task); nothing for a stage that cannot be read.
StageMapSettings stageMap(int stage) {
    const GameModel* model = GameModel::getInstance();
    if (!validStage(stage)) return StageMapSettings();
    StageScript script;
    script.load(model->config, stage, model->isBossReplay, model->playMode);
    return script.mapSettings;
}

}  // namespace

std::string LoadingScene::tilePrefix(int stage) {
    return stageMap(stage).tileName;
}

int LoadingScene::tileFrameCount(int stage) {
    return std::max(0, static_cast<int>(stageMap(stage).tileTotalFrame));
}

LoadingScene::LoadingScene() : progress_(std::make_shared<Progress>()) {
    engine::Application* app = engine::Application::getInstance();
    waitsForSteps_ = app && app->backend() && app->backend()->isHeadless();
}

LoadingScene::~LoadingScene() {
    if (worker_) finish(*worker_);
}

LoadingScene* LoadingScene::create() {
    return engine::initAndAutorelease(new LoadingScene());
}

bool LoadingScene::init() {
    if (!BaseGameScene::init()) return false;
    initView();
    return true;
}

void LoadingScene::initView() {
    // A missing layout has been reported by the loader; the scene then loads without showing anything.
    view = loadView("LoadingScene.csb", this);
    if (!view) return;
    stretchBackground(engine::ui::Helper::seekWidgetByName(view, "bg"), view);
    engine::Node* textCon = engine::ui::Helper::seekWidgetByName(view, "textCon");
    percentText = textCon ? engine::ui::Helper::seekWidgetByName<engine::ui::Text>(textCon, "percentTf") : nullptr;
    loadingIcon = textCon ? engine::ui::Helper::seekWidgetByName(textCon, "loadingIcon") : nullptr;
}

void LoadingScene::stretchBackground(engine::Node* bg, const engine::Node* target) {
    if (!bg || !target) return;
    GameUtils::expandSize(bg, target, false);
    // expandSize places a node anchored at its lower left.
    bg->setPosition(bg->getPosition() + bg->getAnchorPointInPoints() * bg->getScale());
}

LoadingScene* LoadingScene::enterStage(BaseGameScene* current) {
    // Every way into a stage comes here (the list, a replay, `--stage`): one whose script does not read goes
    // back to the list, which says why, rather than playing an empty stage.
    const GameModel* model = GameModel::getInstance();
    std::string why;
    if (!StageScene::stageCanStart(model->currentStage, model->isBossReplay, why)) {
        StageScene* list = StageScene::create();
        if (!list) return nullptr;
        list->setNotice(why);
        if (auto* stage = dynamic_cast<GameScene*>(current)) stage->clearMapTilesMemory();
        GameUtils::replaceScene(current, list);
        return nullptr;
    }
    LoadingScene* loading = create();
    if (!loading) return nullptr;
    GameUtils::replaceScene(current, loading);
    // Straight to the engine: the loading screen's own clean-up would drop timeouts and tweens that are not its.
    loading->loadInGameAssets([] {
        // Built here, in the load's last frame, so that the stage's first frame only starts the run.
        GameScene* stage = GameScene::create();
        if (stage) stage->prepareStage();
        engine::Director::getInstance()->replaceScene(stage);
    });
    return loading;
}

void LoadingScene::loadHomeAssets(std::function<void()> completion) {
    totalCount = HOME_STEP_COUNT;
    loadMode = HOME_LOAD_MODE;
    onComplete = std::move(completion);
    for (const std::string& sheet : homeSheets()) requestImage(sheet + ".png");
    startHomeWorker();
}

void LoadingScene::startHomeWorker() {
    std::shared_ptr<Progress> progress = progress_;
    worker_ = std::make_shared<Worker>();
    std::vector<std::shared_ptr<Worker>>& list = workers();
    list.erase(std::remove_if(list.begin(), list.end(),
                              [](const std::shared_ptr<Worker>& w) {
                                  std::lock_guard<std::mutex> lock(w->mutex);
                                  return w->state == Worker::DONE || w->state == Worker::CANCELLED;
                              }),
               list.end());
    list.push_back(worker_);
    // Nothing on the main thread touches the sound manager, the model or the store until the second report.
    worker_->timerId = kcom::KTimerManager::getInstance()->setTimeout(
        0.f,
        [progress, worker = worker_] {
            {
                std::lock_guard<std::mutex> lock(worker->mutex);
                if (worker->state == Worker::CANCELLED) return;
                worker->state = Worker::RUNNING;
            }
            SoundManager::getInstance()->initialize();
            GameModel::getInstance()->loadMapData();
            report(*progress);
            GameModel::getInstance()->loadUserData();
            report(*progress);
            std::lock_guard<std::mutex> lock(worker->mutex);
            worker->state = Worker::DONE;
            worker->changed.notify_all();
        },
        nullptr, 1, true);
}

void LoadingScene::loadInGameAssets(std::function<void()> completion) {
    if (view)
        if (engine::Node* logo = engine::ui::Helper::seekWidgetByName(view, "logo")) logo->setVisible(false);
    loadMode = IN_GAME_LOAD_MODE;
    onComplete = std::move(completion);
    const StageMapSettings map = stageMap(GameModel::getInstance()->currentStage);
    const int frames = std::max(0, static_cast<int>(map.tileTotalFrame));
    totalCount = IN_GAME_COMMON_STEP_COUNT + frames;
    loadInGameCommonAssets();
    for (int frame = 0; frame < frames; ++frame) requestImage(MapManager::tileFile(map.tileName, frame));
}

void LoadingScene::loadInGameCommonAssets() {
    for (const std::string& sheet : inGameSheets()) requestImage(sheet + ".png");
    for (int i = 0; i < WING_PICTURES; ++i) requestImage("wing/wing_" + std::to_string(i) + ".png");
}

void LoadingScene::requestImage(const std::string& path) {
    std::shared_ptr<Progress> progress = progress_;
    // An image that cannot be read is reported by the cache and never counted: the screen stays below 100 %.
    engine::TextureCache::getInstance().addImageAsync(path, [progress](engine::Texture* texture) {
        if (texture) report(*progress);
    });
}

void LoadingScene::initHomePlist() {
    for (const std::string& sheet : homeSheets()) registerSheet(sheet);
}

void LoadingScene::initInGamePlist() {
    for (const std::string& sheet : inGameSheets()) registerSheet(sheet);
}

void LoadingScene::report(Progress& progress) {
    std::lock_guard<std::mutex> lock(progress.mutex);
    ++progress.loadedCount;
}

void LoadingScene::textureLoaded(engine::Texture* texture) {
    (void)texture;
    report(*progress_);
}

void LoadingScene::increaseLoadedCount() {
    report(*progress_);
}

int LoadingScene::getLoadedCount() const {
    std::lock_guard<std::mutex> lock(progress_->mutex);
    return progress_->loadedCount;
}

void LoadingScene::onEnter() {
    BaseGameScene::onEnter();
    if (!completed_) scheduleUpdate();
}

void LoadingScene::update(float dt) {
    if (completed_) return;
    kcom::KTimerManager::getInstance()->update(dt);
    if (waitsForSteps_) {
        // Everything requested so far is delivered in this frame's main-thread tasks.
        engine::TextureCache::getInstance().waitForWorker();
        // The worker's timer has no delay: once it is no longer free it has fired and its thread runs.
        if (worker_ && !kcom::KTimerManager::getInstance()->isFree(worker_->timerId)) {
            std::unique_lock<std::mutex> lock(worker_->mutex);
            const bool over = worker_->stalled ||
                              worker_->changed.wait_for(lock, std::chrono::duration<float>(WORKER_WAIT_LIMIT), [this] {
                                  return worker_->state == Worker::DONE || worker_->state == Worker::CANCELLED;
                              });
            if (!over) {
                // The run could never go on: it ends, saying why, instead of waiting for ever.
                worker_->stalled = true;
                engine::Log::error("the start-up load has not finished after %.0f s; the run ends",
                                   static_cast<double>(WORKER_WAIT_LIMIT));
                engine::Director::getInstance()->end();
            }
        }
    }
    if (loadingIcon) loadingIcon->setRotation(loadingIcon->getRotation() + dt * ICON_SPIN);
    if (waitTime < WAIT_TIME) {
        waitTime += dt;
        return;
    }
    if (shownPercent >= 100) {
        completed_ = true;
        unscheduleUpdate();
        if (loadMode == HOME_LOAD_MODE)
            initHomePlist();
        else
            initInGamePlist();
        if (onComplete) onComplete();
        return;
    }
    if (totalCount != 0) {
        const float loaded = static_cast<float>(getLoadedCount());
        const int percent = static_cast<int>(loaded * 100.f / static_cast<float>(totalCount) + 0.1f);
        // The text only changes with the value, so a waiting frame allocates nothing.
        if (percent != shownPercent) {
            shownPercent = percent;
            if (percentText) percentText->setString(std::to_string(shownPercent) + "%");
        }
    }
}

}  // namespace kavro
