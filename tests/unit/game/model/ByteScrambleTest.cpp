/*
 * Checks a reversible byte scrambler in two variants, each with a map for single bytes and a
 * routine for whole buffers. The byte maps are tried on all 256 values first, and the buffer tests
 * then use them to predict each output byte. A buffer is scrambled by mapping its bytes and
 * reversing groups of four, with a length rule that decides which groups keep their order.
 */
#include <gtest/gtest.h>

#include <numeric>
#include <set>
#include <vector>

#include "game/model/ByteScramble.h"

namespace {

using Buffer = std::vector<uint8_t>;

// One row of functions per variant, so both run through the same checks and a failure can name its
// variant.
struct Variant {
    const char* name;
    void (*encodeByte)(uint8_t&);
    void (*decodeByte)(uint8_t&);
    void (*encode)(uint8_t*, size_t);
    void (*decode)(uint8_t*, size_t);
};

const Variant kVariants[] = {
    {"full", kavro::k_encode, kavro::k_decode, kavro::k_encodeBuff, kavro::k_decodeBuff},
    {"7-bit", kavro::k_encode7, kavro::k_decode7, kavro::k_encodeBuff7, kavro::k_decodeBuff7},
};

// Gives n consecutive byte values from 0x30 on. They are distinct for up to 256 bytes, so a
// misplaced byte cannot pass for the right one.
Buffer counting(size_t n) {
    Buffer b(n);
    std::iota(b.begin(), b.end(), static_cast<uint8_t>(0x30));
    return b;
}

// Where each output byte comes from: groups of four are reversed except the last whole group and any tail.
std::vector<size_t> expectedSource(size_t length) {
    std::vector<size_t> source(length);
    std::iota(source.begin(), source.end(), size_t{0});
    // The comparison is strict, so a group is reversed only if at least one byte follows it. At
    // length 8 the group at 4 stays as it is because 4 + 4 is not below 8; at length 9 it is
    // reversed and byte 8 stays. Buffers of up to four bytes keep their order.
    for (size_t o = 0; o + 4 < length; o += 4) {
        source[o] = o + 3;
        source[o + 1] = o + 2;
        source[o + 2] = o + 1;
        source[o + 3] = o;
    }
    return source;
}

TEST(ByteScramble, ByteMapsAreBijectionsWithTheirInverse) {
    for (const Variant& v : kVariants) {
        std::set<int> images;
        for (int b = 0; b < 256; ++b) {
            uint8_t x = static_cast<uint8_t>(b);
            v.encodeByte(x);
            images.insert(x);
            v.decodeByte(x);
            EXPECT_EQ(x, b) << v.name << " byte " << b;
        }
        // 256 distinct results from 256 inputs mean that no two bytes collide, so the map can be
        // undone.
        EXPECT_EQ(images.size(), 256u) << v.name;
    }
}

TEST(ByteScramble, MapsAreNotTheIdentity) {
    for (const Variant& v : kVariants) {
        int fixed = 0;
        for (int b = 0; b < 256; ++b) {
            uint8_t x = static_cast<uint8_t>(b);
            v.encodeByte(x);
            fixed += x == b;
        }
        // A few bytes may map to themselves, but fewer than 16 of the 256.
        EXPECT_LT(fixed, 16) << v.name;
    }
}

TEST(ByteScramble, SevenBitMapNeverGivesNulBelow128) {
    for (int b = 0; b < 128; ++b) {
        uint8_t x = static_cast<uint8_t>(b);
        kavro::k_encode7(x);
        EXPECT_NE(x, 0) << "byte " << b;
    }
    // Repeats the check through the buffer routine: 200 bytes run through 0 to 127 and then 0 to
    // 71. Without a zero in the result, the scrambled text can still be handled as a C string.
    Buffer text(200);
    for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<uint8_t>(i % 128);
    kavro::k_encodeBuff7(text.data(), text.size());
    for (uint8_t c : text) EXPECT_NE(c, 0);
}

TEST(ByteScramble, GroupReversalFollowsTheLengthRule) {
    // Spelled out for the cases that pin the rule down; the formula covers the rest.
    const std::vector<std::pair<size_t, std::vector<size_t>>> spelled = {
        {4, {0, 1, 2, 3}},
        {5, {3, 2, 1, 0, 4}},
        {8, {3, 2, 1, 0, 4, 5, 6, 7}},
        {9, {3, 2, 1, 0, 7, 6, 5, 4, 8}},
    };
    for (const auto& c : spelled) EXPECT_EQ(expectedSource(c.first), c.second) << "length " << c.first;

    for (const Variant& v : kVariants) {
        for (size_t length = 0; length <= 16; ++length) {
            Buffer plain = counting(length);
            Buffer scrambled = plain;
            v.encode(scrambled.data(), scrambled.size());
            std::vector<size_t> source = expectedSource(length);
            for (size_t i = 0; i < length; ++i) {
                // The source table gives the position and the byte map the value. Their order does
                // not matter, as each position uses the same map.
                uint8_t want = plain[source[i]];
                v.encodeByte(want);
                EXPECT_EQ(scrambled[i], want) << v.name << " length " << length << " byte " << i;
            }
        }
    }
}

TEST(ByteScramble, RoundTripOnEveryLengthUpTo16) {
    for (const Variant& v : kVariants) {
        for (size_t length = 0; length <= 16; ++length) {
            Buffer plain(length);
            // The values wrap modulo 256, starting 251, 32, 69. As 37 is odd, they differ from
            // each other within these lengths.
            for (size_t i = 0; i < length; ++i) plain[i] = static_cast<uint8_t>(i * 37 + 251);
            Buffer work = plain;
            v.encode(work.data(), work.size());
            // An empty buffer equals itself after encoding, so only non-empty ones must change.
            if (length > 0) {
                EXPECT_NE(work, plain) << v.name << " length " << length;
            }
            v.decode(work.data(), work.size());
            EXPECT_EQ(work, plain) << v.name << " length " << length;
        }
    }
}

TEST(ByteScramble, CharOverloadsScrambleTheSameBytes) {
    char text[] = "{\"bestScore\":12}";
    // Leaves out the terminating NUL, which is not scrambled either: sizeof is 17 and 16 bytes are
    // processed.
    Buffer bytes(text, text + sizeof text - 1);
    kavro::k_encodeBuff(text, sizeof text - 1);
    kavro::k_encodeBuff(bytes.data(), bytes.size());
    EXPECT_EQ(Buffer(text, text + sizeof text - 1), bytes);
}

}  // namespace
