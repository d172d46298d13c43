// libFuzzer harness for picture decoding: any bytes give pixels of the size the header said, or a reason.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/render/Image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    engine::Image image;
    std::string error;
    if (!image.loadMemory(data, size, error)) {
        if (error.empty() || image.width() != 0) std::abort();
        return 0;
    }
    if (image.width() <= 0 || image.height() <= 0 ||
        image.pixels().size() != static_cast<size_t>(image.width()) * image.height() * 4)
        std::abort();
    return 0;
}
