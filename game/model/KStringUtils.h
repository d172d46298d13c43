#pragma once

#include <string>
#include <vector>

namespace kcom {

class KStringUtils {
public:
    // Tokens of `text` separated by any character of `delimiters`; runs of delimiters count as one and
    // leading or trailing ones give no empty tokens.
    static std::vector<std::string> split(const std::string& text, const std::string& delimiters);

    // The decimal digits of `value` with `separator` between groups of three counted from the right
    // (1234567 -> "1 234 567", -1234 -> "-1 234"), NUL-terminated. `output` holds at least 16 characters.
    static void getNumInFormat(int value, char* output, char separator);
    // The same as a string.
    static std::string getNumInFormat(int value, char separator = ' ');

    // A copy of `text` with the first `from` replaced by `to` (unchanged without one); an empty `from` puts
    // `to` in front.
    static std::string replace(const std::string& text, const std::string& from, const std::string& to);
    // In place: every "&" becomes "_amp;", so the text cannot end a form field.
    static void escape(std::string& text);
};

}  // namespace kcom
