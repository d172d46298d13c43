#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace engine {

// MD5 (RFC 1321). Only for checksums that must match digests made elsewhere (the build's `string(MD5)`):
// it is not a security measure.
class Md5 {
public:
    using Digest = std::array<uint8_t, 16>;

    Md5();

    void update(const void* data, size_t size);
    // Pads and returns the digest; the object starts over afterwards.
    Digest finish();

    // The digest of `size` bytes as 32 lowercase hexadecimal characters.
    static std::string hex(const void* data, size_t size);
    static std::string toHex(const Digest& digest);

private:
    void reset();
    void transform(const uint8_t* block);

    uint32_t state_[4];
    uint64_t length_;  // bytes seen so far
    uint8_t buffer_[64];
};

}  // namespace engine
