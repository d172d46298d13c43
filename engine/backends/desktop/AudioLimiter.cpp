/*
 * Scales interleaved float audio in place to keep it under a ceiling, carrying the gain from one
 * call to the next so that consecutive buffers join without a jump.
 */
#include "engine/backends/desktop/AudioLimiter.h"

#include <algorithm>
#include <cmath>

namespace engine {

void AudioLimiter::configure(int sampleRate, int channels, float ceiling, float releaseSeconds) {
    channels_ = std::max(1, channels);
    ceiling_ = std::clamp(ceiling, 1e-3f, 1.f);
    const double frames = std::max(1.0, static_cast<double>(std::max(1, sampleRate)) * std::max(0.f, releaseSeconds));
    // At 44100 Hz and 0.2 s, frames is 8820 and the share about 0.000113, so 0.2 s recovers about
    // 63% of the lost gain.
    release_ = static_cast<float>(1.0 - std::exp(-1.0 / frames));
    gain_ = 1.f;
}

void AudioLimiter::process(float* samples, size_t frames) {
    const size_t channels = static_cast<size_t>(channels_);
    float gain = gain_;
    for (size_t f = 0; f < frames; ++f) {
        float* frame = samples + f * channels;
        float peak = 0.f;
        for (size_t c = 0; c < channels; ++c) peak = std::max(peak, std::fabs(frame[c]));
        gain += (1.f - gain) * release_;
        // Linked channels: the stereo image stays where it was.
        if (peak * gain > ceiling_) gain = ceiling_ / peak;
        // The clamp only catches rounding of the division above.
        for (size_t c = 0; c < channels; ++c) frame[c] = std::clamp(frame[c] * gain, -ceiling_, ceiling_);
    }
    gain_ = gain;
}

}  // namespace engine
