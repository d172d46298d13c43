/*
 * Stateless text helpers for splitting, digit grouping, replacing a first match and escaping "&";
 * the string form of getNumInFormat wraps the buffer form.
 */
#include "game/model/KStringUtils.h"

#include <cstdio>

namespace kcom {

std::vector<std::string> KStringUtils::split(const std::string& text, const std::string& delimiters) {
    std::vector<std::string> tokens;
    size_t start = text.find_first_not_of(delimiters);
    while (start != std::string::npos) {
        // `start` is on a non-delimiter here, so no token is empty: ",a,,b" split on "," gives "a"
        // and "b".
        size_t end = text.find_first_of(delimiters, start);
        if (end == std::string::npos) {
            tokens.push_back(text.substr(start));
            break;
        }
        tokens.push_back(text.substr(start, end - start));
        start = text.find_first_not_of(delimiters, end);
    }
    return tokens;
}

void KStringUtils::getNumInFormat(int value, char* output, char separator) {
    char digits[12];  // "-2147483648" and its NUL
    const int n = std::snprintf(digits, sizeof digits, "%d", value);
    const int first = digits[0] == '-' ? 1 : 0;
    int o = 0;
    for (int k = 0; k < n; ++k) {
        output[o++] = digits[k];
        const int after = n - 1 - k;
        // `after` counts the digits still to come: 1234567 gets separators after 1 (6 left) and 4
        // (3 left). Without the `first` test, -123 would get one right after its sign.
        if (k >= first && after > 0 && after % 3 == 0) output[o++] = separator;
    }
    output[o] = '\0';
}

std::string KStringUtils::replace(const std::string& text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    if (at == std::string::npos) return text;
    std::string out = text;
    out.replace(at, from.size(), to);
    return out;
}

void KStringUtils::escape(std::string& text) {
    if (text.find('&') == std::string::npos) return;
    // Built in a second string because each "&" grows to five characters.
    std::string out;
    out.reserve(text.size() + 16);
    for (char c : text) {
        if (c == '&')
            out += "_amp;";
        else
            out += c;
    }
    text.swap(out);
}

std::string KStringUtils::getNumInFormat(int value, char separator) {
    // The longest result, "-2 147 483 648", takes 14 characters and the NUL.
    char text[16];
    getNumInFormat(value, text, separator);
    return text;
}

}  // namespace kcom
