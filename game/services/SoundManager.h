#pragma once

#include <array>
#include <map>
#include <string>

namespace kavro {

enum SoundManagerType {
    BG_0 = 1,
    BG_1 = 2,
    EXPLOSION = 8,
    EXPLOSION_2 = 9,
    HIT = 10,
    MISSILE = 12,
    ARROW = 13,
    MOVE = 14,
    CLICK = 15,
    CLICK_2 = 16,
    RESET = 17,
    WIN = 18,
    WARNING = 19,
};

// Stage music and sound effects by kind, under the two switches of the model.
class SoundManager {
public:
    static SoundManager _instance;
    static SoundManager* getInstance() { return &_instance; }

    // Types 2, 6, 7, 8, 9, 10, 11, 12 and 13 have an effect slot each; every other type shares slot 0.
    static constexpr int SLOT_COUNT = 10;
    static int slotOf(int type);

    // A HIT younger than this is not restarted; an older one overlaps its successor for HIT_OVERLAP.
    static constexpr float HIT_MIN_AGE = 0.07f;
    static constexpr float HIT_OVERLAP = 0.1f;
    static constexpr float HIT_VOLUME = 0.5f;
    static constexpr int MAX_INSTANCES = 10;

    std::map<SoundManagerType, std::string> soundFiles;
    bool musicStarted = false;
    int musicId = -1;
    // The track the current screen plays, 0 in the menus; kept while music is off so that turning it on
    // plays the right thing.
    int wantedMusic = 0;
    // The game's pause holds the track: turning music on then leaves it paused until the game resumes.
    bool musicHeld = false;
    std::array<int, SLOT_COUNT> lastIds;
    bool effectsEnabled = true;
    bool musicEnabled = true;

    // Instance limit and preloading; runs on the loading worker.
    void initialize();
    // A type without a file throws std::out_of_range (a programming error).
    void playSound(SoundManagerType type, bool loop);
    void playBackgroundMusic(SoundManagerType type);
    // Stops and forgets the track whatever the switch, so no stage music outlives its scene.
    void stopBackgroundMusic();
    void pauseBackgroundMusic();
    void resumeBackgroundMusic(SoundManagerType type);
    // On: plays what the current screen wants (nothing in the menus, nothing while the game is paused).
    void setMusicEnable(bool enabled);

    int lastIdOf(SoundManagerType type) const { return lastIds[static_cast<size_t>(slotOf(type))]; }

    // Back to the state after construction (does not touch the audio engine). For fixtures.
    void reset();

private:
    SoundManager();
    void playHit();
    void startTrack(SoundManagerType type);
    void dropTrack();
};

}  // namespace kavro
