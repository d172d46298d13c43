// libFuzzer harness for the sound header reader: any bytes give a format and sane figures, or a reason.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/platform/AudioFileInfo.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    engine::AudioFileInfo info;
    std::string error;
    if (!engine::readAudioFileInfo(data, size, info, error)) {
        if (error.empty()) std::abort();
        return 0;
    }
    if (info.sampleRate <= 0 || info.channels <= 0 || !std::isfinite(info.durationSeconds) ||
        info.durationSeconds < 0.0)
        std::abort();
    return 0;
}
