/*
 * Checks UTF-8 decoding, encoding, stepping and cleaning, with most of the weight on malformed
 * input. Text is decoded into code points, where every broken piece counts as one replacement
 * character, and length() and sanitized() are held to that same division of the text. Stepping in
 * both directions must agree on it too.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Utf8.h"

namespace {

namespace utf8 = engine::utf8;

constexpr uint32_t R = utf8::kReplacement;

std::vector<uint32_t> codePoints(const std::string& text) {
    std::vector<uint32_t> out;
    // decode() moves i past the character or broken piece it read, so the loop needs no step of
    // its own.
    for (size_t i = 0; i < text.size();) out.push_back(utf8::decode(text, i));
    return out;
}

std::string hex(const std::string& bytes) {
    std::string out;
    // Room for two hex digits, the space and the terminating zero.
    char buf[4];
    // Taken as unsigned char because a negative char would be widened with its sign and print as
    // more than two digits.
    for (unsigned char c : bytes) {
        std::snprintf(buf, sizeof buf, "%02X ", c);
        out += buf;
    }
    return out;
}

// Each broken piece is one U+FFFD: the lead byte and the continuation bytes that could still have finished it.
TEST(Utf8, DecodesValidAndBrokenSequences) {
    // How broken input is split: in F0 9F C3 A9 the C3 cannot continue the sequence, so F0 9F is
    // one piece and C3 A9 decodes as E9. In E0 80 AF the 80 is not allowed after E0, so all three
    // bytes stand alone.
    const struct {
        const char* what;
        std::string text;
        std::vector<uint32_t> decoded;
    } cases[] = {
        {"ascii", "Az~", {'A', 'z', '~'}},
        {"two bytes", "\xC3\xA9", {0xE9}},
        {"three bytes", "\xE2\x82\xAC", {0x20AC}},
        {"four bytes", "\xF0\x9F\x9A\x80", {0x1F680}},
        {"edges",
         std::string("\x00", 1) + "\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF\xF0\x90\x80\x80\xF4\x8F\xBF\xBF",
         {0, 0x7F, 0x80, 0x7FF, 0x800, 0xFFFF, 0x10000, 0x10FFFF}},
        {"lone continuation", "a\x80z", {'a', R, 'z'}},
        {"overlong two", "\xC0\xAF", {R, R}},
        {"overlong two C1", "\xC1\xBF", {R, R}},
        {"overlong three", "\xE0\x80\xAF", {R, R, R}},
        {"overlong four", "\xF0\x80\x80\xAF", {R, R, R, R}},
        {"surrogate", "\xED\xA0\x80", {R, R, R}},
        {"past U+10FFFF", "\xF4\x90\x80\x80", {R, R, R, R}},
        {"F5 lead", "\xF5\x80", {R, R}},
        {"FF byte", "\xFF", {R}},
        {"truncated two at end", "a\xC3", {'a', R}},
        {"truncated three at end", "\xE2\x82", {R}},
        {"truncated four at end", "\xF0\x9F\x9A", {R}},
        {"truncated then ascii", "\xE2\x82z", {R, 'z'}},
        {"truncated then lead", "\xF0\x9F\xC3\xA9", {R, 0xE9}},
        {"replacement itself", "\xEF\xBF\xBD", {R}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(codePoints(c.text), c.decoded) << hex(c.text);
        EXPECT_EQ(utf8::length(c.text), c.decoded.size());
        // Cleaned up, the text reads the same and is well-formed all through.
        const std::string clean = utf8::sanitized(c.text);
        EXPECT_EQ(codePoints(clean), c.decoded) << hex(clean);
        EXPECT_EQ(utf8::sanitized(clean), clean);
    }
}

// Stepping forward then back lands on the same character starts, broken pieces included.
TEST(Utf8, NextAndPreviousAgreeOnCharacterStarts) {
    // The starts are a at 0, a two-byte character at 1, the cut-off E2 82 at 3, z at 5, a stray 80
    // at 6 and a four-byte character at 7.
    const std::string text = "a\xC3\xA9\xE2\x82z\x80\xF0\x9F\x9A\x80";
    const std::vector<size_t> starts = {0, 1, 3, 5, 6, 7};
    std::vector<size_t> forward;
    for (size_t i = 0; i < text.size(); i = utf8::next(text, i)) forward.push_back(i);
    EXPECT_EQ(forward, starts);
    std::vector<size_t> backward;
    // Walks from 11, the end of the text, through 7, 6, 5, 3 and 1 to 0; inserting at the front
    // puts the starts in ascending order.
    for (size_t end = text.size(); end > 0; end = utf8::previous(text, end))
        backward.insert(backward.begin(), utf8::previous(text, end));
    EXPECT_EQ(backward, starts);
}

// A surrogate (0xD800) and a value past 0x10FFFF have no encoding, so append() writes the three
// bytes of U+FFFD for them.
TEST(Utf8, EncodesEveryRange) {
    const struct {
        uint32_t cp;
        std::string bytes;
    } cases[] = {
        {'A', "A"},
        {0xE9, "\xC3\xA9"},
        {0x20AC, "\xE2\x82\xAC"},
        {0x10FFFF, "\xF4\x8F\xBF\xBF"},
        {0xD800, "\xEF\xBF\xBD"},
        {0x110000, "\xEF\xBF\xBD"},
    };
    for (const auto& c : cases) {
        std::string out;
        utf8::append(out, c.cp);
        EXPECT_EQ(out, c.bytes) << c.cp;
    }
}

}  // namespace
