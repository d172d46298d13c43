#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace engine {

// UTF-8 as every text walker of the engine and the game reads it. Text from outside (names from the network,
// typed text, layout files) may be broken; a byte that does not begin a well-formed sequence, with the
// continuation bytes that fit after it (Unicode's "maximal subpart"), reads as one U+FFFD. Overlong forms,
// surrogates and values past U+10FFFF are broken too.
namespace utf8 {

constexpr uint32_t kReplacement = 0xFFFD;

// The code point at `i`, moving `i` past it; `i` must be inside `text`.
uint32_t decode(std::string_view text, size_t& i);
// Where the character at `i` ends.
size_t next(std::string_view text, size_t i);
// Where the character that ends at `end` starts (0 at the start).
size_t previous(std::string_view text, size_t end);
// Characters in `text`, each broken piece counted as one.
size_t length(std::string_view text);
// Appends `codePoint` encoded; U+FFFD for a surrogate or a value past U+10FFFF.
void append(std::string& out, uint32_t codePoint);
// `text` with every broken piece replaced by U+FFFD.
std::string sanitized(std::string_view text);

}  // namespace utf8
}  // namespace engine
