/*
 * Plays sounds through a replaceable backend and keeps track of the instances it has handed out.
 * The public calls lock one mutex around the shared state and, where they take an id, check it
 * against the live list before the backend sees it. Finished sounds are noticed only when asked
 * about: starting a sound, counting and pausing all drop them from the list. File names are
 * resolved to full paths once and cached until the search paths change.
 */
#include "engine/platform/AudioEngine.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <mutex>
#include <set>
#include <unordered_map>
#include <vector>

#include "engine/core/Log.h"
#include "engine/platform/AudioBackend.h"
#include "engine/platform/FileUtils.h"

namespace engine {

namespace {

constexpr int kDefaultMaxInstances = 32;
// Copies of one sound started together add up in phase: two are one sound 6 dB louder, and a salvo of them is
// what clips the mix. A copy started while others of the same sound are this young is turned down instead.
constexpr double kTogetherSeconds = 0.04;
constexpr float kTogetherGain = 0.4f;

struct LiveSound {
    int id;
    size_t sound;  // hash of the full path
    // Kept so that togetherVolume() can pass over looping sounds.
    bool loop;
};

struct AudioEngineState {
    std::mutex mutex;
    // Not owned: it is let go in several places but never deleted here.
    AudioBackend* backend = nullptr;
    int maxInstances = kDefaultMaxInstances;
    int nextId = 0;
    std::vector<LiveSound> live;     // ids handed out and not yet seen gone
    std::vector<int> pausedByAll;    // what pauseAll paused, the only instances resumeAll resumes
    std::set<std::string> reported;  // files already complained about, one line each
    // Name -> full path, so an effect played many times a second is not searched for each time.
    std::unordered_map<std::string, std::string> resolved;
    uint64_t resolvedVersion = 0;  // FileUtils search paths the cache was filled under
};

// The mutex inside is not recursive, so the public methods take it and the helpers below must not.
// A helper that asks the backend something also counts on its caller having checked it for null.
AudioEngineState& st() {
    static AudioEngineState s;
    return s;
}

void reportOnce(AudioEngineState& s, const std::string& key, const std::string& message) {
    // Only the first message for a key is logged, even if a later one differs. The keys survive a
    // change of backend and end(); reset() clears them.
    if (s.reported.insert(key).second) Log::warning("audio: %s", message.c_str());
}

// Forgets the instances the backend has finished with. Caller holds the mutex.
void prune(AudioEngineState& s) {
    s.live.erase(
        std::remove_if(s.live.begin(), s.live.end(),
                       [&](const LiveSound& l) { return s.backend->state(l.id) == AudioBackend::State::GONE; }),
        s.live.end());
}

std::vector<LiveSound>::iterator findLive(AudioEngineState& s, int id) {
    return std::find_if(s.live.begin(), s.live.end(), [id](const LiveSound& l) { return l.id == id; });
}

bool isLive(AudioEngineState& s, int id) {
    return findLive(s, id) != s.live.end();
}

// The volume for one more copy of `sound`, after those of it that have only just started.
float togetherVolume(AudioEngineState& s, size_t sound, float volume) {
    for (const LiveSound& l : s.live) {
        // A looping sound's position returns to zero on each round, so it would look freshly
        // started again and again.
        if (l.sound != sound || l.loop) continue;
        const double at = s.backend->position(l.id);
        // The gain multiplies per young copy: at volume 1, three copies started together play at
        // 1, 0.4 and 0.16. The lower bound leaves out the -1 of an unknown id.
        if (at >= 0.0 && at < kTogetherSeconds) volume *= kTogetherGain;
    }
    return volume;
}

// Full path of a sound, or "" after one log line.
const std::string& resolve(AudioEngineState& s, const std::string& path) {
    // Static, because the function returns a reference and an empty result has no map entry to
    // refer to.
    static const std::string kNone;
    uint64_t version = FileUtils::getInstance().searchPathsVersion();
    if (version != s.resolvedVersion) {
        s.resolved.clear();
        s.resolvedVersion = version;
    }
    auto it = s.resolved.find(path);
    if (it != s.resolved.end()) return it->second;
    std::string full = FileUtils::getInstance().fullPathForFilename(path);
    // A miss is not cached, so a file that turns up later is found, at the price of a new search
    // on each try.
    if (full.empty()) {
        reportOnce(s, path, "cannot find '" + path + "'");
        return kNone;
    }
    // The reference stays valid while the map grows, but not once the entry is erased or the map
    // cleared; callers use it under the same lock.
    return s.resolved.emplace(path, std::move(full)).first->second;
}

}  // namespace

void AudioEngine::setBackend(AudioBackend* backend) {
    AudioEngineState& s = st();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.backend = backend;
    // The old instances mean nothing to the new backend. nextId is not reset, so an id the game
    // still holds does not soon match a new sound.
    s.live.clear();
    s.pausedByAll.clear();
    s.resolved.clear();
}

AudioBackend* AudioEngine::getBackend() {
    AudioEngineState& s = st();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.backend;
}

int AudioEngine::play2d(const std::string& path, bool loop, float volume) {
    AudioEngineState& s = st();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.backend) return INVALID_AUDIO_ID;
    // Finished sounds must go before the limit is checked, or they would still take up places.
    prune(s);
    if (static_cast<int>(s.live.size()) >= s.maxInstances) return INVALID_AUDIO_ID;
    const std::string& full = resolve(s, path);
    if (full.empty()) return INVALID_AUDIO_ID;
    int id = s.nextId;
    // Goes from 2147483647 back to 0 instead of overflowing, so ids stay non-negative. A failed
    // start uses up its id too.
    s.nextId = s.nextId == 0x7fffffff ? 0 : s.nextId + 1;
    const size_t sound = std::hash<std::string>()(full);
    // Worked out before the new instance joins the live list, so it does not count itself.
    const float gain = loop ? volume : togetherVolume(s, sound, volume);
    std::string error;
    if (!s.backend->play(id, full, loop, std::clamp(gain, 0.f, 1.f), error)) {
        reportOnce(s, full, error);
        return INVALID_AUDIO_ID;
    }
    s.live.push_back(LiveSound{id, sound, loop});
    return id;
}

void AudioEngine::stop(int audioId) {
    AudioEngineState& s = st();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.backend || !isLive(s, audioId)) return;
    s.backend->stop(audioId);
    // The id may remain in pausedByAll; resumeAll() checks for live ids and passes over it.
    s.live.erase(findLive(s, audioId));
}

void AudioEngine::stopAll() {
    AudioEngineState& s = st();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.backend) return;
    s.backend->stopAll();
    s.live.clear();
    s.pausedByAll.clear();
}

void AudioEngine::pause(int audioId) {
    AudioEngineState& s = st();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.backend && isLive(s, audioId)) s.backend->pause(audioId);
}

void AudioEngine::pauseAll() {
    AudioEngineState& s = st();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.backend) return;
    prune(s);
    for (const LiveSound& l : s.live) {
        // Noted before the backend pauses, when playing and paused sounds can still be told apart.
        // The list is added to, not replaced, so a second pauseAll() keeps what the first one
        // noted.
        if (s.backend->state(l.id) == AudioBackend::State::PLAYING) s.pausedByAll.push_back(l.id);
    }
    s.backend->pauseAll();
}

void AudioEngine::resume(int audioId) {
    AudioEngineState& s = st();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.backend && isLive(s, audioId)) s.backend->resume(audioId);
}

void AudioEngine::resumeAll() {
    AudioEngineState& s = st();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.backend) return;
    // One paused on its own (a game's pause, muted music) stays paused.
    for (int id : s.pausedByAll) {
        if (isLive(s, id)) s.backend->resume(id);
    }
    s.pausedByAll.clear();
}

AudioEngine::AudioState AudioEngine::getState(int audioId) {
    AudioEngineState& s = st();
    std::lock_guard<std::mutex> lock(s.mutex);
    // A sound that has finished and an id that was never handed out both read as ERROR.
    if (!s.backend || !isLive(s, audioId)) return AudioState::ERROR;
    switch (s.backend->state(audioId)) {
        case AudioBackend::State::PLAYING:
            return AudioState::PLAYING;
        case AudioBackend::State::PAUSED:
            return AudioState::PAUSED;
        case AudioBackend::State::GONE:
            break;
    }
    // Reached only for GONE, so asking about a finished sound also frees its place.
    s.live.erase(findLive(s, audioId));
    return AudioState::ERROR;
}

float AudioEngine::getCurrentTime(int audioId) {
    AudioEngineState& s = st();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.backend || !isLive(s, audioId)) return -1.f;
    return static_cast<float>(s.backend->position(audioId));
}

float AudioEngine::getDuration(int audioId) {
    AudioEngineState& s = st();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.backend || !isLive(s, audioId)) return -1.f;
    return static_cast<float>(s.backend->duration(audioId));
}

void AudioEngine::setVolume(int audioId, float volume) {
    AudioEngineState& s = st();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.backend && isLive(s, audioId)) s.backend->setVolume(audioId, std::clamp(volume, 0.f, 1.f));
}

float AudioEngine::getVolume(int audioId) {
    AudioEngineState& s = st();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.backend || !isLive(s, audioId)) return -1.f;
    return s.backend->volume(audioId);
}

// Takes no instance id and does not count towards the limit. False covers a missing backend, a
// file not found and a failed load; the last two are logged once each.
bool AudioEngine::preload(const std::string& path) {
    AudioEngineState& s = st();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.backend) return false;
    const std::string& full = resolve(s, path);
    if (full.empty()) return false;
    std::string error;
    if (!s.backend->preload(full, error)) {
        reportOnce(s, full, error);
        return false;
    }
    return true;
}

void AudioEngine::uncache(const std::string& path) {
    AudioEngineState& s = st();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.backend) return;
    auto it = s.resolved.find(path);
    // Copied, because erasing the entry below would leave a reference dangling. Going round
    // resolve() also means an unknown name is not logged here.
    std::string full = it != s.resolved.end() ? it->second : FileUtils::getInstance().fullPathForFilename(path);
    if (it != s.resolved.end()) s.resolved.erase(it);
    if (!full.empty()) s.backend->uncache(full);
}

void AudioEngine::uncacheAll() {
    AudioEngineState& s = st();
    std::lock_guard<std::mutex> lock(s.mutex);
    // The cached names go even when there is no backend to tell.
    s.resolved.clear();
    if (s.backend) s.backend->uncacheAll();
}

bool AudioEngine::setMaxAudioInstance(int n) {
    if (n < 1) return false;
    AudioEngineState& s = st();
    std::lock_guard<std::mutex> lock(s.mutex);
    // Lowering the limit stops nothing that is running; play2d() refuses new sounds until enough
    // have ended.
    s.maxInstances = n;
    return true;
}

int AudioEngine::getMaxAudioInstance() {
    AudioEngineState& s = st();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.maxInstances;
}

int AudioEngine::getPlayingAudioCount() {
    AudioEngineState& s = st();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.backend) return 0;
    prune(s);
    // Paused sounds are counted too, since only those the backend reports as GONE were dropped.
    return static_cast<int>(s.live.size());
}

void AudioEngine::end() {
    AudioEngineState& s = st();
    std::lock_guard<std::mutex> lock(s.mutex);
    // A second call finds no backend and does nothing, and play2d() refuses from here on until a
    // backend is set again.
    if (!s.backend) return;
    s.backend->stopAll();
    s.backend->uncacheAll();
    s.backend->shutdown();
    s.backend = nullptr;
    s.live.clear();
    s.pausedByAll.clear();
    s.resolved.clear();
}

// Unlike end(), lets go of the backend without calling it, and also restores the instance limit
// and the once-only log messages. The id counter carries on.
void AudioEngine::reset() {
    AudioEngineState& s = st();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.backend = nullptr;
    s.live.clear();
    s.pausedByAll.clear();
    s.maxInstances = kDefaultMaxInstances;
    s.reported.clear();
    s.resolved.clear();
}

}  // namespace engine
