#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <thread>

#include "engine/backends/desktop/DesktopAudio.h"
#include "engine/platform/AudioEngine.h"
#include "engine/platform/AudioFileInfo.h"
#include "engine/platform/FileUtils.h"
#include "unit/engine/platform/SoundFiles.h"
#include "unit/engine/platform/TempDir.h"

namespace {

using engine::AudioEngine;
using engine::DesktopAudio;
using engine::FileUtils;
using State = engine::AudioEngine::AudioState;
using namespace testing_support;

void sleepMs(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Polls until the instance is gone, at most `seconds`.
bool waitGone(int id, double seconds) {
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (AudioEngine::getState(id) != State::ERROR) {
        if (std::chrono::steady_clock::now() > end) return false;
        sleepMs(10);
    }
    return true;
}

// The real mixer on SDL's dummy driver.
class DesktopAudioTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Never a real sound card, even when started outside ctest.
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        AudioEngine::reset();
        FileUtils::getInstance().setSearchPaths({dir.path()});
        WavLayout shortWav;
        shortWav.dataBytes = 2400;  // 0.3 s at 8 kHz
        dir.write("sounds/short.wav", makeWav(shortWav));
        Mp3Layout mp3;
        mp3.frames = 40;
        dir.write("sounds/loop.mp3", makeMp3(mp3));
        // The wrong extension on purpose: loading goes by content.
        dir.write("sounds/really_wav.mp3", makeWav(shortWav));
        dir.write("sounds/broken.wav", std::string("RIFF....WAVEnot really"));
        Mp3Layout gapless;
        gapless.frames = 41;
        gapless.xingFrames = 40;
        gapless.lameDelay = 576;
        gapless.lamePadding = 1404;
        dir.write("sounds/gapless.mp3", makeMp3(gapless));
        Mp3Layout track;
        track.frames = 460;  // 12 s: long enough to be streamed
        dir.write("sounds/track.mp3", makeMp3(track));
        std::string error;
        ASSERT_TRUE(audio.open(error)) << error;
        AudioEngine::setBackend(&audio);
    }
    void TearDown() override {
        AudioEngine::end();
        AudioEngine::reset();
        FileUtils::getInstance().reset();
    }

    TempDir dir;
    DesktopAudio audio;
};

TEST_F(DesktopAudioTest, EffectPlaysPausesResumesAndEnds) {
    int id = AudioEngine::play2d("sounds/short.wav", false, 0.5f);
    ASSERT_NE(id, AudioEngine::INVALID_AUDIO_ID);
    EXPECT_EQ(AudioEngine::getState(id), State::PLAYING);
    EXPECT_NEAR(AudioEngine::getDuration(id), 0.3f, 0.002f);
    EXPECT_NEAR(AudioEngine::getVolume(id), 0.5f, 1e-6);

    AudioEngine::pause(id);
    EXPECT_EQ(AudioEngine::getState(id), State::PAUSED);
    float at = AudioEngine::getCurrentTime(id);
    sleepMs(400);  // longer than the sound: a paused one must not end or move
    EXPECT_EQ(AudioEngine::getState(id), State::PAUSED);
    EXPECT_FLOAT_EQ(AudioEngine::getCurrentTime(id), at);

    AudioEngine::resume(id);
    EXPECT_EQ(AudioEngine::getState(id), State::PLAYING);
    EXPECT_TRUE(waitGone(id, 3.0));
    EXPECT_EQ(AudioEngine::getCurrentTime(id), -1.f);
}

TEST_F(DesktopAudioTest, LoopingTrackKeepsPlayingUntilStopped) {
    int id = AudioEngine::play2d("sounds/loop.mp3", true);
    ASSERT_NE(id, AudioEngine::INVALID_AUDIO_ID);
    float length = AudioEngine::getDuration(id);
    EXPECT_NEAR(length, mp3Seconds(40), 0.1);
    sleepMs(static_cast<int>(length * 1000) + 300);
    EXPECT_EQ(AudioEngine::getState(id), State::PLAYING);
    EXPECT_LT(AudioEngine::getCurrentTime(id), length);  // wrapped, not clamped at the end
    AudioEngine::stop(id);
    EXPECT_EQ(AudioEngine::getState(id), State::ERROR);
}

// The headless clock times sounds from their headers; the mixer's decoded length must agree, or a
// headless run and a desktop run would end the same sound at different moments.
TEST_F(DesktopAudioTest, DecodedLengthMatchesTheHeaders) {
    for (const char* name : {"sounds/short.wav", "sounds/loop.mp3", "sounds/gapless.mp3"}) {
        SCOPED_TRACE(name);
        engine::AudioFileInfo info;
        std::string error;
        ASSERT_TRUE(engine::readAudioFileInfo(FileUtils::getInstance().fullPathForFilename(name), info, error))
            << error;
        int id = AudioEngine::play2d(name, false, 0.f);
        ASSERT_NE(id, AudioEngine::INVALID_AUDIO_ID);
        EXPECT_NEAR(AudioEngine::getDuration(id), info.durationSeconds, 1e-4);
        AudioEngine::stop(id);
    }
}

TEST_F(DesktopAudioTest, ContentDecidesTheFormatAndBadFilesFail) {
    int byContent = AudioEngine::play2d("sounds/really_wav.mp3");
    EXPECT_NE(byContent, AudioEngine::INVALID_AUDIO_ID);
    testing::internal::CaptureStderr();
    EXPECT_EQ(AudioEngine::play2d("sounds/broken.wav"), AudioEngine::INVALID_AUDIO_ID);
    EXPECT_EQ(AudioEngine::play2d("sounds/absent.wav"), AudioEngine::INVALID_AUDIO_ID);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("broken.wav"), std::string::npos) << err;
    EXPECT_NE(err.find("absent.wav"), std::string::npos) << err;
}

TEST_F(DesktopAudioTest, PauseAllResumeAllAndTheCap) {
    ASSERT_TRUE(AudioEngine::setMaxAudioInstance(2));
    int a = AudioEngine::play2d("sounds/loop.mp3", true);
    int b = AudioEngine::play2d("sounds/short.wav", true);
    ASSERT_NE(a, AudioEngine::INVALID_AUDIO_ID);
    ASSERT_NE(b, AudioEngine::INVALID_AUDIO_ID);
    EXPECT_EQ(AudioEngine::play2d("sounds/short.wav"), AudioEngine::INVALID_AUDIO_ID);
    AudioEngine::pauseAll();
    EXPECT_EQ(AudioEngine::getState(a), State::PAUSED);
    EXPECT_EQ(AudioEngine::getState(b), State::PAUSED);
    AudioEngine::resumeAll();
    EXPECT_EQ(AudioEngine::getState(a), State::PLAYING);
    EXPECT_EQ(AudioEngine::getState(b), State::PLAYING);
    AudioEngine::stopAll();
    EXPECT_EQ(AudioEngine::getPlayingAudioCount(), 0);
}

// A music track plays from the mixer's one stream, with the same pause, loop and volume rules as a chunk; a second
// long sound while the stream is taken still plays, decoded.
TEST_F(DesktopAudioTest, LongTracksStreamAndKeepTheRulesOfEveryInstance) {
    ASSERT_TRUE(AudioEngine::preload("sounds/track.mp3"));
    int music = AudioEngine::play2d("sounds/track.mp3", true, 0.5f);
    ASSERT_NE(music, AudioEngine::INVALID_AUDIO_ID);
    EXPECT_TRUE(audio.isStreamed(music));
    EXPECT_NEAR(AudioEngine::getDuration(music), mp3Seconds(460), 0.05);
    EXPECT_NEAR(AudioEngine::getVolume(music), 0.5f, 1e-6);
    AudioEngine::setVolume(music, 0.8f);
    EXPECT_NEAR(AudioEngine::getVolume(music), 0.8f, 1e-6);

    AudioEngine::pause(music);
    EXPECT_EQ(AudioEngine::getState(music), State::PAUSED);
    const float at = AudioEngine::getCurrentTime(music);
    sleepMs(100);
    EXPECT_FLOAT_EQ(AudioEngine::getCurrentTime(music), at);
    // The application going to the background leaves a paused track paused.
    AudioEngine::pauseAll();
    AudioEngine::resumeAll();
    EXPECT_EQ(AudioEngine::getState(music), State::PAUSED);
    AudioEngine::resume(music);
    EXPECT_EQ(AudioEngine::getState(music), State::PLAYING);

    int second = AudioEngine::play2d("sounds/track.mp3", false, 0.f);
    ASSERT_NE(second, AudioEngine::INVALID_AUDIO_ID);
    EXPECT_FALSE(audio.isStreamed(second));
    EXPECT_EQ(AudioEngine::getState(music), State::PLAYING);
    EXPECT_EQ(AudioEngine::getState(second), State::PLAYING);

    AudioEngine::stop(music);
    EXPECT_EQ(AudioEngine::getState(music), State::ERROR);
    int next = AudioEngine::play2d("sounds/track.mp3", true);
    EXPECT_TRUE(audio.isStreamed(next));
    AudioEngine::stopAll();
    EXPECT_EQ(AudioEngine::getState(next), State::ERROR);
    EXPECT_EQ(AudioEngine::getPlayingAudioCount(), 0);
}

// A track that does not loop ends on its own like any other sound.
TEST_F(DesktopAudioTest, StreamedTrackWithoutLoopEnds) {
    int once = AudioEngine::play2d("sounds/track.mp3", false, 0.f);
    ASSERT_NE(once, AudioEngine::INVALID_AUDIO_ID);
    ASSERT_TRUE(audio.isStreamed(once));
    EXPECT_TRUE(waitGone(once, mp3Seconds(460) + 3.0));
}

TEST_F(DesktopAudioTest, ManyShortEffectsReuseChannels) {
    // More plays than the mixer has channels, each finished before the next wave.
    for (int wave = 0; wave < 2; ++wave) {
        std::vector<int> ids;
        for (int i = 0; i < DesktopAudio::kChannels; ++i) {
            int id = AudioEngine::play2d("sounds/short.wav");
            ASSERT_NE(id, AudioEngine::INVALID_AUDIO_ID) << "wave " << wave << " play " << i;
            ids.push_back(id);
        }
        for (int id : ids) ASSERT_TRUE(waitGone(id, 3.0));
    }
}

TEST_F(DesktopAudioTest, AfterShutdownNothingPlays) {
    int id = AudioEngine::play2d("sounds/loop.mp3", true);
    ASSERT_NE(id, AudioEngine::INVALID_AUDIO_ID);
    AudioEngine::end();
    EXPECT_EQ(AudioEngine::getState(id), State::ERROR);
    AudioEngine::setBackend(&audio);
    EXPECT_EQ(AudioEngine::play2d("sounds/short.wav"), AudioEngine::INVALID_AUDIO_ID);
    std::string error;
    ASSERT_TRUE(audio.open(error)) << error;  // the device can be opened again
    EXPECT_NE(AudioEngine::play2d("sounds/short.wav"), AudioEngine::INVALID_AUDIO_ID);
}

}  // namespace
