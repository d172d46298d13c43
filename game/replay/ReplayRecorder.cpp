/*
 * Builds one Replay at a time in run_, fed from two sides: the touch filter appends touches, while
 * endFrame() adds the frame time, counts the frame and takes the state hashes. endFrame() opens a
 * run through start() when it meets a new scene, and close() fills in the result and calls the
 * callback. frameCount is both the number of finished frames and the index of the running one, so
 * a frame's touches have to arrive before its endFrame().
 */
#include "game/replay/ReplayRecorder.h"

#include <cstring>

#include "engine/input/EventDispatcher.h"
#include "game/app/GameUtils.h"
#include "game/model/ConfigDigest.h"
#include "game/model/GameModel.h"
#include "game/replay/StateHash.h"
#include "game/stage/InGame.h"
#include "game/world/GameScene.h"

namespace kavro {

namespace {

// Compares bits, not values: 0.0 and -0.0 stay apart and a NaN equals itself, so the replay gets
// back exactly the time that was recorded.
bool sameBits(float a, float b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

}  // namespace

ReplayRecorder::~ReplayRecorder() {
    detach();
}

void ReplayRecorder::attach() {
    engine::EventDispatcher::getInstance().setTouchFilter(
        [this](engine::TouchPhase phase, int id, const engine::Vec2& at) { return onTouch(phase, id, at); });
    attached_ = true;
}

void ReplayRecorder::detach() {
    if (!attached_) return;
    engine::EventDispatcher::getInstance().setTouchFilter(nullptr);
    attached_ = false;
}

bool ReplayRecorder::onTouch(engine::TouchPhase phase, int id, const engine::Vec2& location) {
    if (recording_) {
        Replay::Touch t;
        t.frame = run_.frameCount;
        t.phase = static_cast<uint8_t>(phase);
        t.slot = inFrame_ ? Replay::IN_FRAME : Replay::BEFORE_FRAME;
        t.id = id;
        t.x = location.x;
        t.y = location.y;
        run_.touches.push_back(t);
    }
    return true;
}

void ReplayRecorder::start(const GameScene* scene) {
    const GameModel* model = GameModel::getInstance();
    run_ = Replay();
    // Sized for ten minutes of a windowed run, where nearly every frame has a time of its own.
    run_.frameTimes.reserve(36000);
    run_.touches.reserve(16384);
    run_.checkpoints.reserve(1024);
    run_.configDigest = referenceConfigDigest();
    // The model counts stages from 0, the replay from 1.
    run_.stage = model->currentStage + 1;
    run_.mode = model->playMode == 2 ? 2 : 1;
    run_.bossReplay = model->isBossReplay;
    run_.firstPlayHints = model->firstPlayHints;
    run_.scoredStageCount = model->scoredStageCount;
    const auto stage = static_cast<size_t>(model->currentStage);
    run_.normalScore = stage < model->normalScores.size() ? model->normalScores[stage].getVal() : 0;
    run_.seed = seed_;
    run_.randomState = GameUtils::randomState();
    run_.screenWidth = GameUtils::SCREEN_W;
    run_.screenHeight = GameUtils::SCREEN_H;
    scene_ = scene;
    recording_ = true;
}

void ReplayRecorder::checkpoint(const GameScene* scene) {
    // endFrame() has already counted the frame, so a count of 60 gives index 59. Calling this with
    // a count of 0 would wrap around.
    const uint32_t frame = run_.frameCount - 1;
    if (!run_.checkpoints.empty() && run_.checkpoints.back().frame == frame) return;
    run_.checkpoints.push_back({frame, StateHash::of(scene)});
}

void ReplayRecorder::close(const GameScene* scene) {
    // Cleared first, so touches that come while the callback runs are not added to the finished
    // run.
    recording_ = false;
    scene_ = nullptr;
    if (run_.frameCount == 0) return;
    const InGame* stageRun = scene ? scene->getStageRun() : nullptr;
    run_.won = stageRun && stageRun->stageWon;
    run_.score = GameModel::getInstance()->score.getVal();
    run_.finalScore = run_.won ? stageRun->lastFinalScore : 0.f;
    // Touches given after the last frame never reached the run.
    while (!run_.touches.empty() && run_.touches.back().frame >= run_.frameCount) run_.touches.pop_back();
    ++runsDone_;
    // The callback gets a reference to run_, which the next start() overwrites; whoever needs the
    // run longer must copy it.
    if (onRunDone_) onRunDone_(run_);
}

void ReplayRecorder::endFrame(float rawDt) {
    const GameScene* scene = GameModel::getInstance()->gameScene;
    // The old scene may be gone by now, so its pointer is only compared, and the run closes as not
    // won. A new scene can start its own run in this same call.
    if (recording_ && scene != scene_) close(nullptr);
    if (!recording_) {
        // lastSeen_ keeps a scene whose run is over from being recorded again while it still shows
        // the result.
        if (scene && scene != lastSeen_) start(scene);
        lastSeen_ = scene;
        return;
    }
    if (run_.frameCount >= ReplayFile::MAX_FRAMES) {
        close(scene);
        return;
    }
    if (!run_.frameTimes.empty() && sameBits(run_.frameTimes.back().dt, rawDt))
        ++run_.frameTimes.back().frames;
    else
        run_.frameTimes.push_back({1, rawDt});
    ++run_.frameCount;
    const InGame* stageRun = scene->getStageRun();
    const bool over = stageRun && stageRun->isStageOver;
    // The deciding frame gets a hash even off the interval, and it must be taken before close().
    if (run_.frameCount % ReplayFile::CHECKPOINT_INTERVAL == 0 || over) checkpoint(scene);
    if (over) close(scene);
}

void ReplayRecorder::finish() {
    if (!recording_) return;
    const GameScene* scene = GameModel::getInstance()->gameScene;
    close(scene == scene_ ? scene : nullptr);
}

}  // namespace kavro
