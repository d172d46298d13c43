#pragma once

#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/platform/AudioBackend.h"

namespace engine {

// No device: instances live on a virtual clock moved by advanceTo(). Durations
// come from the real files' headers, so a sound ends exactly when it would.
class HeadlessAudio : public AudioBackend {
public:
    HeadlessAudio() = default;
    // Detaches itself from AudioEngine if still attached, so no call lands on a dead device.
    ~HeadlessAudio() override;

    bool preload(const std::string& path, std::string& error) override;
    void uncache(const std::string& path) override;
    void uncacheAll() override;

    bool play(int id, const std::string& path, bool loop, float volume, std::string& error) override;
    void stop(int id) override;
    void stopAll() override;
    void pause(int id) override;
    void resume(int id) override;
    void pauseAll() override;
    void resumeAll() override;

    State state(int id) override;
    double position(int id) override;
    double duration(int id) override;
    void setVolume(int id, float volume) override;
    float volume(int id) override;

    void shutdown() override;

    // Moves the virtual clock to `seconds`. Playing instances advance by the
    // difference; a clock that goes back (backend reopened) only resets it.
    void advanceTo(double seconds);
    double now() const;

    // The paths started since construction or clearPlayLog(), oldest first; the last kPlayLogSize only.
    std::vector<std::string> playLog() const;
    void clearPlayLog();
    size_t liveInstances() const;

    // What a device would have been told, on the virtual clock: enough to render the mix a run would have
    // made (a whole stage's worth, offline). Off until asked for, and then only grows.
    struct Event {
        enum class Kind { PLAY, STOP, STOP_ALL, PAUSE, RESUME, PAUSE_ALL, RESUME_ALL, VOLUME };
        double time = 0.0;
        Kind kind = Kind::PLAY;
        int id = -1;
        std::string path;  // PLAY only
        bool loop = false;
        float volume = 1.f;  // PLAY and VOLUME
    };
    void recordEvents(bool on);
    std::vector<Event> events() const;

    static constexpr size_t kPlayLogSize = 4096;

private:
    struct Instance {
        double duration = 0.0;
        double position = 0.0;
        float volume = 1.f;
        bool loop = false;
        bool paused = false;
    };

    bool durationOf(const std::string& path, double& seconds, std::string& error);
    void note(Event::Kind kind, int id, float volume = 1.f);

    mutable std::mutex mutex_;
    std::unordered_map<std::string, double> durations_;
    std::map<int, Instance> instances_;
    std::deque<std::string> playLog_;
    std::vector<Event> events_;
    bool recording_ = false;
    double clock_ = 0.0;
    bool shutDown_ = false;
};

}  // namespace engine
