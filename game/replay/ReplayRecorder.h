#pragma once

#include <cstdint>
#include <functional>

#include "engine/core/Math.h"
#include "engine/input/Touch.h"
#include "game/replay/ReplayFile.h"

namespace kavro {

class GameScene;

// Records every stage run of the process as it is played, by a hand, a touch script or the pilot: it watches
// the touches the event dispatcher is given and, once a frame, the frame time and the state. A run starts in
// the frame its stage scene is made (frame 0 is the next one) and ends when the result shows, when the scene is
// left, or at shutdown; each finished run is handed to the callback.
class ReplayRecorder {
public:
    using RunDone = std::function<void(const Replay&)>;

    ReplayRecorder() = default;
    ~ReplayRecorder();
    ReplayRecorder(const ReplayRecorder&) = delete;
    ReplayRecorder& operator=(const ReplayRecorder&) = delete;

    // Watches the event dispatcher until detach().
    void attach();
    void detach();

    void setSeed(int64_t seed) { seed_ = seed; }
    void setOnRunDone(RunDone fn) { onRunDone_ = std::move(fn); }

    // Touches that come while this is on were given during the frame (the pilot's, from a frame hook), the
    // others before it.
    void setInFrame(bool on) { inFrame_ = on; }
    // Once a frame, after every hook that may touch; `rawDt` is the frame time before the time scale.
    void endFrame(float rawDt);
    // Shutdown: a run under way ends as it stands.
    void finish();

    bool isRecording() const { return recording_; }
    // Runs handed to the callback so far.
    int runsDone() const { return runsDone_; }
    uint32_t frames() const { return run_.frameCount; }

private:
    bool onTouch(engine::TouchPhase phase, int id, const engine::Vec2& location);
    void start(const GameScene* scene);
    void checkpoint(const GameScene* scene);
    void close(const GameScene* scene);

    Replay run_;
    RunDone onRunDone_;
    int64_t seed_ = -1;
    const GameScene* scene_ = nullptr;     // the scene being recorded
    const GameScene* lastSeen_ = nullptr;  // the last stage scene seen, recorded or not
    int runsDone_ = 0;
    bool recording_ = false;
    bool inFrame_ = false;
    bool attached_ = false;
};

}  // namespace kavro
