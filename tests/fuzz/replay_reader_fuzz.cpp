// libFuzzer harness for the replay reader (build line in docs/replays.md). Each input is read twice: as it is,
// and with its checksum mended, so that the parser behind the checksum is reached too. Whatever is accepted must
// write back to bytes that read the same.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "game/replay/ReplayFile.h"

namespace {

void mend(std::vector<uint8_t>& bytes) {
    if (bytes.size() < 8) return;
    uint64_t h = 0xcbf29ce484222325ull;
    for (size_t i = 0; i + 8 < bytes.size(); ++i) {
        h ^= bytes[i];
        h *= 0x100000001b3ull;
    }
    for (int i = 0; i < 8; ++i) bytes[bytes.size() - 8 + i] = static_cast<uint8_t>(h >> (8 * i));
}

void check(const std::vector<uint8_t>& bytes) {
    kavro::Replay out;
    std::string error;
    if (!kavro::ReplayFile::decode(bytes.data(), bytes.size(), out, error)) {
        if (error.empty()) std::abort();
        return;
    }
    const std::vector<uint8_t> again = kavro::ReplayFile::encode(out);
    kavro::Replay back;
    if (!kavro::ReplayFile::decode(again.data(), again.size(), back, error)) std::abort();
    if (kavro::ReplayFile::encode(back) != again) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> bytes(data, data + size);
    check(bytes);
    mend(bytes);
    check(bytes);
    return 0;
}
