#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "engine/backends/desktop/AudioLimiter.h"
#include "engine/backends/desktop/DesktopAudio.h"
#include "engine/platform/AudioEngine.h"
#include "engine/platform/FileUtils.h"
#include "unit/engine/platform/SoundFiles.h"
#include "unit/engine/platform/TempDir.h"

namespace {

using engine::AudioEngine;
using engine::AudioLimiter;

constexpr int kRate = 44100;
constexpr double kPi = 3.14159265358979323846;

// Interleaved stereo: `voices` sines of amplitude `amplitude` each, at unrelated pitches, as a busy mix sums
// them; the right channel runs a little behind the left.
std::vector<float> loudSum(int voices, float amplitude, double seconds) {
    const size_t frames = static_cast<size_t>(seconds * kRate);
    std::vector<float> out(frames * 2, 0.f);
    for (int v = 0; v < voices; ++v) {
        const double hz = 55.0 * (1.0 + 0.77 * v);
        for (size_t f = 0; f < frames; ++f) {
            const double t = static_cast<double>(f) / kRate;
            out[2 * f] += amplitude * static_cast<float>(std::sin(2 * kPi * hz * t));
            out[2 * f + 1] += amplitude * static_cast<float>(std::sin(2 * kPi * hz * t - 0.3 * v));
        }
    }
    return out;
}

float peakOf(const std::vector<float>& samples, size_t from = 0) {
    float peak = 0.f;
    for (size_t i = from; i < samples.size(); ++i) peak = std::max(peak, std::fabs(samples[i]));
    return peak;
}

// Feeds the limiter in device-callback sized blocks.
void processInBlocks(AudioLimiter& limiter, std::vector<float>& samples, size_t blockFrames) {
    const size_t frames = samples.size() / 2;
    for (size_t f = 0; f < frames; f += blockFrames)
        limiter.process(samples.data() + 2 * f, std::min(blockFrames, frames - f));
}

TEST(AudioLimiterTest, LoudSumsStayUnderTheCeilingAndStayLoud) {
    struct Case {
        const char* name;
        int voices;
        float amplitude;
        size_t block;
    };
    const Case cases[] = {
        {"music and one explosion", 2, 0.95f, 1024},
        {"the whole instance cap at full scale", 10, 1.f, 1024},
        {"odd callback sizes", 6, 0.9f, 333},
        {"one frame at a time", 3, 1.f, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<float> mix = loudSum(c.voices, c.amplitude, 0.5);
        ASSERT_GT(peakOf(mix), 1.2f);  // would clip unlimited
        AudioLimiter limiter;
        limiter.configure(kRate, 2);
        processInBlocks(limiter, mix, c.block);
        EXPECT_LE(peakOf(mix), limiter.ceiling());
        EXPECT_GT(peakOf(mix), 0.9f * limiter.ceiling());  // turned down, not silenced
        EXPECT_LT(limiter.gain(), 1.f);
    }
}

TEST(AudioLimiterTest, MixUnderTheCeilingPassesUntouched) {
    std::vector<float> mix = loudSum(3, 0.25f, 0.3);
    ASSERT_LT(peakOf(mix), AudioLimiter::kCeiling);
    std::vector<float> before = mix;
    AudioLimiter limiter;
    processInBlocks(limiter, mix, 512);
    EXPECT_EQ(mix, before);
    EXPECT_FLOAT_EQ(limiter.gain(), 1.f);
}

// The gain reduction is state of the stream, not of one callback: how the device slices the mix must not
// change what comes out.
TEST(AudioLimiterTest, CallbackSizeDoesNotChangeTheOutput) {
    const std::vector<float> mix = loudSum(5, 0.8f, 0.4);
    std::vector<float> whole = mix, sliced = mix;
    AudioLimiter a, b;
    a.process(whole.data(), whole.size() / 2);
    processInBlocks(b, sliced, 97);
    ASSERT_EQ(whole.size(), sliced.size());
    for (size_t i = 0; i < whole.size(); ++i) ASSERT_FLOAT_EQ(whole[i], sliced[i]) << "sample " << i;
}

TEST(AudioLimiterTest, GainRecoversAfterABurst) {
    std::vector<float> burst = loudSum(8, 1.f, 0.2);
    std::vector<float> quiet = loudSum(1, 0.5f, 1.0);
    const std::vector<float> quietIn = quiet;
    AudioLimiter limiter;
    processInBlocks(limiter, burst, 1024);
    EXPECT_LT(limiter.gain(), 0.3f);
    processInBlocks(limiter, quiet, 1024);
    // Early in the quiet part the mix is still held down; by its end it passes as it came.
    EXPECT_LT(std::fabs(quiet[200]), std::fabs(quietIn[200]) * 0.9f);
    EXPECT_GT(limiter.gain(), 0.99f);
    const size_t tail = quiet.size() - 2000;
    EXPECT_NEAR(quiet[tail], quietIn[tail], 0.01f);
}

// Both channels get the same gain, so a sound panned hard left stays hard left.
TEST(AudioLimiterTest, ChannelsAreTurnedDownTogether) {
    std::vector<float> mix(2 * 4096);
    for (size_t f = 0; f < 4096; ++f) {
        const float x = static_cast<float>(std::sin(2 * kPi * 220.0 * static_cast<double>(f) / kRate));
        mix[2 * f] = 3.f * x;
        mix[2 * f + 1] = 0.3f * x;
    }
    AudioLimiter limiter;
    limiter.process(mix.data(), 4096);
    for (size_t f = 0; f < 4096; ++f) {
        if (std::fabs(mix[2 * f + 1]) < 1e-4f) continue;
        ASSERT_NEAR(mix[2 * f] / mix[2 * f + 1], 10.f, 1e-3f) << "frame " << f;
    }
}

// The real mixer, writing to a file through SDL's disk driver: several full-scale sounds at once must reach
// the device summed below full scale.
class DesktopMixTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* driver = getenv("SDL_AUDIODRIVER");
        savedDriver = driver ? driver : "";
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", dir.file("out.raw").c_str(), 1);
        engine::FileUtils::getInstance().setSearchPaths({dir.path()});
        AudioEngine::reset();
    }
    void TearDown() override {
        AudioEngine::end();
        AudioEngine::reset();
        engine::FileUtils::getInstance().reset();
        unsetenv("SDL_DISKAUDIOFILE");
        if (savedDriver.empty())
            unsetenv("SDL_AUDIODRIVER");
        else
            setenv("SDL_AUDIODRIVER", savedDriver.c_str(), 1);
    }

    // Half a second of a full-scale 16-bit stereo square wave at `hz`.
    void writeSquare(const std::string& name, int hz) {
        testing_support::WavLayout layout;
        layout.sampleRate = kRate;
        layout.channels = 2;
        layout.bitsPerSample = 16;
        layout.dataBytes = kRate / 2 * 4;
        std::vector<uint8_t> wav = testing_support::makeWav(layout);
        uint8_t* data = wav.data() + wav.size() - layout.dataBytes;
        for (uint32_t f = 0; f < layout.dataBytes / 4; ++f) {
            const int16_t s = (f * static_cast<uint32_t>(hz) * 2 / kRate) % 2 ? -32767 : 32767;
            for (int c = 0; c < 2; ++c) std::memcpy(data + 4 * f + 2 * c, &s, 2);
        }
        dir.write(name, wav);
    }

    testing_support::TempDir dir;
    engine::DesktopAudio audio;
    std::string savedDriver;
};

TEST_F(DesktopMixTest, LoudSoundsTogetherReachTheDeviceBelowFullScale) {
    std::string error;
    ASSERT_TRUE(audio.open(error)) << error;
    AudioEngine::setBackend(&audio);
    const int pitches[] = {110, 150, 230, 370};
    for (int hz : pitches) {
        const std::string name = "sounds/square_" + std::to_string(hz) + ".wav";
        writeSquare(name, hz);
        ASSERT_NE(AudioEngine::play2d(name, true, 1.f), AudioEngine::INVALID_AUDIO_ID) << name;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    AudioEngine::end();  // closes the device, which closes the file

    std::ifstream in(dir.file("out.raw"), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<float> out(bytes.size() / sizeof(float));
    ASSERT_GT(out.size(), 4096u) << "the disk driver wrote nothing";
    std::memcpy(out.data(), bytes.data(), out.size() * sizeof(float));
    float peak = 0.f;
    size_t fullScale = 0;
    for (float x : out) {
        ASSERT_TRUE(std::isfinite(x)) << "not float samples: the mix is not summed in float";
        peak = std::max(peak, std::fabs(x));
        if (std::fabs(x) >= 1.f) ++fullScale;
    }
    EXPECT_EQ(fullScale, 0u);
    EXPECT_LE(peak, AudioLimiter::kCeiling + 1e-6f);
    EXPECT_GT(peak, 0.5f);  // the sounds did play
}

}  // namespace
