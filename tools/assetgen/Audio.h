#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace assetgen {

constexpr int kSampleRate = 44100;

// Interleaved stereo float samples in [-1, 1].
struct Sound {
    std::vector<float> samples;
    int frames() const { return static_cast<int>(samples.size() / 2); }
};

std::vector<uint8_t> encodeMp3(const Sound& sound, int kbps);

// The two background tracks: seamless loops with a melody.
Sound backgroundTrack(int index);
// Sound effects by file stem ("explosion", "click", ...).
Sound soundEffect(const std::string& name);
const std::vector<std::string>& soundEffectNames();

}  // namespace assetgen
