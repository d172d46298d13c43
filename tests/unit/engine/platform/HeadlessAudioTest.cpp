/*
 * Runs AudioEngine on a headless device whose clock moves when a test advances it, so positions,
 * endings and volumes can be checked exactly without sound hardware or waiting. Calls go through
 * the static engine, which finds the file through FileUtils and hands the instance to the attached
 * device; the tests then read state back by id. An instance that ended or was stopped is
 * forgotten, and its id answers ERROR and -1 like one never given out. Engine and FileUtils are
 * shared by the process, so they are reset around the tests.
 */
#include <gtest/gtest.h>

#include "engine/backends/headless/HeadlessAudio.h"
#include "engine/backends/headless/HeadlessBackend.h"
#include "engine/platform/AudioEngine.h"
#include "engine/platform/FileUtils.h"
#include "unit/engine/platform/SoundFiles.h"
#include "unit/engine/platform/TempDir.h"

namespace {

using engine::AudioEngine;
using engine::FileUtils;
using engine::HeadlessAudio;
using State = engine::AudioEngine::AudioState;
using namespace testing_support;

// Sounds found through the search path; the engine plays on a fresh headless device.
class HeadlessAudioTest : public ::testing::Test {
protected:
    // The engine is reset before the new device is attached, so that ids, the instance cap and
    // remembered files from an earlier test do not carry over.
    void SetUp() override {
        AudioEngine::reset();
        FileUtils::getInstance().setSearchPaths({dir.path()});
        dir.write("sounds/one.wav", oneSecondWav());
        Mp3Layout mp3;
        mp3.frames = 100;
        dir.write("sounds/music.mp3", makeMp3(mp3));
        // Begins with the mark of an ID3 tag but has no audio behind it, so a check of the first
        // bytes alone would not turn it down.
        dir.write("sounds/broken.mp3", std::string("ID3 not really"));
        AudioEngine::setBackend(&audio);
    }
    // Runs while dir and audio still exist: members are destroyed after TearDown, so the engine
    // lets go of the device first.
    void TearDown() override {
        AudioEngine::reset();
        FileUtils::getInstance().reset();
    }

    TempDir dir;
    HeadlessAudio audio;
};

TEST_F(HeadlessAudioTest, PositionAdvancesOnlyWhilePlayingAndTheSoundEnds) {
    int id = AudioEngine::play2d("sounds/one.wav");
    ASSERT_NE(id, AudioEngine::INVALID_AUDIO_ID);
    EXPECT_EQ(AudioEngine::getState(id), State::PLAYING);
    EXPECT_FLOAT_EQ(AudioEngine::getDuration(id), 1.f);
    EXPECT_FLOAT_EQ(AudioEngine::getCurrentTime(id), 0.f);

    audio.advanceTo(0.25);
    EXPECT_NEAR(AudioEngine::getCurrentTime(id), 0.25f, 1e-6);
    AudioEngine::pause(id);
    EXPECT_EQ(AudioEngine::getState(id), State::PAUSED);
    audio.advanceTo(5.0);  // paused far past the end: nothing moves
    EXPECT_EQ(AudioEngine::getState(id), State::PAUSED);
    EXPECT_NEAR(AudioEngine::getCurrentTime(id), 0.25f, 1e-6);
    AudioEngine::resume(id);
    // The clock runs on through a pause but the position does not: 0.25 s before the pause plus
    // 5.5 - 5.0 gives 0.75. The remaining 0.25 s is used up at 5.75, which is where the one-second
    // sound ends.
    audio.advanceTo(5.5);
    EXPECT_NEAR(AudioEngine::getCurrentTime(id), 0.75f, 1e-6);
    audio.advanceTo(5.74);
    EXPECT_EQ(AudioEngine::getState(id), State::PLAYING);
    audio.advanceTo(5.75);  // exactly at its duration
    EXPECT_EQ(AudioEngine::getState(id), State::ERROR);
    EXPECT_EQ(AudioEngine::getCurrentTime(id), -1.f);
    EXPECT_EQ(AudioEngine::getPlayingAudioCount(), 0);
}

TEST_F(HeadlessAudioTest, LoopingInstanceWraps) {
    int id = AudioEngine::play2d("sounds/music.mp3", true, 0.5f);
    ASSERT_NE(id, AudioEngine::INVALID_AUDIO_ID);
    double length = mp3Seconds(100);
    EXPECT_NEAR(AudioEngine::getDuration(id), length, 1e-5);
    // Two whole rounds and 0.125 s more: the position is what is left after the full lengths are
    // taken off, and the instance is still playing.
    audio.advanceTo(2 * length + 0.125);
    EXPECT_EQ(AudioEngine::getState(id), State::PLAYING);
    EXPECT_NEAR(AudioEngine::getCurrentTime(id), 0.125, 1e-5);
    EXPECT_FLOAT_EQ(AudioEngine::getVolume(id), 0.5f);
    AudioEngine::stop(id);
    EXPECT_EQ(AudioEngine::getState(id), State::ERROR);
}

TEST_F(HeadlessAudioTest, PauseAllAndResumeAll) {
    int a = AudioEngine::play2d("sounds/one.wav");
    int b = AudioEngine::play2d("sounds/music.mp3", true);
    AudioEngine::pauseAll();
    EXPECT_EQ(AudioEngine::getState(a), State::PAUSED);
    EXPECT_EQ(AudioEngine::getState(b), State::PAUSED);
    // Both were paused at position 0, so the three seconds passing here count for nothing and only
    // the stretch from 3.0 to 3.5 is heard.
    audio.advanceTo(3.0);
    AudioEngine::resumeAll();
    audio.advanceTo(3.5);
    EXPECT_NEAR(AudioEngine::getCurrentTime(a), 0.5f, 1e-6);
    EXPECT_NEAR(AudioEngine::getCurrentTime(b), 0.5f, 1e-6);
    AudioEngine::stopAll();
    EXPECT_EQ(AudioEngine::getState(a), State::ERROR);
    EXPECT_EQ(AudioEngine::getState(b), State::ERROR);
    EXPECT_EQ(audio.liveInstances(), 0u);
}

// Going to the background and back must not wake an instance that was paused before: the music of a paused
// game, or music the player muted.
TEST_F(HeadlessAudioTest, ResumeAllLeavesWhatWasPausedBeforeAlone) {
    int held = AudioEngine::play2d("sounds/music.mp3", true);
    int playing = AudioEngine::play2d("sounds/one.wav");
    AudioEngine::pause(held);
    AudioEngine::pauseAll();
    // The second call finds everything paused already. It must neither forget that the first call
    // paused `playing`, nor count `held` among those to be resumed.
    AudioEngine::pauseAll();  // twice, as a host may report it
    AudioEngine::resumeAll();
    EXPECT_EQ(AudioEngine::getState(held), State::PAUSED);
    EXPECT_EQ(AudioEngine::getState(playing), State::PLAYING);

    AudioEngine::resumeAll();  // a second return resumes nothing more
    EXPECT_EQ(AudioEngine::getState(held), State::PAUSED);
    AudioEngine::resume(held);
    EXPECT_EQ(AudioEngine::getState(held), State::PLAYING);
}

TEST_F(HeadlessAudioTest, CapRefusesExtraInstancesUntilOneEnds) {
    ASSERT_TRUE(AudioEngine::setMaxAudioInstance(2));
    // A cap below one is refused and leaves the earlier value of 2 in force.
    EXPECT_FALSE(AudioEngine::setMaxAudioInstance(0));
    EXPECT_EQ(AudioEngine::getMaxAudioInstance(), 2);

    int first = AudioEngine::play2d("sounds/one.wav");
    int second = AudioEngine::play2d("sounds/music.mp3", true);
    ASSERT_NE(first, AudioEngine::INVALID_AUDIO_ID);
    ASSERT_NE(second, AudioEngine::INVALID_AUDIO_ID);
    EXPECT_NE(first, second);
    EXPECT_EQ(AudioEngine::play2d("sounds/one.wav"), AudioEngine::INVALID_AUDIO_ID);

    // A paused instance still holds its slot; one that ran to its end frees it.
    AudioEngine::pause(second);
    EXPECT_EQ(AudioEngine::play2d("sounds/one.wav"), AudioEngine::INVALID_AUDIO_ID);
    // The first sound lasts one second, so it ends here and frees its slot, while the paused music
    // keeps the other. The third sound fills the cap again until it is stopped.
    audio.advanceTo(1.0);
    int third = AudioEngine::play2d("sounds/one.wav");
    EXPECT_NE(third, AudioEngine::INVALID_AUDIO_ID);
    AudioEngine::stop(third);
    EXPECT_NE(AudioEngine::play2d("sounds/one.wav"), AudioEngine::INVALID_AUDIO_ID);
}

TEST_F(HeadlessAudioTest, UnknownIdsAreHarmless) {
    // Nothing has been played in this test, so 12345 is as unknown as the invalid id. The calls
    // that change something must do nothing, and the getters answer ERROR or -1.
    for (int id : {AudioEngine::INVALID_AUDIO_ID, 12345}) {
        SCOPED_TRACE(id);
        AudioEngine::stop(id);
        AudioEngine::pause(id);
        AudioEngine::resume(id);
        AudioEngine::setVolume(id, 0.3f);
        EXPECT_EQ(AudioEngine::getState(id), State::ERROR);
        EXPECT_EQ(AudioEngine::getCurrentTime(id), -1.f);
        EXPECT_EQ(AudioEngine::getDuration(id), -1.f);
        EXPECT_EQ(AudioEngine::getVolume(id), -1.f);
    }
}

TEST_F(HeadlessAudioTest, BadOrMissingFilesFailWithOneLine) {
    for (const char* name : {"sounds/broken.mp3", "sounds/absent.mp3"}) {
        SCOPED_TRACE(name);
        testing::internal::CaptureStderr();
        EXPECT_EQ(AudioEngine::play2d(name), AudioEngine::INVALID_AUDIO_ID);
        EXPECT_EQ(AudioEngine::play2d(name), AudioEngine::INVALID_AUDIO_ID);  // said once, not per call
        EXPECT_FALSE(AudioEngine::preload(name));
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find(name), std::string::npos) << err;
        // Two plays and one preload failed for this name, yet they share a single line; the second
        // name gets its own capture and its own line.
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    }
    EXPECT_TRUE(AudioEngine::preload("sounds/one.wav"));
    EXPECT_EQ(AudioEngine::getPlayingAudioCount(), 0);
}

TEST_F(HeadlessAudioTest, NamesAreFoundAgainWhenTheSearchPathsChange) {
    int first = AudioEngine::play2d("sounds/one.wav");
    EXPECT_FLOAT_EQ(AudioEngine::getDuration(first), 1.f);
    TempDir other;
    WavLayout twoSeconds;
    // With the default layout 16000 bytes last 2 s, so the duration tells which of the two files
    // with the same name was played.
    twoSeconds.dataBytes = 16000;
    other.write("sounds/one.wav", makeWav(twoSeconds));
    // Changing the paths must also drop what the engine remembered for the name; otherwise the
    // second play would still find the one-second file.
    FileUtils::getInstance().setSearchPaths({other.path()});
    int second = AudioEngine::play2d("sounds/one.wav");
    EXPECT_FLOAT_EQ(AudioEngine::getDuration(second), 2.f);
}

TEST_F(HeadlessAudioTest, VolumeIsClamped) {
    // Volumes are limited to 0..1 both when a sound starts and when it is changed later: 1.5
    // becomes 1 and -2 becomes 0.
    int id = AudioEngine::play2d("sounds/one.wav", false, 1.5f);
    EXPECT_FLOAT_EQ(AudioEngine::getVolume(id), 1.f);
    AudioEngine::setVolume(id, -2.f);
    EXPECT_FLOAT_EQ(AudioEngine::getVolume(id), 0.f);
}

// Copies of one effect started together are turned down, 0.4 for each copy still in its first 40 ms; another
// sound, a looping one, or a copy started once the others are older, plays at the volume asked for.
TEST_F(HeadlessAudioTest, CopiesStartedTogetherAreTurnedDown) {
    const int first = AudioEngine::play2d("sounds/one.wav", false, 1.f);
    const int second = AudioEngine::play2d("sounds/one.wav", false, 1.f);
    // Two young copies are already there, so the 0.5 asked for is multiplied by 0.4 twice, giving
    // 0.08. The first copy had none before it and kept its full volume.
    const int third = AudioEngine::play2d("sounds/one.wav", false, 0.5f);
    const int other = AudioEngine::play2d("sounds/music.mp3", false, 1.f);
    const int looped = AudioEngine::play2d("sounds/one.wav", true, 1.f);
    EXPECT_FLOAT_EQ(AudioEngine::getVolume(first), 1.f);
    EXPECT_FLOAT_EQ(AudioEngine::getVolume(second), 0.4f);
    EXPECT_FLOAT_EQ(AudioEngine::getVolume(third), 0.5f * 0.4f * 0.4f);
    EXPECT_FLOAT_EQ(AudioEngine::getVolume(other), 1.f);
    EXPECT_FLOAT_EQ(AudioEngine::getVolume(looped), 1.f);
    audio.advanceTo(0.039);
    // At 39 ms three plain copies are still young, giving 0.4 * 0.4 * 0.4 = 0.064. The looping
    // copy started with them is not counted, or there would be a fourth factor.
    EXPECT_FLOAT_EQ(AudioEngine::getVolume(AudioEngine::play2d("sounds/one.wav")), 0.4f * 0.4f * 0.4f);
    audio.advanceTo(0.041);  // the first three are past it; the fourth is not
    EXPECT_FLOAT_EQ(AudioEngine::getVolume(AudioEngine::play2d("sounds/one.wav")), 0.4f);
    AudioEngine::stopAll();
    // The clock has not moved since the last copy began, so full volume here shows that stopped
    // copies no longer count, however recently they started.
    EXPECT_FLOAT_EQ(AudioEngine::getVolume(AudioEngine::play2d("sounds/one.wav")), 1.f);
}

// The device calls of a run, on its clock: what an offline mix of the run is rendered from.
TEST_F(HeadlessAudioTest, RecordedEventsFollowTheVirtualClock) {
    using Kind = HeadlessAudio::Event::Kind;
    AudioEngine::play2d("sounds/one.wav");  // before recording: not kept
    audio.recordEvents(true);
    audio.advanceTo(0.5);
    const int id = AudioEngine::play2d("sounds/music.mp3", true, 0.75f);
    audio.advanceTo(1.0);
    AudioEngine::setVolume(id, 0.25f);
    AudioEngine::pause(id);
    // Kept as one PAUSE_ALL event, not as one per instance, and kept even though the music is
    // already paused.
    AudioEngine::pauseAll();
    AudioEngine::stop(id);
    AudioEngine::stop(id);  // already gone: nothing to tell
    const std::vector<HeadlessAudio::Event> events = audio.events();
    // PLAY, VOLUME, PAUSE, PAUSE_ALL and STOP. The first sound reaches its end at 1.0 with
    // recording on, and that leaves no event: calls are recorded, not endings.
    ASSERT_EQ(events.size(), 5u);
    EXPECT_EQ(events[0].kind, Kind::PLAY);
    EXPECT_DOUBLE_EQ(events[0].time, 0.5);
    EXPECT_EQ(events[0].id, id);
    EXPECT_TRUE(events[0].loop);
    EXPECT_FLOAT_EQ(events[0].volume, 0.75f);
    EXPECT_NE(events[0].path.find("music.mp3"), std::string::npos);
    const Kind rest[] = {Kind::VOLUME, Kind::PAUSE, Kind::PAUSE_ALL, Kind::STOP};
    // Event 0 is the PLAY checked above, so rest[i] belongs to events[i + 1]. These four were
    // called without moving the clock in between and share the time 1.0.
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(events[i + 1].kind, rest[i]) << i;
        EXPECT_DOUBLE_EQ(events[i + 1].time, 1.0) << i;
    }
    EXPECT_FLOAT_EQ(events[1].volume, 0.25f);
}

TEST_F(HeadlessAudioTest, WithoutBackendEverythingIsANoOp) {
    // The order matters: end() shuts the device down for good, so the round that only detaches it
    // has to come first, while the device can still be attached again and play.
    for (bool ended : {false, true}) {
        SCOPED_TRACE(ended ? "after end()" : "after setBackend(nullptr)");
        AudioEngine::setBackend(&audio);
        int before = AudioEngine::play2d("sounds/one.wav");
        if (ended)
            AudioEngine::end();
        else
            AudioEngine::setBackend(nullptr);
        EXPECT_EQ(AudioEngine::play2d("sounds/one.wav"), AudioEngine::INVALID_AUDIO_ID);
        // An id handed out before the device went away is dead afterwards, not merely paused.
        EXPECT_EQ(AudioEngine::getState(before), State::ERROR);
        EXPECT_FALSE(AudioEngine::preload("sounds/one.wav"));
        AudioEngine::pauseAll();
        AudioEngine::resumeAll();
        AudioEngine::stopAll();
        AudioEngine::uncacheAll();
        EXPECT_EQ(AudioEngine::getPlayingAudioCount(), 0);
    }
    // end() shut the device down: it refuses to play even when attached again.
    AudioEngine::setBackend(&audio);
    EXPECT_EQ(AudioEngine::play2d("sounds/one.wav"), AudioEngine::INVALID_AUDIO_ID);
}

TEST_F(HeadlessAudioTest, HeadlessFramesDriveTheAudioClock) {
    // Lets go of the fixture's device, as this test plays on the one owned by the headless
    // backend, whose frames move the clock.
    AudioEngine::reset();
    engine::HeadlessBackend backend;
    engine::BackendConfig config;
    config.fixedFrameTime = 0.1f;
    std::string error;
    ASSERT_TRUE(backend.open(config, error)) << error;
    AudioEngine::setBackend(backend.audio());
    int id = AudioEngine::play2d("sounds/one.wav");
    ASSERT_NE(id, AudioEngine::INVALID_AUDIO_ID);
    // Nine frames of 0.1 s make 0.9 s, short of the one-second sound. Two more reach 1.1 s,
    // clearly past its end, so the test does not depend on how ten steps of 0.1 round.
    for (int i = 0; i < 9; ++i) backend.waitNextFrame(0.1);
    EXPECT_EQ(AudioEngine::getState(id), State::PLAYING);
    for (int i = 0; i < 2; ++i) backend.waitNextFrame(0.1);
    EXPECT_EQ(AudioEngine::getState(id), State::ERROR);
    // The engine still points at the backend's audio, so it is reset before the backend is closed.
    AudioEngine::reset();
    backend.close();
}

}  // namespace

namespace {

// Uses no fixture, because the device must be destroyed while it is still attached. The inner
// block ends its life, and its destructor has to clear the engine's pointer; otherwise the play2d
// that follows would go through a dangling one. With no backend the call is refused, so the file
// need not exist.
TEST(HeadlessAudioLifetime, ADestroyedDeviceDetachesItself) {
    engine::AudioEngine::reset();
    {
        engine::HeadlessAudio audio;
        engine::AudioEngine::setBackend(&audio);
    }
    EXPECT_EQ(engine::AudioEngine::getBackend(), nullptr);
    EXPECT_EQ(engine::AudioEngine::play2d("anything.wav"), engine::AudioEngine::INVALID_AUDIO_ID);
}

}  // namespace
