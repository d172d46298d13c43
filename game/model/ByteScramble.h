#pragma once

#include <cstddef>
#include <cstdint>

namespace kavro {

// The scrambling of stored blobs (k_encodeBuff) and of score-server messages (k_encodeBuff7): every byte goes
// through a fixed bijection, then each whole group of four bytes that is not the last group is reversed.
// E7 never maps a byte below 128 to 0, so scrambled ASCII stays a valid C string.
void k_encode(uint8_t& byte);
void k_decode(uint8_t& byte);
void k_encode7(uint8_t& byte);
void k_decode7(uint8_t& byte);

void k_encodeBuff(uint8_t* buffer, size_t length);
void k_decodeBuff(uint8_t* buffer, size_t length);
void k_encodeBuff7(uint8_t* buffer, size_t length);
void k_decodeBuff7(uint8_t* buffer, size_t length);

inline void k_encodeBuff(char* buffer, size_t length) {
    k_encodeBuff(reinterpret_cast<uint8_t*>(buffer), length);
}
inline void k_decodeBuff(char* buffer, size_t length) {
    k_decodeBuff(reinterpret_cast<uint8_t*>(buffer), length);
}
inline void k_encodeBuff7(char* buffer, size_t length) {
    k_encodeBuff7(reinterpret_cast<uint8_t*>(buffer), length);
}
inline void k_decodeBuff7(char* buffer, size_t length) {
    k_decodeBuff7(reinterpret_cast<uint8_t*>(buffer), length);
}

// The game reaches these through GameUtils, with its other small helpers.
namespace GameUtils {
using kavro::k_decode;
using kavro::k_decode7;
using kavro::k_decodeBuff;
using kavro::k_decodeBuff7;
using kavro::k_encode;
using kavro::k_encode7;
using kavro::k_encodeBuff;
using kavro::k_encodeBuff7;
}  // namespace GameUtils

}  // namespace kavro
