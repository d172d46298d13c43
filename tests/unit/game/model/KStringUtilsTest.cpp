#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/model/KStringUtils.h"

namespace {

struct SplitCase {
    std::string text;
    std::string delimiters;
    std::vector<std::string> tokens;
};

TEST(KStringUtils, SplitCases) {
    const SplitCase cases[] = {
        {"en-US", "-", {"en", "US"}},
        {"zh-Hans-CN", "-", {"zh", "Hans", "CN"}},
        {"en", "-", {"en"}},
        {"--a--b-", "-", {"a", "b"}},
        {"", "-", {}},
        {"---", "-", {}},
        {"a", "", {"a"}},
        {"0.5*w", "*", {"0.5", "w"}},
        {"a,b;;c", ",;", {"a", "b", "c"}},
        {" x ", " ", {"x"}},
    };
    for (const SplitCase& c : cases)
        EXPECT_EQ(kcom::KStringUtils::split(c.text, c.delimiters), c.tokens) << '"' << c.text << '"';
}

TEST(KStringUtils, NumbersInGroupsOfThree) {
    struct Case {
        int value;
        char separator;
        const char* text;
    };
    const Case cases[] = {
        {0, ' ', "0"},
        {999, ' ', "999"},
        {1000, ' ', "1 000"},
        {5543, ' ', "5 543"},
        {1234567, ',', "1,234,567"},
        {-1234, ' ', "-1 234"},
        {-123, ' ', "-123"},
        {2147483647, ' ', "2 147 483 647"},
        {-2147483647 - 1, ' ', "-2 147 483 648"},
    };
    for (const Case& c : cases) {
        char out[16];
        kcom::KStringUtils::getNumInFormat(c.value, out, c.separator);
        EXPECT_STREQ(out, c.text) << c.value;
        EXPECT_EQ(kcom::KStringUtils::getNumInFormat(c.value, c.separator), c.text);
    }
}

TEST(KStringUtils, ReplaceTakesTheFirstAndEscapeEveryAmpersand) {
    EXPECT_EQ(kcom::KStringUtils::replace("stage {0} of {0}", "{0}", "3"), "stage 3 of {0}");
    EXPECT_EQ(kcom::KStringUtils::replace("no mark", "{0}", "3"), "no mark");
    EXPECT_EQ(kcom::KStringUtils::replace("abc", "", "x"), "xabc");
    std::string form = "a&b&&c";
    kcom::KStringUtils::escape(form);
    EXPECT_EQ(form, "a_amp;b_amp;_amp;c");
    std::string plain = "plain";
    kcom::KStringUtils::escape(plain);
    EXPECT_EQ(plain, "plain");
}

}  // namespace
