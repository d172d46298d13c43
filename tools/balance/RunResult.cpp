/*
 * Reads brontel's result line strictly, so that a changed or cut-off line is refused with a reason
 * and not half understood. lastLine() picks the line out of the output, parseResultLine() walks
 * its words in their fixed order, and parseNumber() and parseInt() check the single values.
 */
#include "RunResult.h"

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <vector>

namespace balance {

// Checks the form by hand because strtod alone would accept "1e5" or "inf" and stop quietly at
// trailing text. "5.", ".5" and "-" are refused, and out is then left as it was.
bool parseNumber(const std::string& text, double& out) {
    size_t i = 0;
    if (i < text.size() && text[i] == '-') ++i;
    const size_t intStart = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    if (i == intStart) return false;
    if (i < text.size() && text[i] == '.') {
        const size_t fracStart = ++i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
        if (i == fracStart) return false;
    }
    if (i != text.size()) return false;
    out = std::strtod(text.c_str(), nullptr);
    return true;
}

namespace {

// Takes "3.0" as 3 but refuses "2.5"; the limit of 1e9 keeps the cast within the range of a 32-bit
// int.
bool parseInt(const std::string& text, int& out) {
    double v = 0;
    if (!parseNumber(text, v) || v != std::floor(v) || std::fabs(v) > 1e9) return false;
    out = static_cast<int>(v);
    return true;
}

}  // namespace

bool parseResultLine(const std::string& line, RunResult& out, std::string& error) {
    std::istringstream in(line);
    std::vector<std::string> w;
    for (std::string word; in >> word;) w.push_back(word);
    // result: stage N MODE won|lost, then nine "key value" pairs.
    if (w.size() != 23 || w[0] != "result:" || w[1] != "stage") {
        error = "not a result line: '" + line + "'";
        return false;
    }
    auto bad = [&](const std::string& what) {
        error = what + " in the result line '" + line + "'";
        return false;
    };
    // Filled apart from out, so a bad line leaves the caller's result unchanged.
    RunResult r;
    if (!parseInt(w[2], r.stage) || r.stage < 1) return bad("bad stage '" + w[2] + "'");
    r.mode = w[3];
    if (r.mode != "easy" && r.mode != "hard") return bad("bad mode '" + w[3] + "'");
    if (w[4] != "won" && w[4] != "lost") return bad("'" + w[4] + "' is neither won nor lost");
    r.won = w[4] == "won";
    struct Field {
        const char* key;
        double* value;
    };
    // The table has the order of the line. Stars and hp have no target here because their own
    // branches below handle them before the pointer is used.
    const Field fields[] = {{"score", &r.score},     {"final", &r.finalScore}, {"boss", &r.bossTime},
                            {"stars", nullptr},      {"hp", nullptr},          {"time", &r.gameTime},
                            {"spawned", &r.spawned}, {"killed", &r.killed},    {"escaped", &r.escaped}};
    // Five words come before the pairs, and 5 + 9 × 2 = 23, so the size check above keeps every
    // index in range.
    size_t i = 5;
    for (const Field& f : fields) {
        const std::string& key = w[i++];
        const std::string& value = w[i++];
        if (key != f.key) return bad("'" + key + "' where '" + f.key + "' belongs");
        bool ok = false;
        if (key == "stars") {
            ok = parseInt(value, r.stars) && r.stars >= 0 && r.stars <= 3;
        } else if (key == "hp") {
            // "80/100" gives hp 80 and totalHp 100; a second slash fails, as parseNumber refuses
            // it.
            const size_t slash = value.find('/');
            ok = slash != std::string::npos && parseNumber(value.substr(0, slash), r.hp) &&
                 parseNumber(value.substr(slash + 1), r.totalHp);
        } else {
            ok = parseNumber(value, *f.value);
        }
        if (!ok) return bad("bad " + key + " '" + value + "'");
    }
    out = r;
    return true;
}

// For "a\nb\r\n" end is 2, the break before it is at 1, and the result is "b". Text of line breaks
// alone gives an empty string.
std::string lastLine(const std::string& text) {
    const size_t end = text.find_last_not_of("\r\n");
    if (end == std::string::npos) return std::string();
    const size_t lineBreak = text.find_last_of('\n', end);
    const size_t start = lineBreak == std::string::npos ? 0 : lineBreak + 1;
    return text.substr(start, end + 1 - start);
}

}  // namespace balance
