/*
 * Scrambles bytes with one of two fixed permutations and reverses groups of four within a buffer.
 * Each permutation is computed on first use together with its inverse, and both are then shared by
 * the single-byte and the buffer functions.
 */
#include "game/model/ByteScramble.h"

#include <array>
#include <utility>

namespace kavro {
namespace {

struct Maps {
    std::array<uint8_t, 256> enc{};
    std::array<uint8_t, 256> dec{};
};

uint8_t rotl3(uint8_t v) {
    // The cast drops the bits shifted past the byte, which the right shift brings back at the
    // bottom: 0x81 becomes 0x0C.
    return static_cast<uint8_t>((v << 3) | (v >> 5));
}

Maps invert(const std::array<uint8_t, 256>& enc) {
    Maps m;
    m.enc = enc;
    // Needs enc to be a permutation; with a repeated value one byte would overwrite another's
    // entry and could not be decoded.
    for (int b = 0; b < 256; ++b) m.dec[enc[static_cast<size_t>(b)]] = static_cast<uint8_t>(b);
    return m;
}

// xor, rotate and an odd multiplier are each one-to-one on bytes, so the composition is a bijection.
const Maps& fullMaps() {
    static const Maps maps = [] {
        std::array<uint8_t, 256> enc{};
        // For example 0x5A becomes 0 after the xor, stays 0 when rotated, and ends as 29.
        for (int b = 0; b < 256; ++b)
            enc[static_cast<size_t>(b)] = static_cast<uint8_t>(rotl3(static_cast<uint8_t>(b ^ 0x5A)) * 167 + 29);
        return invert(enc);
    }();
    return maps;
}

// Another mix; whichever byte below 128 lands on 0 trades images with 0xFF, so 0 only comes from above 127.
const Maps& sevenBitMaps() {
    static const Maps maps = [] {
        std::array<uint8_t, 256> enc{};
        for (int b = 0; b < 256; ++b)
            enc[static_cast<size_t>(b)] = static_cast<uint8_t>(rotl3(static_cast<uint8_t>(b * 77 + 101)) ^ 0xC3);
        // Swapping two entries, rather than overwriting one, keeps the table a permutation.
        for (size_t b = 0; b < 128; ++b)
            if (enc[b] == 0) std::swap(enc[b], enc[0xFF]);
        return invert(enc);
    }();
    return maps;
}

void reverseGroups(uint8_t* buffer, size_t length) {
    // The strict comparison leaves the last group alone: 8 bytes reverse only the first four, 9
    // bytes reverse two groups. Running it twice restores the buffer.
    for (size_t o = 0; o + 4 < length; o += 4) {
        std::swap(buffer[o], buffer[o + 3]);
        std::swap(buffer[o + 1], buffer[o + 2]);
    }
}

void mapAll(uint8_t* buffer, size_t length, const std::array<uint8_t, 256>& table) {
    for (size_t i = 0; i < length; ++i) buffer[i] = table[buffer[i]];
}

}  // namespace

void k_encode(uint8_t& byte) {
    byte = fullMaps().enc[byte];
}
void k_decode(uint8_t& byte) {
    byte = fullMaps().dec[byte];
}
void k_encode7(uint8_t& byte) {
    byte = sevenBitMaps().enc[byte];
}
void k_decode7(uint8_t& byte) {
    byte = sevenBitMaps().dec[byte];
}

void k_encodeBuff(uint8_t* buffer, size_t length) {
    mapAll(buffer, length, fullMaps().enc);
    reverseGroups(buffer, length);
}

void k_decodeBuff(uint8_t* buffer, size_t length) {
    // length must be the encoded length, since it decides which group was left unreversed.
    reverseGroups(buffer, length);
    mapAll(buffer, length, fullMaps().dec);
}

void k_encodeBuff7(uint8_t* buffer, size_t length) {
    mapAll(buffer, length, sevenBitMaps().enc);
    reverseGroups(buffer, length);
}

void k_decodeBuff7(uint8_t* buffer, size_t length) {
    reverseGroups(buffer, length);
    mapAll(buffer, length, sevenBitMaps().dec);
}

}  // namespace kavro
