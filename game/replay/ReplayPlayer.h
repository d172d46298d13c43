#pragma once

#include <cstdint>
#include <string>

#include "engine/core/Math.h"
#include "engine/input/Touch.h"
#include "game/replay/ReplayFile.h"

namespace kavro {

// Plays a recorded stage run back: once the stage scene is made it sets the generator and the saved-data facts
// the run started from, then hands the game each recorded frame time and touch at the point of the frame where
// it came, shuts out live touches, and compares the state hash at every checkpoint. The run ends (the director
// is asked to end) at the first difference, or after the last frame.
class ReplayPlayer {
public:
    enum class State { WAITING, PLAYING, MATCHED, DIFFERS, FAILED };
    // Frames a run may take to reach its stage scene before the replay gives up.
    static constexpr uint32_t MAX_WAIT_FRAMES = 7200;

    // `name` names the replay in messages.
    ReplayPlayer(Replay replay, std::string name);
    ~ReplayPlayer();
    ReplayPlayer(const ReplayPlayer&) = delete;
    ReplayPlayer& operator=(const ReplayPlayer&) = delete;

    // Shuts out every touch but the replay's own until detach().
    void attach();
    void detach();

    // The frame time of the frame to come; `live` until the stage has begun.
    float frameTime(float live) const;
    // The touches of the frame to come that came before it; then, from a frame hook where the pilot would
    // touch, those that came during it.
    void feedBeforeFrame();
    void feedInFrame();
    // Once a frame, after every hook that may touch.
    void endFrame();

    State state() const { return state_; }
    bool isOver() const { return state_ == State::MATCHED || state_ == State::DIFFERS || state_ == State::FAILED; }
    // One line on how it went (empty while it plays).
    const std::string& message() const { return message_; }
    const Replay& replay() const { return replay_; }
    uint32_t framesPlayed() const { return frame_; }
    size_t checkpointsMatched() const { return matched_; }

private:
    void begin();
    void feed(uint8_t slot);
    void end(State state, const std::string& message);

    Replay replay_;
    std::string name_;
    State state_ = State::WAITING;
    std::string message_;
    uint32_t frame_ = 0;  // the frame to come (or running)
    uint32_t waited_ = 0;
    size_t nextTouch_ = 0;
    size_t nextCheckpoint_ = 0;
    size_t matched_ = 0;
    size_t timeRun_ = 0;  // the frame-time run of frame_
    uint32_t timeRunStart_ = 0;
    bool injecting_ = false;
    bool attached_ = false;
};

}  // namespace kavro
