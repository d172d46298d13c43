#pragma once

#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/backends/desktop/AudioLimiter.h"
#include "engine/platform/AudioBackend.h"

struct Mix_Chunk;

namespace engine {

// SDL2_mixer: every sound is a decoded chunk on its own mixer channel (music
// included, looped on its channel), so one code path serves both. Positions
// come from our own clock, since the mixer does not report them for chunks.
// The summed mix goes through an AudioLimiter on its way to the device.
class DesktopAudio : public AudioBackend {
public:
    DesktopAudio() = default;
    // Shuts down and detaches itself from AudioEngine if still attached.
    ~DesktopAudio() override;

    // Opens the audio device (SDL_AUDIODRIVER=dummy works); false with a reason.
    bool open(std::string& error);
    bool isOpen() const;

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

    static constexpr int kChannels = 32;

private:
    using Clock = std::chrono::steady_clock;

    struct Instance {
        int channel = -1;
        Mix_Chunk* chunk = nullptr;
        double duration = 0.0;
        double played = 0.0;  // seconds played before the current run
        Clock::time_point runningSince;
        float volume = 1.f;
        bool loop = false;
        bool paused = false;
    };

    Mix_Chunk* load(const std::string& path, std::string& error);
    double chunkSeconds(const Mix_Chunk* chunk) const;
    // The instance if the mixer still plays it; forgets it otherwise.
    Instance* live(int id);
    void pauseInstance(Instance& inst);
    void resumeInstance(Instance& inst);
    void haltChunk(Mix_Chunk* chunk);
    // The mixer's post-mix hook, on the audio thread.
    static void limitMix(void* self, unsigned char* stream, int len);

    mutable std::mutex mutex_;
    bool open_ = false;
    bool ownsSubsystem_ = false;
    int frequency_ = 0;
    int bytesPerFrame_ = 0;
    std::unordered_map<std::string, Mix_Chunk*> chunks_;
    std::map<int, Instance> instances_;
    std::vector<int> channelOwner_;
    AudioLimiter limiter_;  // touched only by open() and, once installed, the audio thread
};

}  // namespace engine
