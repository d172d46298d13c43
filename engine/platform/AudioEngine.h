#pragma once

#include <string>

namespace engine {

class AudioBackend;

// Sound by instance id over whichever AudioBackend the platform provides.
// Without a backend every call is a harmless no-op (play2d -> INVALID_AUDIO_ID,
// getState -> ERROR). Safe to call from any thread (the loading worker preloads).
class AudioEngine {
public:
    static constexpr int INVALID_AUDIO_ID = -1;

    enum class AudioState { ERROR = -1, INITIALIZING, PLAYING, PAUSED };

    // The backend is not owned; pass nullptr to detach (stops nothing).
    static void setBackend(AudioBackend* backend);
    static AudioBackend* getBackend();

    // `path` is resolved through FileUtils. Fails (INVALID_AUDIO_ID, one log
    // line per file) when the file is missing or unreadable, or when
    // getMaxAudioInstance() instances are already live.
    // A non-looping sound started while copies of it are still in their first
    // 40 ms plays at 0.4 of `volume` per such copy: copies in phase only add level.
    static int play2d(const std::string& path, bool loop = false, float volume = 1.f);
    static void stop(int audioId);
    static void stopAll();
    static void pause(int audioId);
    // For the application going to the background and back: resumeAll resumes
    // only what pauseAll paused, so an instance paused on its own stays paused.
    static void pauseAll();
    static void resume(int audioId);
    static void resumeAll();

    // A finished non-looping instance, a stopped one or an unknown id: ERROR.
    static AudioState getState(int audioId);
    // Seconds; -1 for an unknown id.
    static float getCurrentTime(int audioId);
    static float getDuration(int audioId);
    static void setVolume(int audioId, float volume);
    static float getVolume(int audioId);

    static bool preload(const std::string& path);
    static void uncache(const std::string& path);
    static void uncacheAll();

    // n >= 1; false (and no change) otherwise.
    static bool setMaxAudioInstance(int n);
    static int getMaxAudioInstance();
    // Instances still playing or paused.
    static int getPlayingAudioCount();

    // Stops everything, drops the cache, shuts the backend down and detaches it.
    static void end();

    // Detaches the backend and restores the defaults, without touching the backend. For fixtures.
    static void reset();
};

}  // namespace engine
