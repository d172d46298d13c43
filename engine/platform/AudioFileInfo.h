#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace engine {

// What a sound file holds, read from its headers only (no decoding).
struct AudioFileInfo {
    enum class Format { WAV, MP3 };
    Format format = Format::WAV;
    int sampleRate = 0;
    int channels = 0;
    uint64_t frames = 0;  // sample frames (per channel)
    double durationSeconds = 0.0;
};

// Recognises the format by content: RIFF/WAVE (PCM or any fixed byte rate)
// and MPEG-1/2/2.5 Layer III (ID3v2 skipped, Xing/Info or VBRI frame count
// used when present, otherwise every frame is walked). False with a one-line
// reason for anything else.
bool readAudioFileInfo(const uint8_t* data, size_t size, AudioFileInfo& info, std::string& error);
bool readAudioFileInfo(const std::string& path, AudioFileInfo& info, std::string& error);

}  // namespace engine
