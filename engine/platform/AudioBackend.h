#pragma once

#include <string>

namespace engine {

// The device side of audio. AudioEngine hands out the instance ids and passes
// them down, so a backend never invents ids of its own. Paths are full paths
// (already resolved through FileUtils). Every call with an id the backend does
// not know is a harmless no-op.
class AudioBackend {
public:
    enum class State { GONE, PLAYING, PAUSED };

    virtual ~AudioBackend() = default;

    // Loads and keeps the sound; false with a one-line reason naming the file.
    virtual bool preload(const std::string& path, std::string& error) = 0;
    virtual void uncache(const std::string& path) = 0;
    virtual void uncacheAll() = 0;

    // Starts instance `id` from the beginning; false with a one-line reason.
    virtual bool play(int id, const std::string& path, bool loop, float volume, std::string& error) = 0;
    virtual void stop(int id) = 0;
    virtual void stopAll() = 0;
    virtual void pause(int id) = 0;
    virtual void resume(int id) = 0;
    virtual void pauseAll() = 0;
    virtual void resumeAll() = 0;

    // A non-looping instance that reached its end is GONE.
    virtual State state(int id) = 0;
    // Seconds into the sound (wraps for a looping one); -1 for an unknown id.
    virtual double position(int id) = 0;
    // Length of the sound in seconds; -1 for an unknown id.
    virtual double duration(int id) = 0;
    // 0..1
    virtual void setVolume(int id, float volume) = 0;
    virtual float volume(int id) = 0;

    // Stops everything and releases the device; later calls are no-ops.
    virtual void shutdown() = 0;
};

}  // namespace engine
