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
typedef struct _Mix_Music Mix_Music;

namespace engine {

// SDL2_mixer: effects are decoded chunks, each on its own mixer channel. A
// sound longer than kStreamSeconds (a music track) is streamed from its file
// through the mixer's one music stream instead of being held decoded (a
// minute of float stereo is 20 MB); should a second long sound start while
// the stream is taken, it falls back to a chunk. Positions come from our own
// clock, since the mixer does not report them for chunks. The summed mix goes
// through an AudioLimiter on its way to the device.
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
    static constexpr double kStreamSeconds = 10.0;

    // Whether the instance plays from the music stream (for tests and diagnostics).
    bool isStreamed(int id);

private:
    using Clock = std::chrono::steady_clock;

    struct Instance {
        int channel = -1;
        Mix_Chunk* chunk = nullptr;
        Mix_Music* music = nullptr;  // streamed instead of a chunk
        double duration = 0.0;
        double played = 0.0;  // seconds played before the current run
        Clock::time_point runningSince;
        float volume = 1.f;
        bool loop = false;
        bool paused = false;
    };

    Mix_Chunk* load(const std::string& path, std::string& error);
    // Long sounds stream; the length comes from the file's headers, once per file.
    bool streams(const std::string& path);
    Mix_Music* loadMusic(const std::string& path, std::string& error);
    bool playStreamed(int id, const std::string& path, bool loop, float volume, std::string& error);
    void haltMusic();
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
    std::unordered_map<std::string, Mix_Music*> musics_;
    std::unordered_map<std::string, double> lengths_;  // seconds by the headers, -1 unreadable
    int musicOwner_ = -1;                              // the instance on the music stream
    std::map<int, Instance> instances_;
    std::vector<int> channelOwner_;
    AudioLimiter limiter_;  // touched only by open() and, once installed, the audio thread
};

}  // namespace engine
