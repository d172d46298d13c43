/*
 * Runs SoundManager against a headless audio backend with time moved by hand, and checks which
 * files start, which instance ids are remembered and which instances still sound. SoundManagerTest
 * supplies silent files, the backend and advance(), which every timed check relies on. The effect
 * tests cover slots, the effects switch and repeated hits; the music tests cover starting,
 * pausing, stopping and muting. MusicSequenceTest then replays such music calls as scripted steps
 * and looks at what is left audible. An instance that was stopped or has ended shows up as state
 * ERROR for its id.
 */
#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/backends/headless/HeadlessAudio.h"
#include "unit/game/model/ModelFixture.h"
#include "unit/game/model/TestFiles.h"

namespace {

using engine::AudioEngine;
using kavro::SoundManager;
using kavro::SoundManagerType;
using State = AudioEngine::AudioState;

// Every sound file of the game as one second of silence, played on the headless clock. Time moves the audio
// clock and the shared timer manager together, as a frame does.
class SoundManagerTest : public testing_support::ModelFixture {
protected:
    // The file names come from SoundManager's own soundFiles table, so a type added there gets its
    // silent file without a change here.
    void SetUp() override {
        ModelFixture::SetUp();
        for (const auto& entry : sound().soundFiles) dir.write(entry.second, testing_support::oneSecondOfSilence());
        engine::FileUtils::getInstance().setSearchPaths({dir.path()});
        AudioEngine::setBackend(&audio);
    }
    // The engine was given the address of audio, so it is reset while that member still exists,
    // and before the base fixture is torn down.
    void TearDown() override {
        AudioEngine::reset();
        ModelFixture::TearDown();
    }

    static SoundManager& sound() { return *SoundManager::getInstance(); }

    // Moves in small steps so that timers fire close to their due time. The 1e-4 margin absorbs
    // float rounding: 0.2 s in steps of 0.05 takes four steps, not a fifth. A length that is no
    // multiple of the step is rounded up, so 0.12 s would move 0.15 s.
    void advance(float seconds, float step = 0.05f) {
        for (float done = 0.f; done < seconds - 1e-4f; done += step) {
            clock += step;
            // The audio clock goes first, so a timer callback sees the instances at the new time.
            audio.advanceTo(clock);
            kcom::KTimerManager::getInstance()->update(step);
        }
    }

    testing_support::ScratchDir dir;
    engine::HeadlessAudio audio;
    // Absolute time since the start of the test; it keeps growing over calls to advance().
    double clock = 0.0;
};

TEST_F(SoundManagerTest, EachTypePlaysItsFileInItsSlot) {
    struct Case {
        SoundManagerType type;
        const char* file;
        int slot;
    };
    const Case cases[] = {
        {kavro::BG_1, "sounds/bg_1.mp3", 1},
        {kavro::EXPLOSION, "sounds/explosion.mp3", 4},
        {kavro::EXPLOSION_2, "sounds/explosion_2.mp3", 5},
        {kavro::MISSILE, "sounds/missile.mp3", 8},
        {kavro::ARROW, "sounds/arrow.mp3", 9},
        {kavro::MOVE, "sounds/move.mp3", 0},
        {kavro::CLICK, "sounds/click.mp3", 0},
        {kavro::CLICK_2, "sounds/click_2.mp3", 0},
        {kavro::RESET, "sounds/reset.mp3", 0},
        {kavro::WIN, "sounds/win.mp3", 0},
        {kavro::WARNING, "sounds/warning.mp3", 0},
        {kavro::BG_0, "sounds/bg_0.mp3", 0},
    };
    for (const Case& c : cases) {
        // With the log emptied, a size of one below means that this very call started one sound.
        audio.clearPlayLog();
        sound().playSound(c.type, false);
        ASSERT_EQ(audio.playLog().size(), 1u) << c.file;
        EXPECT_NE(audio.playLog()[0].find(c.file), std::string::npos) << audio.playLog()[0];
        int id = sound().lastIds[static_cast<size_t>(c.slot)];
        EXPECT_EQ(sound().lastIdOf(c.type), id) << c.file;
        EXPECT_EQ(AudioEngine::getState(id), State::PLAYING) << c.file;
        EXPECT_FLOAT_EQ(AudioEngine::getVolume(id), 1.f) << c.file;
        // Nothing is left sounding for the next case, though the slots keep their old ids until
        // they are written again.
        AudioEngine::stopAll();
    }
    EXPECT_EQ(SoundManager::slotOf(6), 2);
    EXPECT_EQ(SoundManager::slotOf(7), 3);
    // Having a slot does not mean having a file: 11 maps to slot 7 here, while playSound throws
    // for the same number in TypeWithoutAFileIsAProgrammingError.
    EXPECT_EQ(SoundManager::slotOf(11), 7);
    EXPECT_EQ(SoundManager::slotOf(kavro::HIT), 6);
}

TEST_F(SoundManagerTest, SharedSlotKeepsTheLatestEffect) {
    sound().playSound(kavro::CLICK, false);
    int click = sound().lastIdOf(kavro::CLICK);
    sound().playSound(kavro::EXPLOSION, false);
    sound().playSound(kavro::WIN, false);
    // CLICK and WIN both use slot 0, so asking for the last CLICK now gives the id of WIN.
    // EXPLOSION has slot 4 to itself and keeps its own id.
    EXPECT_NE(sound().lastIdOf(kavro::CLICK), click);
    EXPECT_EQ(sound().lastIdOf(kavro::CLICK), sound().lastIdOf(kavro::WIN));
    EXPECT_NE(sound().lastIdOf(kavro::EXPLOSION), sound().lastIdOf(kavro::WIN));
}

TEST_F(SoundManagerTest, EffectsOffPlaysNothingAndKeepsTheSlots) {
    sound().playSound(kavro::CLICK, false);
    // A copy of all slots, to show that a muted effect leaves the earlier ids as they were instead
    // of clearing them.
    auto slots = sound().lastIds;
    audio.clearPlayLog();
    model().setSoundEnable(false);
    // HIT is in the list because it has its own replay rules, and those must respect the switch
    // too.
    for (SoundManagerType t : {kavro::CLICK, kavro::HIT, kavro::EXPLOSION, kavro::WIN}) sound().playSound(t, false);
    EXPECT_TRUE(audio.playLog().empty());
    EXPECT_EQ(sound().lastIds, slots);
    model().setSoundEnable(true);
    sound().playSound(kavro::CLICK, false);
    EXPECT_EQ(audio.playLog().size(), 1u);
}

TEST_F(SoundManagerTest, TypeWithoutAFileIsAProgrammingError) {
    EXPECT_THROW(sound().playSound(static_cast<SoundManagerType>(3), false), std::out_of_range);
    EXPECT_THROW(sound().playSound(static_cast<SoundManagerType>(11), false), std::out_of_range);
}

// A second hit either leaves the first one playing alone (too soon after it) or starts afresh (the first is over);
// neither leaves a stop timer behind.
struct SecondHitCase {
    const char* name;
    float gap;  // seconds after the first hit
    // State of the first hit just before the second is asked for: PLAYING while it lasts, ERROR
    // once it has run out.
    State firstBefore;
    bool restarted;
};
// GoogleTest finds this overload by argument type and prints the case name in failures instead of
// the raw bytes of the struct.
void PrintTo(const SecondHitCase& c, std::ostream* os) {
    *os << c.name;
}

// The base fixture is not a parameterised one, so the parameter support is mixed in through
// WithParamInterface.
class SecondHitTest : public SoundManagerTest, public testing::WithParamInterface<SecondHitCase> {};

TEST_P(SecondHitTest, IsRestartedOnlyOnceTheFirstIsOldEnough) {
    const SecondHitCase& c = GetParam();
    sound().playSound(kavro::HIT, false);
    const int first = sound().lastIdOf(kavro::HIT);
    EXPECT_FLOAT_EQ(AudioEngine::getVolume(first), 0.5f);
    advance(c.gap);
    // Guards the setup: if the first hit were in another state, the checks below would be testing
    // a different case.
    ASSERT_EQ(AudioEngine::getState(first), c.firstBefore);
    sound().playSound(kavro::HIT, false);
    EXPECT_EQ(sound().lastIdOf(kavro::HIT) != first, c.restarted);
    // The count shows whether a new instance really started, apart from what the slot says.
    EXPECT_EQ(audio.playLog().size(), c.restarted ? 2u : 1u);
    EXPECT_EQ(kcom::KTimerManager::getInstance()->pendingCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Gaps, SecondHitTest,
                         testing::Values(SecondHitCase{"WithinTheMinimumAge", 0.05f, State::PLAYING, false},
                                         // the one-second sound is over
                                         SecondHitCase{"AfterTheLastOneEnded", 1.1f, State::ERROR, true}),
                         [](const testing::TestParamInfo<SecondHitCase>& info) {
                             // The result becomes part of the test name, so the case names hold
                             // letters only and no spaces.
                             return std::string(info.param.name);
                         });

// The gap of 0.2 s lies between the two cases above: the first hit is old enough for a new one to
// start, yet still sounding. The old instance is then stopped by a timer and not at once.
TEST_F(SoundManagerTest, OlderHitOverlapsItsSuccessorThenStops) {
    sound().playSound(kavro::HIT, false);
    int first = sound().lastIdOf(kavro::HIT);
    advance(0.2f);
    sound().playSound(kavro::HIT, false);
    int second = sound().lastIdOf(kavro::HIT);
    ASSERT_NE(second, first);
    EXPECT_EQ(audio.playLog().size(), 2u);
    EXPECT_FLOAT_EQ(AudioEngine::getVolume(second), 0.5f);

    advance(0.05f);  // both still sound
    EXPECT_EQ(AudioEngine::getState(first), State::PLAYING);
    EXPECT_EQ(AudioEngine::getState(second), State::PLAYING);
    advance(0.1f);  // the 0.1 s timer has fired
    // The first hit is only 0.35 s into a one-second file, so ERROR here means that it was
    // stopped, not that it ran out.
    EXPECT_EQ(AudioEngine::getState(first), State::ERROR);
    EXPECT_EQ(AudioEngine::getState(second), State::PLAYING);
}

TEST_F(SoundManagerTest, MusicPausesAndResumesWithTheSwitch) {
    sound().playBackgroundMusic(kavro::BG_0);
    int music = sound().musicId;
    EXPECT_TRUE(sound().musicStarted);
    advance(1.5f);  // loops past its length
    EXPECT_EQ(AudioEngine::getState(music), State::PLAYING);

    model().setMusicEnable(false);
    // The stored key is the inverse of the switch: true means that music is off.
    EXPECT_TRUE(store().getBoolForKey("isMuteMusic"));
    EXPECT_EQ(AudioEngine::getState(music), State::PAUSED);
    float at = AudioEngine::getCurrentTime(music);
    advance(0.3f);
    EXPECT_FLOAT_EQ(AudioEngine::getCurrentTime(music), at);

    model().setMusicEnable(true);
    EXPECT_EQ(AudioEngine::getState(music), State::PLAYING);
    // The same id shows that the paused instance was resumed and no second one started, so
    // playback goes on from the saved position.
    EXPECT_EQ(sound().musicId, music);
    advance(0.1f);
    EXPECT_NEAR(AudioEngine::getCurrentTime(music), at + 0.1f, 1e-3f);
}

TEST_F(SoundManagerTest, ResumeAfterStopStartsTheTrackAgain) {
    sound().playBackgroundMusic(kavro::BG_1);
    int old = sound().musicId;
    advance(0.4f);
    sound().stopBackgroundMusic();
    EXPECT_FALSE(sound().musicStarted);
    EXPECT_EQ(AudioEngine::getState(old), State::ERROR);

    audio.clearPlayLog();
    // After a stop nothing is held, so resuming amounts to a start, and the argument picks the
    // track: BG_0 plays although BG_1 was the one stopped.
    sound().resumeBackgroundMusic(kavro::BG_0);
    EXPECT_NE(sound().musicId, old);
    ASSERT_EQ(audio.playLog().size(), 1u);
    EXPECT_NE(audio.playLog()[0].find("sounds/bg_0.mp3"), std::string::npos);
    EXPECT_FLOAT_EQ(AudioEngine::getCurrentTime(sound().musicId), 0.f);
    EXPECT_TRUE(sound().musicStarted);
}

TEST_F(SoundManagerTest, ResumeAfterPauseContinuesTheSameInstance) {
    sound().playBackgroundMusic(kavro::BG_0);
    int music = sound().musicId;
    advance(0.3f);
    sound().pauseBackgroundMusic();
    EXPECT_EQ(AudioEngine::getState(music), State::PAUSED);
    // A paused instance takes precedence over the argument. BG_1 is asked for, but the held BG_0
    // goes on from 0.3 s under its old id.
    sound().resumeBackgroundMusic(kavro::BG_1);
    EXPECT_EQ(sound().musicId, music);
    EXPECT_EQ(AudioEngine::getState(music), State::PLAYING);
    EXPECT_NEAR(AudioEngine::getCurrentTime(music), 0.3f, 1e-3f);
}

TEST_F(SoundManagerTest, NewTrackReplacesTheOldOne) {
    sound().playBackgroundMusic(kavro::BG_0);
    int first = sound().musicId;
    sound().playBackgroundMusic(kavro::BG_1);
    // The old track is ended, not merely paused, so switching tracks does not pile up instances.
    EXPECT_EQ(AudioEngine::getState(first), State::ERROR);
    EXPECT_EQ(AudioEngine::getState(sound().musicId), State::PLAYING);
}

TEST_F(SoundManagerTest, MusicCallsWithMusicOffStartNothing) {
    sound().setMusicEnable(false);
    // No instance starts and musicStarted stays false. The request is not lost, though: the
    // sequence tests below expect a track asked for while muted to start once the switch goes on.
    sound().playBackgroundMusic(kavro::BG_0);
    EXPECT_FALSE(sound().musicStarted);
    sound().resumeBackgroundMusic(kavro::BG_0);
    EXPECT_TRUE(audio.playLog().empty());

    sound().setMusicEnable(true);
    sound().playBackgroundMusic(kavro::BG_0);
    int music = sound().musicId;
    sound().setMusicEnable(false);
    sound().stopBackgroundMusic();  // stops even with music off
    EXPECT_FALSE(sound().musicStarted);
    // The id was copied beforehand because stopping sets musicId to INVALID_AUDIO_ID.
    EXPECT_EQ(AudioEngine::getState(music), State::ERROR);
    EXPECT_EQ(sound().musicId, AudioEngine::INVALID_AUDIO_ID);
}

// The music calls in the order the scenes make them: a stage's map starts its track, the game's pause holds
// it, the pause popup and the home screen flip the switch, leaving the stage (or starting one from the stage
// list) stops the music, and the application pauses all audio while in the background.
class MusicSequenceTest : public SoundManagerTest {
protected:
    // AWAY_AND_BACK is one step for the trip to the background and back; WAIT lets 0.3 s pass so
    // that positions can differ.
    enum Step { STAGE_BG_0, STAGE_BG_1, PAUSE, UNPAUSE, OFF, ON, LEAVE, AWAY_AND_BACK, WAIT };

    void run(Step step) {
        // The log size before the step is compared with the size after it, to learn whether the
        // step started an instance.
        size_t logged = audio.playLog().size();
        switch (step) {
            case STAGE_BG_0:
            case STAGE_BG_1:
                // Kept for a later UNPAUSE, which has to name a track in case there is no held
                // instance to go on with.
                stageTrack = step == STAGE_BG_0 ? kavro::BG_0 : kavro::BG_1;
                sound().playBackgroundMusic(stageTrack);
                break;
            case PAUSE:
                sound().pauseBackgroundMusic();
                break;
            case UNPAUSE:
                sound().resumeBackgroundMusic(stageTrack);
                break;
            case OFF:
            case ON:
                model().setMusicEnable(step == ON);
                break;
            case LEAVE:
                sound().stopBackgroundMusic();
                break;
            case AWAY_AND_BACK:
                // The pair must bring back only what was sounding before: the table expects a
                // track held by PAUSE or OFF to be silent afterwards.
                AudioEngine::pauseAll();
                AudioEngine::resumeAll();
                break;
            case WAIT:
                advance(0.3f);
                break;
        }
        // The steps play music only, so a new log entry belongs to the current musicId. A step
        // that merely resumes adds no entry, and the id keeps the file it had.
        if (audio.playLog().size() > logged) fileOf[sound().musicId] = audio.playLog().back();
    }

    // The files of the instances now sounding.
    std::vector<std::string> audible() {
        std::vector<std::string> files;
        for (const auto& entry : fileOf) {
            // Ids of stopped instances stay in fileOf and are dropped here by their state. The map
            // is ordered by id, which gives the result a fixed order.
            if (AudioEngine::getState(entry.first) != State::PLAYING) continue;
            const std::string& path = entry.second;
            files.push_back(path.substr(path.rfind('/') + 1));
        }
        return files;
    }

    SoundManagerType stageTrack = kavro::BG_0;
    std::map<int, std::string> fileOf;
};

TEST_F(MusicSequenceTest, OnlyTheCurrentScreensTrackEverSounds) {
    struct Case {
        const char* name;
        std::vector<Step> steps;
        std::vector<std::string> audible;
        size_t live;  // instances left, paused ones included: a forgotten track must not linger
    };
    const std::vector<std::string> none, bg0 = {"bg_0.mp3"}, bg1 = {"bg_1.mp3"};
    // Pause and the switch are two separate holds, and a track sounds when neither applies. PAUSE,
    // OFF, ON leaves one live but silent instance, and a further UNPAUSE makes it audible. LEAVE
    // drops the track, so a later ON has nothing to start and no instance is left. A stage entered
    // while muted is remembered: after LEAVE, STAGE_BG_1 and ON, bg_1 plays.
    const Case cases[] = {
        {"pause, off, leave, on at home", {STAGE_BG_0, WAIT, PAUSE, OFF, LEAVE, ON}, none, 0},
        {"off in play, leave, on at home", {STAGE_BG_0, WAIT, OFF, LEAVE, ON}, none, 0},
        {"leave, off and on at home", {STAGE_BG_0, WAIT, LEAVE, OFF, ON}, none, 0},
        {"pause, off, leave, next stage with music off, on", {STAGE_BG_0, PAUSE, OFF, LEAVE, STAGE_BG_1, ON}, bg1, 1},
        {"pause, off, on: still held by the pause", {STAGE_BG_0, WAIT, PAUSE, OFF, ON}, none, 1},
        {"pause, off, on, unpause", {STAGE_BG_0, WAIT, PAUSE, OFF, ON, UNPAUSE}, bg0, 1},
        {"pause, off, unpause, on", {STAGE_BG_0, WAIT, PAUSE, OFF, UNPAUSE, ON}, bg0, 1},
        {"off in play, on", {STAGE_BG_0, WAIT, OFF, ON}, bg0, 1},
        {"off before the stage, on in play", {OFF, STAGE_BG_0, WAIT, ON}, bg0, 1},
        {"off before the stage, pause, on, unpause", {OFF, STAGE_BG_0, PAUSE, ON, UNPAUSE}, bg0, 1},
        {"off, the next map changes track, on", {STAGE_BG_0, WAIT, OFF, STAGE_BG_1, ON}, bg1, 1},
        {"on twice", {STAGE_BG_0, ON, ON}, bg0, 1},
        {"pause, away and back", {STAGE_BG_0, WAIT, PAUSE, AWAY_AND_BACK}, none, 1},
        {"off in play, away and back", {STAGE_BG_0, WAIT, OFF, AWAY_AND_BACK}, none, 1},
        {"away and back in play", {STAGE_BG_0, WAIT, AWAY_AND_BACK}, bg0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (Step step : c.steps) run(step);
        EXPECT_EQ(audible(), c.audible);
        EXPECT_EQ(audio.liveInstances(), c.live);
        // Back to a stage list with music on and nothing playing.
        run(LEAVE);
        model().setMusicEnable(true);
        fileOf.clear();
    }
}

// A track held by the pause, or muted in play, carries on from where it was rather than starting over.
TEST_F(MusicSequenceTest, HeldTrackContinuesWhereItWas) {
    // The two holds are lifted in both orders, so WAIT falls once while the pause holds the track
    // and once while the switch does.
    for (const std::vector<Step>& steps :
         {std::vector<Step>{PAUSE, OFF, ON, WAIT, UNPAUSE}, std::vector<Step>{PAUSE, OFF, UNPAUSE, WAIT, ON}}) {
        run(STAGE_BG_0);
        int music = sound().musicId;
        advance(0.4f);
        for (Step step : steps) run(step);
        EXPECT_EQ(sound().musicId, music);
        EXPECT_EQ(AudioEngine::getState(music), State::PLAYING);
        // 0.3 s passed on the clock during WAIT, so a track that had run on silently would be at
        // 0.7 s.
        EXPECT_NEAR(AudioEngine::getCurrentTime(music), 0.4f, 1e-3f);
        run(LEAVE);
    }
}

TEST_F(SoundManagerTest, InitializeLimitsInstancesAndPreloads) {
    // Set to a different limit first, so that the 10 below can only come from initialize().
    AudioEngine::setMaxAudioInstance(32);
    sound().initialize();
    EXPECT_EQ(AudioEngine::getMaxAudioInstance(), 10);
    // No time passes, so no click ends by itself; two of the twelve exceed the limit and the count
    // stays at 10.
    for (int i = 0; i < 12; ++i) sound().playSound(kavro::CLICK, false);
    EXPECT_EQ(AudioEngine::getPlayingAudioCount(), 10);
}

}  // namespace
