#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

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
    void SetUp() override {
        ModelFixture::SetUp();
        for (const auto& entry : sound().soundFiles) dir.write(entry.second, testing_support::oneSecondOfSilence());
        engine::FileUtils::getInstance().setSearchPaths({dir.path()});
        AudioEngine::setBackend(&audio);
    }
    void TearDown() override {
        AudioEngine::reset();
        ModelFixture::TearDown();
    }

    static SoundManager& sound() { return *SoundManager::getInstance(); }

    void advance(float seconds, float step = 0.05f) {
        for (float done = 0.f; done < seconds - 1e-4f; done += step) {
            clock += step;
            audio.advanceTo(clock);
            kcom::KTimerManager::getInstance()->update(step);
        }
    }

    testing_support::ScratchDir dir;
    engine::HeadlessAudio audio;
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
        audio.clearPlayLog();
        sound().playSound(c.type, false);
        ASSERT_EQ(audio.playLog().size(), 1u) << c.file;
        EXPECT_NE(audio.playLog()[0].find(c.file), std::string::npos) << audio.playLog()[0];
        int id = sound().lastIds[static_cast<size_t>(c.slot)];
        EXPECT_EQ(sound().lastIdOf(c.type), id) << c.file;
        EXPECT_EQ(AudioEngine::getState(id), State::PLAYING) << c.file;
        EXPECT_FLOAT_EQ(AudioEngine::getVolume(id), 1.f) << c.file;
        AudioEngine::stopAll();
    }
    EXPECT_EQ(SoundManager::slotOf(6), 2);
    EXPECT_EQ(SoundManager::slotOf(7), 3);
    EXPECT_EQ(SoundManager::slotOf(11), 7);
    EXPECT_EQ(SoundManager::slotOf(kavro::HIT), 6);
}

TEST_F(SoundManagerTest, SharedSlotKeepsTheLatestEffect) {
    sound().playSound(kavro::CLICK, false);
    int click = sound().lastIdOf(kavro::CLICK);
    sound().playSound(kavro::EXPLOSION, false);
    sound().playSound(kavro::WIN, false);
    EXPECT_NE(sound().lastIdOf(kavro::CLICK), click);
    EXPECT_EQ(sound().lastIdOf(kavro::CLICK), sound().lastIdOf(kavro::WIN));
    EXPECT_NE(sound().lastIdOf(kavro::EXPLOSION), sound().lastIdOf(kavro::WIN));
}

TEST_F(SoundManagerTest, EffectsOffPlaysNothingAndKeepsTheSlots) {
    sound().playSound(kavro::CLICK, false);
    auto slots = sound().lastIds;
    audio.clearPlayLog();
    model().setSoundEnable(false);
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

TEST_F(SoundManagerTest, HitWithinTheMinimumAgeIsNotRestarted) {
    sound().playSound(kavro::HIT, false);
    int first = sound().lastIdOf(kavro::HIT);
    EXPECT_FLOAT_EQ(AudioEngine::getVolume(first), 0.5f);
    advance(0.05f);
    sound().playSound(kavro::HIT, false);
    EXPECT_EQ(sound().lastIdOf(kavro::HIT), first);
    EXPECT_EQ(audio.playLog().size(), 1u);
    EXPECT_EQ(kcom::KTimerManager::getInstance()->pendingCount(), 0u);
}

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
    EXPECT_EQ(AudioEngine::getState(first), State::ERROR);
    EXPECT_EQ(AudioEngine::getState(second), State::PLAYING);
}

TEST_F(SoundManagerTest, HitAfterTheLastOneEndedStartsFresh) {
    sound().playSound(kavro::HIT, false);
    int first = sound().lastIdOf(kavro::HIT);
    advance(1.1f);  // the one-second sound is over
    ASSERT_EQ(AudioEngine::getState(first), State::ERROR);
    sound().playSound(kavro::HIT, false);
    EXPECT_NE(sound().lastIdOf(kavro::HIT), first);
    EXPECT_EQ(kcom::KTimerManager::getInstance()->pendingCount(), 0u);
}

TEST_F(SoundManagerTest, MusicPausesAndResumesWithTheSwitch) {
    sound().playBackgroundMusic(kavro::BG_0);
    int music = sound().musicId;
    EXPECT_TRUE(sound().musicStarted);
    advance(1.5f);  // loops past its length
    EXPECT_EQ(AudioEngine::getState(music), State::PLAYING);

    model().setMusicEnable(false);
    EXPECT_TRUE(store().getBoolForKey("isMuteMusic"));
    EXPECT_EQ(AudioEngine::getState(music), State::PAUSED);
    float at = AudioEngine::getCurrentTime(music);
    advance(0.3f);
    EXPECT_FLOAT_EQ(AudioEngine::getCurrentTime(music), at);

    model().setMusicEnable(true);
    EXPECT_EQ(AudioEngine::getState(music), State::PLAYING);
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
    sound().resumeBackgroundMusic(kavro::BG_1);
    EXPECT_EQ(sound().musicId, music);
    EXPECT_EQ(AudioEngine::getState(music), State::PLAYING);
    EXPECT_NEAR(AudioEngine::getCurrentTime(music), 0.3f, 1e-3f);
}

TEST_F(SoundManagerTest, NewTrackReplacesTheOldOne) {
    sound().playBackgroundMusic(kavro::BG_0);
    int first = sound().musicId;
    sound().playBackgroundMusic(kavro::BG_1);
    EXPECT_EQ(AudioEngine::getState(first), State::ERROR);
    EXPECT_EQ(AudioEngine::getState(sound().musicId), State::PLAYING);
}

TEST_F(SoundManagerTest, MusicCallsWithMusicOffDoNothing) {
    sound().setMusicEnable(false);
    sound().playBackgroundMusic(kavro::BG_0);
    EXPECT_FALSE(sound().musicStarted);
    sound().resumeBackgroundMusic(kavro::BG_0);
    EXPECT_TRUE(audio.playLog().empty());

    sound().setMusicEnable(true);
    sound().playBackgroundMusic(kavro::BG_0);
    int music = sound().musicId;
    sound().setMusicEnable(false);
    sound().playBackgroundMusic(kavro::BG_1);  // leaves musicStarted and the paused track alone
    EXPECT_TRUE(sound().musicStarted);
    EXPECT_EQ(sound().musicId, music);
    sound().stopBackgroundMusic();  // clears the flag but cannot stop a track it does not own now
    EXPECT_FALSE(sound().musicStarted);
    EXPECT_EQ(AudioEngine::getState(music), State::PAUSED);
}

TEST_F(SoundManagerTest, InitializeLimitsInstancesAndPreloads) {
    AudioEngine::setMaxAudioInstance(32);
    sound().initialize();
    EXPECT_EQ(AudioEngine::getMaxAudioInstance(), 10);
    for (int i = 0; i < 12; ++i) sound().playSound(kavro::CLICK, false);
    EXPECT_EQ(AudioEngine::getPlayingAudioCount(), 10);
}

}  // namespace
