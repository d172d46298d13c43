#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "engine/core/Md5.h"

namespace {

using engine::Md5;

std::string repeated(char c, size_t n) {
    return std::string(n, c);
}

// RFC 1321's test suite (appendix A.5), then lengths around the 56-byte padding edge and the 64-byte block
// (the length field either fits in the last block or needs one more).
TEST(Md5, MatchesKnownDigests) {
    struct Case {
        std::string text;
        const char* digest;
    };
    const Case cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
        {repeated('x', 55), "04364420e25c512fd958a70738aa8f72"},
        {repeated('x', 56), "668a72d5ba17f08e62dabcafad6db14b"},
        {repeated('x', 57), "693037871c4a9d3d8685018905cb530a"},
        {repeated('x', 63), "7dc2ca208106a2f703567bdff99d8981"},
        {repeated('x', 64), "c1bb4f81d892b2d57947682aeb252456"},
        {repeated('x', 65), "1bc932052302d074bdec39795fe00cf6"},
        {repeated('x', 127), "a0b28c1da68705c2ff883fe279b72753"},
        {repeated('x', 128), "d69cb61a6ee87200676eb0d4b90edbcb"},
        {repeated('x', 129), "3926841d393c00c3f36260e5ace10dc1"},
        {repeated('a', 1000000), "7707d6ae4e027c70eea2a935c2296f21"},
    };
    for (const Case& c : cases) EXPECT_EQ(Md5::hex(c.text.data(), c.text.size()), c.digest) << c.text.size();
}

// Fed in pieces that straddle block boundaries at every offset, the digest is that of the whole.
TEST(Md5, PiecewiseInputGivesTheSameDigest) {
    std::string text;
    for (int i = 0; i < 1000; ++i) text.push_back(char(i * 131 + 7));
    const std::string whole = Md5::hex(text.data(), text.size());
    for (size_t piece : {1u, 3u, 55u, 63u, 64u, 65u, 200u}) {
        Md5 md5;
        for (size_t at = 0; at < text.size(); at += piece)
            md5.update(text.data() + at, std::min(piece, text.size() - at));
        EXPECT_EQ(Md5::toHex(md5.finish()), whole) << piece;
    }
}

TEST(Md5, StartsOverAfterFinish) {
    Md5 md5;
    md5.update("junk", 4);
    md5.finish();
    md5.update("abc", 3);
    EXPECT_EQ(Md5::toHex(md5.finish()), "900150983cd24fb0d6963f7d28e17f72");
}

}  // namespace
