#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "game/model/IntVal.h"

namespace {

using kavro::IntVal;

class IntValTest : public ::testing::Test {
protected:
    void SetUp() override { IntVal::resetTamperCount(); }
    void TearDown() override { IntVal::resetTamperCount(); }
};

TEST_F(IntValTest, HoldsEverySignedValue) {
    for (int32_t v : {0, 1, -1, 543, 26895, std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::min()}) {
        IntVal a(v);
        EXPECT_EQ(a.getVal(), v);
        IntVal b;
        b = v;
        EXPECT_EQ(b.getVal(), v);
        IntVal c(a);
        EXPECT_EQ(c.getVal(), v);
        b = IntVal(7);
        b = a;
        EXPECT_EQ(b.getVal(), v);
    }
    EXPECT_EQ(IntVal().getVal(), 0);
    EXPECT_EQ(IntVal::tamperCount(), 0u);
}

TEST_F(IntValTest, PlainValueIsNotInMemory) {
    IntVal a(123456);
    EXPECT_NE(*a.rawValueWord(), 123456u);
    EXPECT_NE(*a.rawCheckWord(), 123456u);
    // Two holders of the same score do not share a bit pattern an editor could search for.
    IntVal b(123456);
    EXPECT_NE(*a.rawValueWord(), *b.rawValueWord());
}

TEST_F(IntValTest, TamperedWordIsDetectedAndTheValueDropsToZero) {
    struct Edit {
        const char* what;
        void (*apply)(IntVal&);
    };
    const Edit edits[] = {
        {"flip one bit of the value", [](IntVal& v) { *v.rawValueWord() ^= 0x10u; }},
        {"write a plain number over the value", [](IntVal& v) { *v.rawValueWord() = 999999u; }},
        {"flip one bit of the check", [](IntVal& v) { *v.rawCheckWord() ^= 0x80000000u; }},
    };
    for (const Edit& e : edits) {
        IntVal::resetTamperCount();
        IntVal score(2000);
        e.apply(score);
        EXPECT_EQ(score.getVal(), 0) << e.what;
        EXPECT_EQ(IntVal::tamperCount(), 1u) << e.what;
        // The value is sound again afterwards, and can be set anew.
        EXPECT_EQ(score.getVal(), 0) << e.what;
        score = 50;
        EXPECT_EQ(score.getVal(), 50) << e.what;
        EXPECT_EQ(IntVal::tamperCount(), 1u) << e.what;
    }
}

TEST_F(IntValTest, VectorConversionsKeepOrderAndValues) {
    std::vector<int> plain = {0, 3, -2, 1000, 7};
    std::vector<IntVal> guarded = IntVal::fromVector(plain);
    ASSERT_EQ(guarded.size(), plain.size());
    EXPECT_EQ(IntVal::toVector(guarded), plain);
    EXPECT_TRUE(IntVal::toVector(IntVal::fromVector({})).empty());
}

}  // namespace
