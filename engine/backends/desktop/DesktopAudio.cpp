/*
 * Plays sounds through SDL_mixer by instance id, either as decoded chunks on mixer channels or
 * through the single music stream. play() picks the route from the file's length and records an
 * Instance and its owner; later calls look it up with live(), which drops a sound that has ended.
 * The public calls hold mutex_ and the private helpers expect it held already; it is not
 * recursive, so a helper must not call back into a public method. Cached audio is freed only after
 * whatever plays it has been halted.
 */
#include "engine/backends/desktop/DesktopAudio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>

#include "engine/platform/AudioEngine.h"
#include "engine/platform/AudioFileInfo.h"

namespace engine {

DesktopAudio::~DesktopAudio() {
    shutdown();
}

bool DesktopAudio::open(std::string& error) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (open_) return true;
    if (!SDL_WasInit(SDL_INIT_AUDIO)) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            error = std::string("cannot start SDL audio: ") + SDL_GetError();
            return false;
        }
        // Remembered so that shutdown() stops only a subsystem started here, not one the host
        // program had running.
        ownsSubsystem_ = true;
    }
    Mix_Init(MIX_INIT_MP3 | MIX_INIT_OGG);
    // Float, because the mixer sums float channels without clamping: the limiter then sees the true sum and
    // can turn it down, where 16-bit channels would already be clipped when it gets them.
    if (Mix_OpenAudio(44100, AUDIO_F32SYS, 2, 1024) != 0) {
        // The message is copied before the clean-up calls, which could replace it.
        error = std::string("cannot open the audio device: ") + Mix_GetError();
        Mix_Quit();
        if (ownsSubsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
        ownsSubsystem_ = false;
        return false;
    }
    int frequency = 0, channels = 0;
    Uint16 format = 0;
    // The device may settle on another rate or channel count than the one asked for, so the real
    // values are read back. Two float channels make 8 bytes per frame.
    Mix_QuerySpec(&frequency, &format, &channels);
    frequency_ = frequency;
    bytesPerFrame_ = channels * static_cast<int>(SDL_AUDIO_BITSIZE(format) / 8);
    // The hook treats the stream as floats, so it is installed for that format alone. The limiter
    // and bytesPerFrame_ must be set first, as the audio thread may call the hook at once.
    if (format == AUDIO_F32SYS) {
        limiter_.configure(frequency, channels);
        Mix_SetPostMix(&DesktopAudio::limitMix, this);
    }
    // The mixer stores a pause as the tick it happened at, so a pause at tick 0 would be lost.
    while (SDL_GetTicks64() == 0) SDL_Delay(1);
    Mix_AllocateChannels(kChannels);
    // One entry per channel holding the id of the instance on it, -1 for none.
    channelOwner_.assign(kChannels, -1);
    open_ = true;
    return true;
}

// Takes no lock on mutex_: the other methods hold it while they call into the mixer, which waits
// for the audio callback, so locking here could deadlock. A buffer of 8192 bytes at 8 bytes per
// frame is 1024 frames.
void DesktopAudio::limitMix(void* self, unsigned char* stream, int len) {
    auto* audio = static_cast<DesktopAudio*>(self);
    const size_t frameBytes = static_cast<size_t>(audio->bytesPerFrame_);
    if (len <= 0 || frameBytes == 0) return;
    audio->limiter_.process(reinterpret_cast<float*>(stream), static_cast<size_t>(len) / frameBytes);
}

bool DesktopAudio::isOpen() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return open_;
}

// The mixer converts chunks to the device format on loading, so the device's frame size applies:
// 352800 bytes / 8 / 44100 = 1 second.
double DesktopAudio::chunkSeconds(const Mix_Chunk* chunk) const {
    if (!chunk || frequency_ <= 0 || bytesPerFrame_ <= 0) return 0.0;
    return static_cast<double>(chunk->alen) / bytesPerFrame_ / frequency_;
}

// The cache owns the chunk, and callers only borrow it. A failure is not cached, so the next call
// tries the file again.
Mix_Chunk* DesktopAudio::load(const std::string& path, std::string& error) {
    if (!open_) {
        error = "audio device is not open (cannot play '" + path + "')";
        return nullptr;
    }
    auto it = chunks_.find(path);
    if (it != chunks_.end()) return it->second;
    // Mix_LoadWAV looks at the content, not the extension, and decodes MP3 and WAV alike.
    Mix_Chunk* chunk = Mix_LoadWAV(path.c_str());
    if (!chunk) {
        error = "cannot load '" + path + "': " + Mix_GetError();
        return nullptr;
    }
    chunks_[path] = chunk;
    return chunk;
}

bool DesktopAudio::streams(const std::string& path) {
    auto it = lengths_.find(path);
    if (it == lengths_.end()) {
        AudioFileInfo info;
        std::string ignored;  // an unreadable file is reported by the chunk loader
        // An unreadable file is remembered as -1, which is below the threshold and so sends it to
        // the chunk loader. Lengths outlive uncache() and are cleared only by shutdown().
        it = lengths_.emplace(path, readAudioFileInfo(path, info, ignored) ? info.durationSeconds : -1.0).first;
    }
    return it->second > kStreamSeconds;
}

Mix_Music* DesktopAudio::loadMusic(const std::string& path, std::string& error) {
    if (!open_) {
        error = "audio device is not open (cannot play '" + path + "')";
        return nullptr;
    }
    auto it = musics_.find(path);
    if (it != musics_.end()) return it->second;
    // Opens the file and its decoder only; the samples are decoded as the mixer asks for them.
    Mix_Music* music = Mix_LoadMUS(path.c_str());
    if (!music) {
        error = "cannot open '" + path + "' for streaming: " + Mix_GetError();
        return nullptr;
    }
    musics_[path] = music;
    return music;
}

bool DesktopAudio::preload(const std::string& path, std::string& error) {
    std::lock_guard<std::mutex> lock(mutex_);
    // While the device is closed the length is not looked up; load() then fails with the message
    // for that case.
    if (open_ && streams(path)) return loadMusic(path, error) != nullptr;
    return load(path, error) != nullptr;
}

// Erases the owner's instance, so an Instance pointer to it is dangling after this call.
void DesktopAudio::haltMusic() {
    if (musicOwner_ < 0) return;
    Mix_HaltMusic();
    instances_.erase(musicOwner_);
    musicOwner_ = -1;
}

bool DesktopAudio::playStreamed(int id, const std::string& path, bool loop, float volume, std::string& error) {
    Mix_Music* music = loadMusic(path, error);
    if (!music) return false;
    // Set before the stream starts, so the first samples already have the right level. The scale
    // is 0 to 128: 0.5 gives 64.
    Mix_VolumeMusic(static_cast<int>(std::lround(std::clamp(volume, 0.f, 1.f) * MIX_MAX_VOLUME)));
    // 1 plays the file once, -1 for ever.
    if (Mix_PlayMusic(music, loop ? -1 : 1) != 0) {
        error = "cannot stream '" + path + "': " + Mix_GetError();
        musicOwner_ = -1;
        return false;
    }
    musicOwner_ = id;
    Instance inst;
    inst.music = music;
    // The entry is there already, since play() gets here only after streams() has looked the
    // length up.
    inst.duration = lengths_[path];
    inst.runningSince = Clock::now();
    inst.volume = volume;
    inst.loop = loop;
    instances_[id] = inst;
    return true;
}

// Must run before the chunk is freed, or the mixer would go on reading its samples. Streamed
// instances have a null chunk and so never match.
void DesktopAudio::haltChunk(Mix_Chunk* chunk) {
    for (auto it = instances_.begin(); it != instances_.end();) {
        if (it->second.chunk == chunk) {
            int ch = it->second.channel;
            // Halts the channel only while this instance still owns it, so a newer sound there
            // keeps playing.
            if (channelOwner_[ch] == it->first) {
                Mix_HaltChannel(ch);
                channelOwner_[ch] = -1;
            }
            it = instances_.erase(it);
        } else {
            ++it;
        }
    }
}

void DesktopAudio::uncache(const std::string& path) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto music = musics_.find(path);
    if (music != musics_.end()) {
        auto owner = instances_.find(musicOwner_);
        // The stream is stopped only if it is playing this very file.
        if (owner != instances_.end() && owner->second.music == music->second) haltMusic();
        Mix_FreeMusic(music->second);
        musics_.erase(music);
    }
    auto it = chunks_.find(path);
    if (it == chunks_.end()) return;
    haltChunk(it->second);
    Mix_FreeChunk(it->second);
    chunks_.erase(it);
}

void DesktopAudio::uncacheAll() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!open_) return;
    // -1 means every channel.
    Mix_HaltChannel(-1);
    haltMusic();
    instances_.clear();
    std::fill(channelOwner_.begin(), channelOwner_.end(), -1);
    for (auto& kv : chunks_) Mix_FreeChunk(kv.second);
    chunks_.clear();
    for (auto& kv : musics_) Mix_FreeMusic(kv.second);
    musics_.clear();
}

bool DesktopAudio::play(int id, const std::string& path, bool loop, float volume, std::string& error) {
    std::lock_guard<std::mutex> lock(mutex_);
    // live() frees the stream if its track has ended by itself, so a finished track does not push
    // the next long sound onto a channel.
    if (open_ && streams(path) && (musicOwner_ < 0 || !live(musicOwner_)))
        return playStreamed(id, path, loop, volume, error);
    Mix_Chunk* chunk = load(path, error);
    if (!chunk) return false;
    // For channels the number counts repeats after the first pass, so 0 plays once, where the
    // music call takes 1.
    int ch = Mix_PlayChannel(-1, chunk, loop ? -1 : 0);
    if (ch < 0) {
        error = "no free mixer channel for '" + path + "'";
        return false;
    }
    // The channel is known only now, and it would otherwise keep the level of the sound it played
    // before.
    Mix_Volume(ch, static_cast<int>(std::lround(std::clamp(volume, 0.f, 1.f) * MIX_MAX_VOLUME)));
    // The mixer only hands out a channel that is free, so whoever owned it has finished.
    int previous = channelOwner_[ch];
    if (previous >= 0) instances_.erase(previous);
    channelOwner_[ch] = id;
    Instance inst;
    inst.channel = ch;
    inst.chunk = chunk;
    inst.duration = chunkSeconds(chunk);
    inst.runningSince = Clock::now();
    inst.volume = volume;
    inst.loop = loop;
    instances_[id] = inst;
    return true;
}

// Each operation on an id starts here, because the mixer ends sounds without telling this class.
// The pointer holds until its entry is erased; other entries may come and go in the map.
DesktopAudio::Instance* DesktopAudio::live(int id) {
    auto it = instances_.find(id);
    if (it == instances_.end()) return nullptr;
    if (it->second.music) {
        // Like Mix_Playing, Mix_PlayingMusic stays 1 while paused.
        if (musicOwner_ != id || !Mix_PlayingMusic()) {
            if (musicOwner_ == id) musicOwner_ = -1;
            instances_.erase(it);
            return nullptr;
        }
        return &it->second;
    }
    int ch = it->second.channel;
    // Mix_Playing stays 1 while paused, so it alone tells whether the sound is over.
    if (channelOwner_[ch] != id || !Mix_Playing(ch)) {
        if (channelOwner_[ch] == id) channelOwner_[ch] = -1;
        instances_.erase(it);
        return nullptr;
    }
    return &it->second;
}

void DesktopAudio::stop(int id) {
    std::lock_guard<std::mutex> lock(mutex_);
    Instance* inst = live(id);
    if (!inst) return;
    if (inst->music) {
        // Erases the instance as well, so inst must not be used afterwards.
        haltMusic();
        return;
    }
    Mix_HaltChannel(inst->channel);
    channelOwner_[inst->channel] = -1;
    instances_.erase(id);
}

void DesktopAudio::stopAll() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!open_) return;
    Mix_HaltChannel(-1);
    haltMusic();
    instances_.clear();
    std::fill(channelOwner_.begin(), channelOwner_.end(), -1);
}

void DesktopAudio::pauseInstance(Instance& inst) {
    if (inst.paused) return;
    if (inst.music)
        Mix_PauseMusic();
    else
        Mix_Pause(inst.channel);
    // Banks the current run: 3 s played before plus 2 s since the last resume makes 5. The early
    // return above keeps a second pause from adding the same stretch again.
    inst.played += std::chrono::duration<double>(Clock::now() - inst.runningSince).count();
    inst.paused = true;
}

void DesktopAudio::resumeInstance(Instance& inst) {
    if (!inst.paused) return;
    if (inst.music)
        Mix_ResumeMusic();
    else
        Mix_Resume(inst.channel);
    // The clock starts afresh, so the time spent paused is not counted as played.
    inst.runningSince = Clock::now();
    inst.paused = false;
}

void DesktopAudio::pause(int id) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (Instance* inst = live(id)) pauseInstance(*inst);
}

void DesktopAudio::resume(int id) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (Instance* inst = live(id)) resumeInstance(*inst);
}

void DesktopAudio::pauseAll() {
    std::lock_guard<std::mutex> lock(mutex_);
    // live() can erase entries, which would break a loop running directly over instances_, so the
    // ids are copied first.
    std::vector<int> ids;
    for (auto& kv : instances_) ids.push_back(kv.first);
    for (int id : ids) {
        if (Instance* inst = live(id)) pauseInstance(*inst);
    }
}

void DesktopAudio::resumeAll() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<int> ids;
    for (auto& kv : instances_) ids.push_back(kv.first);
    for (int id : ids) {
        if (Instance* inst = live(id)) resumeInstance(*inst);
    }
}

AudioBackend::State DesktopAudio::state(int id) {
    std::lock_guard<std::mutex> lock(mutex_);
    Instance* inst = live(id);
    if (!inst) return State::GONE;
    return inst->paused ? State::PAUSED : State::PLAYING;
}

// Seconds into the sound, -1 once it is gone, 0 when the length is unknown. At 25 s a looping
// sound of 10 s is at 5, and one that does not loop stays at 10.
double DesktopAudio::position(int id) {
    std::lock_guard<std::mutex> lock(mutex_);
    Instance* inst = live(id);
    if (!inst) return -1.0;
    double t = inst->played;
    if (!inst->paused) t += std::chrono::duration<double>(Clock::now() - inst->runningSince).count();
    if (inst->duration <= 0.0) return 0.0;
    return inst->loop ? std::fmod(t, inst->duration) : std::min(t, inst->duration);
}

double DesktopAudio::duration(int id) {
    std::lock_guard<std::mutex> lock(mutex_);
    Instance* inst = live(id);
    return inst ? inst->duration : -1.0;
}

void DesktopAudio::setVolume(int id, float volume) {
    std::lock_guard<std::mutex> lock(mutex_);
    Instance* inst = live(id);
    if (!inst) return;
    inst->volume = std::clamp(volume, 0.f, 1.f);
    const int level = static_cast<int>(std::lround(inst->volume * MIX_MAX_VOLUME));
    if (inst->music)
        Mix_VolumeMusic(level);
    else
        Mix_Volume(inst->channel, level);
}

bool DesktopAudio::isStreamed(int id) {
    std::lock_guard<std::mutex> lock(mutex_);
    Instance* inst = live(id);
    return inst && inst->music;
}

float DesktopAudio::volume(int id) {
    std::lock_guard<std::mutex> lock(mutex_);
    Instance* inst = live(id);
    return inst ? inst->volume : -1.f;
}

// Order matters: playback stops, the cached audio is freed while the mixer is still up, and only
// then does the device close. A second call returns at the open_ check, and open() can start again
// afterwards.
void DesktopAudio::shutdown() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!open_) return;
    Mix_HaltChannel(-1);
    haltMusic();
    instances_.clear();
    for (auto& kv : chunks_) Mix_FreeChunk(kv.second);
    chunks_.clear();
    for (auto& kv : musics_) Mix_FreeMusic(kv.second);
    musics_.clear();
    lengths_.clear();
    Mix_SetPostMix(nullptr, nullptr);
    Mix_CloseAudio();
    Mix_Quit();
    if (ownsSubsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    ownsSubsystem_ = false;
    open_ = false;
}

}  // namespace engine
