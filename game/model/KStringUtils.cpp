#include "game/model/KStringUtils.h"

#include <cstdio>

namespace kcom {

std::vector<std::string> KStringUtils::split(const std::string& text, const std::string& delimiters) {
    std::vector<std::string> tokens;
    size_t start = text.find_first_not_of(delimiters);
    while (start != std::string::npos) {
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
        if (k >= first && after > 0 && after % 3 == 0) output[o++] = separator;
    }
    output[o] = '\0';
}

std::string KStringUtils::getNumInFormat(int value, char separator) {
    char text[16];
    getNumInFormat(value, text, separator);
    return text;
}

}  // namespace kcom
