#pragma once

#include <string>
#include <vector>

namespace kcom {

class KStringUtils {
public:
    // Tokens of `text` separated by any character of `delimiters`; runs of delimiters count as one and
    // leading or trailing ones give no empty tokens.
    static std::vector<std::string> split(const std::string& text, const std::string& delimiters);
};

}  // namespace kcom
