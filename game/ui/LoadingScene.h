#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "game/app/BaseGameScene.h"

namespace engine {
class Node;
class Texture;
namespace ui {
class Text;
}
}  // namespace engine

namespace kavro {

// Shows a percentage and a spinning icon while textures load in the background, then runs its completion.
// Used at start (menu atlases, and on a worker thread the sounds, the configuration and the saved data) and
// before every stage (the in-game atlases and the stage's tile frames).
class LoadingScene : public BaseGameScene {
public:
    static constexpr int HOME_LOAD_MODE = 1;
    static constexpr int IN_GAME_LOAD_MODE = 2;
    // Three menu images and the worker, which reports twice.
    static constexpr int HOME_STEP_COUNT = 5;
    // Eighteen sheets and the five rotor pictures.
    static constexpr int IN_GAME_COMMON_STEP_COUNT = 23;
    // The first tenth of a second shows nothing new, so even a finished load shows its screen.
    static constexpr float WAIT_TIME = 0.1f;
    // Degrees per second of the loading icon.
    static constexpr float ICON_SPIN = 360.f;

    // The menu sheets, without extension ("common", "ui", "game_items").
    static const std::vector<std::string>& homeSheets();
    // The eighteen in-game sheets, without extension.
    static const std::vector<std::string>& inGameSheets();
    // The tile set the stage's script maps (its CREATE_MAP task in the list of the current play mode and
    // replay kind), e.g. "map/island_1/tiles/frame_"; "" for a stage outside 0 ... 11 or one that cannot be read.
    static std::string tilePrefix(int stage);
    // Tile frames of that map; 0 where there is none.
    static int tileFrameCount(int stage);

    static LoadingScene* create();
    ~LoadingScene() override;

    // Wall-clock seconds any wait for the start-up worker lasts at most (it reads files and opens the store,
    // which take milliseconds).
    static constexpr float WORKER_WAIT_LIMIT = 30.f;

    // Shutdown: a start-up worker that has not begun never will, one that runs is waited for, so the sound
    // manager, the model and the store are not torn down under it. Past WORKER_WAIT_LIMIT the process ends
    // at once with a message instead. Main thread.
    static void finishWorkers();

    // Covers `target` with the menu background `bg` (GameUtils::expandSize) and centres it whatever its anchor.
    static void stretchBackground(engine::Node* bg, const engine::Node* target);

    // Switches from `current` (through GameUtils::replaceScene) to a new loading scene that loads the in-game
    // assets and then replaces itself (the same way, no fade) with a new GameScene. Returns the loading scene,
    // or null when the model's current stage cannot start: then the stage list comes instead and says why.
    static LoadingScene* enterStage(BaseGameScene* current);

    void loadHomeAssets(std::function<void()> completion);
    void loadInGameAssets(std::function<void()> completion);
    void loadInGameCommonAssets();
    void initHomePlist();
    void initInGamePlist();

    // One step finished: an image arrived, or a part of the worker. Safe from any thread.
    void textureLoaded(engine::Texture* texture);
    void increaseLoadedCount();

    void onEnter() override;
    void update(float dt) override;

    // Headless runs wait each frame for the steps under way, so a run is the same frame for frame whatever the
    // machine's speed; windowed runs keep drawing while they load.
    void setWaitsForSteps(bool on) { waitsForSteps_ = on; }
    bool waitsForSteps() const { return waitsForSteps_; }

    int getLoadedCount() const;
    int getTotalCount() const { return totalCount; }
    int getShownPercent() const { return shownPercent; }
    int getLoadMode() const { return loadMode; }
    bool isCompleted() const { return completed_; }
    engine::Node* getView() const { return view; }
    engine::ui::Text* getPercentText() const { return percentText; }
    engine::Node* getLoadingIcon() const { return loadingIcon; }

    bool init() override;

protected:
    LoadingScene();
    void initView();

    // Where every image goes: the texture cache, loaded asynchronously. Tests take the requests themselves.
    virtual void requestImage(const std::string& path);
    // The start-up worker: sounds, configuration, saved data, each report through increaseLoadedCount().
    virtual void startHomeWorker();

    std::function<void()> onComplete;
    float waitTime = 0.f;
    int loadMode = 0;
    int shownPercent = 0;
    int totalCount = 0;
    engine::ui::Text* percentText = nullptr;  // inside view
    engine::Node* loadingIcon = nullptr;      // inside view
    engine::Node* view = nullptr;             // a child of the scene

private:
    // What the texture callbacks and the worker share with the scene. They hold it by shared pointer, so a
    // report that arrives after the scene has gone lands here and nowhere else.
    struct Progress {
        std::mutex mutex;
        int loadedCount = 0;
    };
    struct Worker;
    static void report(Progress& progress);
    // True once the worker is not running; false when it still ran at the time limit.
    static bool finish(Worker& worker);
    // Start-up workers not yet known to be over. Main thread only.
    static std::vector<std::shared_ptr<Worker>>& workers();

    std::shared_ptr<Progress> progress_;
    std::shared_ptr<Worker> worker_;
    bool completed_ = false;
    bool waitsForSteps_ = false;
};

}  // namespace kavro
