#pragma once

#include <string>

namespace balance {

// The summary brontel prints as the last line of an autoplay run:
//   result: stage N MODE won|lost score S final F boss B stars K hp H/T time G spawned A killed D escaped E
struct RunResult {
    int stage = 0;
    std::string mode;  // easy or hard
    bool won = false;
    double score = 0;
    double finalScore = 0;  // 0 when lost
    double bossTime = 0;    // 0 when the boss was not reached
    int stars = 0;
    double hp = 0;
    double totalHp = 0;
    double gameTime = 0;
    double spawned = 0;
    double killed = 0;
    double escaped = 0;
};

// False with the reason when the line is not a result line.
bool parseResultLine(const std::string& line, RunResult& out, std::string& error);

// The last non-empty line of a program's output, without its line break.
std::string lastLine(const std::string& text);

// A plain decimal number ("12", "-3", "123.45"): no exponent, no hex, no inf or nan, nothing after it.
bool parseNumber(const std::string& text, double& out);

}  // namespace balance
