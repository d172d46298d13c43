/*
 * Drives a recorded run through the live game with cursors that move forward only: nextTouch_ over
 * the touches, timeRun_ over the stretches of equal frame time, nextCheckpoint_ over the hashes,
 * each measured against frame_. In a frame the caller takes frameTime(), then calls
 * feedBeforeFrame(), feedInFrame() and endFrame(), and the last of these alone advances frame_.
 * endFrame() also starts the run through begin() once a scene exists and closes it through end().
 * From then on feeding does nothing and frame times are the live ones again.
 */
#include "game/replay/ReplayPlayer.h"

#include <cinttypes>
#include <cstdio>

#include "engine/core/Director.h"
#include "engine/input/EventDispatcher.h"
#include "game/app/GameUtils.h"
#include "game/model/GameModel.h"
#include "game/replay/StateHash.h"
#include "game/world/GameScene.h"

namespace kavro {

ReplayPlayer::ReplayPlayer(Replay replay, std::string name) : replay_(std::move(replay)), name_(std::move(name)) {}

ReplayPlayer::~ReplayPlayer() {
    detach();
}

void ReplayPlayer::attach() {
    // The lambda holds this, so the filter must be gone before the player is; the destructor sees
    // to that. injecting_ is true only inside feed().
    engine::EventDispatcher::getInstance().setTouchFilter(
        [this](engine::TouchPhase, int, const engine::Vec2&) { return injecting_; });
    attached_ = true;
}

void ReplayPlayer::detach() {
    // A player that never attached leaves the filter alone, which may belong to somebody else.
    if (!attached_) return;
    engine::EventDispatcher::getInstance().setTouchFilter(nullptr);
    attached_ = false;
}

float ReplayPlayer::frameTime(float live) const {
    if (state_ != State::PLAYING || timeRun_ >= replay_.frameTimes.size()) return live;
    return replay_.frameTimes[timeRun_].dt;
}

void ReplayPlayer::feed(uint8_t slot) {
    if (state_ != State::PLAYING) return;
    engine::EventDispatcher& ed = engine::EventDispatcher::getInstance();
    injecting_ = true;
    while (nextTouch_ < replay_.touches.size()) {
        const Replay::Touch& t = replay_.touches[nextTouch_];
        // Touches lie in the order they came, so the first one of another frame or slot ends the
        // batch and waits for a later call. With (5, before), (5, in), (6, before), frame 5 gives
        // one touch to each feed and keeps the third. A touch still waiting when its frame has
        // passed would hold up all later ones, so both feeds are due in every frame.
        if (t.frame != frame_ || t.slot != slot) break;
        ++nextTouch_;
        const engine::Vec2 at(t.x, t.y);
        switch (static_cast<engine::TouchPhase>(t.phase)) {
            case engine::TouchPhase::BEGAN:
                ed.touchBegan(t.id, at);
                break;
            case engine::TouchPhase::MOVED:
                ed.touchMoved(t.id, at);
                break;
            case engine::TouchPhase::ENDED:
                ed.touchEnded(t.id, at);
                break;
            case engine::TouchPhase::CANCELLED:
                ed.touchCancelled(t.id, at);
                break;
        }
    }
    injecting_ = false;
}

void ReplayPlayer::feedBeforeFrame() {
    feed(Replay::BEFORE_FRAME);
}

void ReplayPlayer::feedInFrame() {
    feed(Replay::IN_FRAME);
}

void ReplayPlayer::begin() {
    GameModel* model = GameModel::getInstance();
    if (GameUtils::SCREEN_W != replay_.screenWidth || GameUtils::SCREEN_H != replay_.screenHeight) {
        char line[200];
        std::snprintf(
            line, sizeof line, "replay %s: recorded on a screen of %.2f x %.2f design units, this one is %.2f x %.2f",
            name_.c_str(), replay_.screenWidth, replay_.screenHeight, GameUtils::SCREEN_W, GameUtils::SCREEN_H);
        end(State::FAILED, line);
        return;
    }
    // ReplayRecorder::start() reads the generator at this same point, the end of the frame that
    // made the scene, so numbers drawn while building the scene do not matter.
    GameUtils::setRandomState(replay_.randomState);
    model->firstPlayHints = replay_.firstPlayHints;
    model->scoredStageCount = replay_.scoredStageCount;
    // A negative stage turns into a huge index here and fails the bounds check.
    const auto stage = static_cast<size_t>(model->currentStage);
    if (stage < model->normalScores.size()) model->normalScores[stage] = IntVal(replay_.normalScore);
    state_ = State::PLAYING;
}

void ReplayPlayer::end(State state, const std::string& message) {
    state_ = state;
    message_ = message;
    engine::Director::getInstance()->end();
}

void ReplayPlayer::endFrame() {
    if (state_ == State::WAITING) {
        // The frame that first shows the scene is not counted, so the next one is frame 0, as in
        // the recording.
        if (GameModel::getInstance()->gameScene)
            begin();
        else if (++waited_ > MAX_WAIT_FRAMES)
            end(State::FAILED,
                "replay " + name_ + ": the stage did not start within " + std::to_string(MAX_WAIT_FRAMES) + " frames");
        return;
    }
    if (state_ != State::PLAYING) return;
    // Compared before frame_ moves on, because the recorder stores the index of the frame just
    // finished: the first regular checkpoint is frame 59, not 60.
    if (nextCheckpoint_ < replay_.checkpoints.size() && replay_.checkpoints[nextCheckpoint_].frame == frame_) {
        const uint64_t want = replay_.checkpoints[nextCheckpoint_].hash;
        const uint64_t got = StateHash::of(GameModel::getInstance()->gameScene);
        if (got != want) {
            char line[240];
            std::snprintf(line, sizeof line,
                          "replay %s: state differs at frame %" PRIu32 " (checkpoint %zu of %zu): hash %016" PRIx64
                          ", recorded %016" PRIx64,
                          name_.c_str(), frame_, nextCheckpoint_ + 1, replay_.checkpoints.size(), got, want);
            end(State::DIFFERS, line);
            return;
        }
        ++matched_;
        ++nextCheckpoint_;
    }
    ++frame_;
    // With stretches of 3 and 2 frames, the second begins when frame_ reaches 3 (3 - 0 >= 3) and
    // is used up at 5 (5 - 3 >= 2). One step a frame is enough as long as no stretch is empty.
    if (timeRun_ < replay_.frameTimes.size() && frame_ - timeRunStart_ >= replay_.frameTimes[timeRun_].frames) {
        timeRunStart_ += replay_.frameTimes[timeRun_].frames;
        ++timeRun_;
    }
    if (frame_ < replay_.frameCount) return;
    // A run that ended by leaving the scene has no checkpoint at its end: of 130 frames the last
    // hash is at frame 119, and this score is the only check on the ten after it.
    const int32_t score = GameModel::getInstance()->score.getVal();
    if (score != replay_.score) {
        end(State::DIFFERS, "replay " + name_ + ": every checkpoint matched but the score is " + std::to_string(score) +
                                ", recorded " + std::to_string(replay_.score));
        return;
    }
    end(State::MATCHED, "replay " + name_ + ": " + std::to_string(frame_) + " frames, all " + std::to_string(matched_) +
                            " checkpoints match, score " + std::to_string(score));
}

}  // namespace kavro
