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

}  // namespace
