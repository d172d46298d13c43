#include "engine/core/Utf8.h"

namespace engine {
namespace utf8 {

namespace {

inline unsigned char at(std::string_view text, size_t i) {
    return static_cast<unsigned char>(text[i]);
}

}  // namespace

uint32_t decode(std::string_view text, size_t& i) {
    const unsigned char lead = at(text, i);
    if (lead < 0x80) {
        ++i;
        return lead;
    }
    // The bytes that may follow each lead byte (RFC 3629's table): the second byte's range is what rules out
    // overlong forms, surrogates and values past U+10FFFF.
    size_t extra;
    unsigned char low = 0x80, high = 0xBF;
    uint32_t cp;
    if (lead >= 0xC2 && lead <= 0xDF) {
        extra = 1;
        cp = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        extra = 2;
        cp = lead & 0x0Fu;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        extra = 3;
        cp = lead & 0x07u;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        ++i;  // a continuation byte on its own, C0, C1 or F5 and above
        return kReplacement;
    }
    size_t k = i + 1;
    for (size_t n = 0; n < extra; ++n, ++k) {
        if (k >= text.size() || at(text, k) < low || at(text, k) > high) {
            i = k;  // the lead and the continuation bytes that fitted: one broken piece
            return kReplacement;
        }
        cp = (cp << 6) | (at(text, k) & 0x3Fu);
        low = 0x80;
        high = 0xBF;
    }
    i = k;
    return cp;
}

size_t next(std::string_view text, size_t i) {
    decode(text, i);
    return i;
}

size_t previous(std::string_view text, size_t end) {
    // Forward from the start: a broken piece's bounds depend on what comes before it.
    size_t start = 0;
    for (size_t i = 0; i < end && i < text.size();) {
        start = i;
        i = next(text, i);
    }
    return start;
}

size_t length(std::string_view text) {
    size_t n = 0;
    for (size_t i = 0; i < text.size(); i = next(text, i)) ++n;
    return n;
}

void append(std::string& out, uint32_t cp) {
    if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) cp = kReplacement;
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

std::string sanitized(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    // A well-formed character encodes back to its own bytes.
    for (size_t i = 0; i < text.size();) append(out, decode(text, i));
    return out;
}

}  // namespace utf8
}  // namespace engine
