/*
 * Plays sound effects and one looping music track through AudioEngine, and decides when music may
 * be heard. Effects go from playSound straight to the engine, or through playHit for HIT, and
 * leave their instance id in lastIds. Music keeps its id in musicId, while wantedMusic, musicHeld
 * and musicEnabled record what the screen asked for, whether the game is paused and how the music
 * switch stands. setMusicEnable combines these three to resume, start or stay silent, so the other
 * music methods must keep them in step.
 */
#include "game/services/SoundManager.h"

#include "engine/platform/AudioEngine.h"
#include "game/app/KTimerManager.h"

namespace kavro {

using engine::AudioEngine;

SoundManager SoundManager::_instance;

SoundManager::SoundManager() {
    reset();
}

void SoundManager::reset() {
    soundFiles = {
        {BG_0, "sounds/bg_0.mp3"},           {BG_1, "sounds/bg_1.mp3"},
        {EXPLOSION, "sounds/explosion.mp3"}, {EXPLOSION_2, "sounds/explosion_2.mp3"},
        {HIT, "sounds/reset.mp3"},           {MISSILE, "sounds/missile.mp3"},
        {ARROW, "sounds/arrow.mp3"},         {MOVE, "sounds/move.mp3"},
        {CLICK, "sounds/click.mp3"},         {CLICK_2, "sounds/click_2.mp3"},
        {RESET, "sounds/reset.mp3"},         {WIN, "sounds/win.mp3"},
        {WARNING, "sounds/warning.mp3"},
    };
    musicStarted = false;
    musicId = AudioEngine::INVALID_AUDIO_ID;
    wantedMusic = 0;
    musicHeld = false;
    lastIds.fill(AudioEngine::INVALID_AUDIO_ID);
    effectsEnabled = true;
    musicEnabled = true;
}

// Maps by the numeric enum value: HIT is 10 and gets slot 6, while MOVE (14) and CLICK (15) both
// fall to slot 0, where the later one overwrites the earlier id. Results must stay below
// SLOT_COUNT, since callers index lastIds with them unchecked.
int SoundManager::slotOf(int type) {
    switch (type) {
        case 2:
            return 1;
        case 6:
            return 2;
        case 7:
            return 3;
        case 8:
            return 4;
        case 9:
            return 5;
        case 10:
            return 6;
        case 11:
            return 7;
        case 12:
            return 8;
        case 13:
            return 9;
        default:
            return 0;
    }
}

void SoundManager::initialize() {
    AudioEngine::setMaxAudioInstance(MAX_INSTANCES);
    for (SoundManagerType type :
         {BG_0, BG_1, HIT, EXPLOSION, EXPLOSION_2, MISSILE, ARROW, MOVE, CLICK, RESET, CLICK_2, WARNING, WIN})
        AudioEngine::preload(soundFiles.at(type));
}

void SoundManager::playSound(SoundManagerType type, bool loop) {
    if (!effectsEnabled) return;
    const std::string& file = soundFiles.at(type);
    if (type == HIT) {
        playHit();
        return;
    }
    lastIds[static_cast<size_t>(slotOf(type))] = AudioEngine::play2d(file, loop, 1.f);
}

// HIT can be asked for many times a second: a young instance is left alone, an older one gets a successor
// and is stopped a moment later so the two overlap instead of cutting off.
void SoundManager::playHit() {
    int& slot = lastIds[static_cast<size_t>(slotOf(HIT))];
    const std::string& file = soundFiles.at(HIT);
    if (AudioEngine::getState(slot) != AudioEngine::AudioState::PLAYING) {
        slot = AudioEngine::play2d(file, false, 1.f);
    } else if (AudioEngine::getCurrentTime(slot) > HIT_MIN_AGE) {
        // Copied by value because slot is overwritten below before the timer fires; the callback
        // must stop the old instance, not its successor.
        int old = slot;
        kcom::KTimerManager::getInstance()->setTimeout(
            HIT_OVERLAP, nullptr, [old](int) { AudioEngine::stop(old); }, 1, false);
        slot = AudioEngine::play2d(file, false, 1.f);
    }
    AudioEngine::setVolume(slot, HIT_VOLUME);
}

void SoundManager::startTrack(SoundManagerType type) {
    AudioEngine::stop(musicId);
    musicId = AudioEngine::play2d(soundFiles.at(type), true, 1.f);
    musicStarted = true;
}

void SoundManager::dropTrack() {
    AudioEngine::stop(musicId);
    musicId = AudioEngine::INVALID_AUDIO_ID;
    musicStarted = false;
}

void SoundManager::playBackgroundMusic(SoundManagerType type) {
    wantedMusic = type;
    musicHeld = false;
    if (musicEnabled)
        startTrack(type);
    else if (musicStarted)
        dropTrack();  // a paused older track must not come back when music is turned on
}

void SoundManager::stopBackgroundMusic() {
    dropTrack();
    wantedMusic = 0;
    musicHeld = false;
}

void SoundManager::pauseBackgroundMusic() {
    musicHeld = true;
    AudioEngine::pause(musicId);
}

// With music off, a track that was already started stays the wanted one, and type is noted only if
// there is none. With music on, a paused track continues where it stopped and type is ignored; any
// other state starts type from the beginning, even if a track is playing.
void SoundManager::resumeBackgroundMusic(SoundManagerType type) {
    musicHeld = false;
    if (!musicEnabled) {
        if (!musicStarted) wantedMusic = type;
        return;
    }
    if (musicStarted && AudioEngine::getState(musicId) == AudioEngine::AudioState::PAUSED) {
        AudioEngine::resume(musicId);
    } else {
        wantedMusic = type;
        startTrack(type);
    }
}

void SoundManager::setMusicEnable(bool enabled) {
    musicEnabled = enabled;
    if (!enabled) {
        // The paused track keeps its id and musicStarted, so switching music on again continues it
        // instead of restarting it.
        AudioEngine::pause(musicId);
        return;
    }
    if (musicHeld || wantedMusic == 0) return;
    AudioEngine::AudioState state = AudioEngine::getState(musicId);
    if (musicStarted && state == AudioEngine::AudioState::PAUSED)
        AudioEngine::resume(musicId);
    else if (state != AudioEngine::AudioState::PLAYING)
        startTrack(static_cast<SoundManagerType>(wantedMusic));
}

}  // namespace kavro
