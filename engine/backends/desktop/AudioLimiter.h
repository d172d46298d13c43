#pragma once

#include <cstddef>

namespace engine {

// Peak limiter on the summed mix. Every sound is mastered near full scale, so a few at once would clip;
// this turns the whole mix down instead. The gain drops on the very frame a peak would cross the ceiling
// (nothing gets past it) and recovers exponentially, so one loud burst does not pump the music for long.
// Works in place on interleaved float frames and never allocates, so it can run in the device callback.
class AudioLimiter {
public:
    static constexpr float kCeiling = 0.89f;  // about -1 dBFS, room for the conversion to integers
    static constexpr float kReleaseSeconds = 0.2f;

    AudioLimiter() { configure(44100, 2); }

    // Also forgets any gain reduction in progress.
    void configure(int sampleRate, int channels, float ceiling = kCeiling, float releaseSeconds = kReleaseSeconds);
    void process(float* samples, size_t frames);

    // 1 when the mix passes untouched.
    float gain() const { return gain_; }
    float ceiling() const { return ceiling_; }

private:
    int channels_ = 2;
    float ceiling_ = kCeiling;
    float release_ = 0.f;  // share of the remaining distance to unity gain recovered per frame
    float gain_ = 1.f;
};

}  // namespace engine
