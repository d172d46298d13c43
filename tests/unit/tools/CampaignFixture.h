#pragma once

#include <cstdio>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "RunOutcome.h"
#include "Targets.h"

namespace balance_test {

using balance::RunId;
using balance::RunOutcome;

// A finished run made the way the tool makes one: from a result line and a timeline.
inline RunOutcome finishedRun(const RunId& id, bool won, int stars, double normalPart, double damage = 0,
                              double finalScore = 1000) {
    const double bossTime = 30;
    char line[256];
    std::snprintf(line, sizeof line,
                  "result: stage %d %s %s score %.0f final %.2f boss %.0f stars %d hp 2/3 time %.2f spawned 50 "
                  "killed 45 escaped 5",
                  id.stage, id.mode.c_str(), won ? "won" : "lost", finalScore, won ? finalScore : 0.0, bossTime, stars,
                  normalPart + bossTime);
    std::ostringstream csv;
    csv << balance::Timeline::HEADER << "\n0,0,0,0,0,10,3,0,0\n"
        << normalPart / 2 << ",0,8,20,35,70,3," << damage / 2 << ",500\n"
        << normalPart << ",1,1,12,20,40,3," << damage / 2 << ",800\n"
        << normalPart + bossTime << ",2,0,0,0,10,2," << damage << "," << finalScore << "\n";
    std::istringstream timeline(csv.str());
    RunOutcome run =
        balance::collectRun(id, balance::ProcessExit{}, "loading\n" + std::string(line) + "\n", "", &timeline);
    if (!run.finished) throw std::logic_error("fixture run did not finish: " + run.failure);
    return run;
}

inline RunOutcome failedRun(const RunId& id) {
    balance::ProcessExit exit;
    exit.signal = 11;
    return balance::collectRun(id, exit, "", "", nullptr);
}

// The whole campaign meeting every target, each just: the full pilot wins with 3 stars on easy and 2 on hard,
// stage 1's easy normal part lasts exactly the minimum, the passive pilot earns 2 stars at best and loses hard
// stages 1-6 on two seeds of three (6 of 12 lost), stages 7-12 on one.
inline std::vector<RunOutcome> balancedCampaign() {
    std::vector<RunOutcome> runs;
    for (int stage = 1; stage <= balance::STAGE_COUNT; ++stage) {
        for (const char* mode : {"easy", "hard"}) {
            const bool hard = std::string(mode) == "hard";
            for (int seed = 1; seed <= 3; ++seed) {
                const double normalPart = stage == 1 && !hard ? balance::MIN_NORMAL_PART : 100 + 10 * stage;
                runs.push_back(finishedRun({"full", stage, mode, seed}, true, hard ? 2 : 3, normalPart, seed));
                const bool lost = hard && seed <= (stage <= 6 ? 2 : 1);
                runs.push_back(finishedRun({"passive", stage, mode, seed}, !lost, lost ? 0 : 2, normalPart, 3));
            }
        }
    }
    return runs;
}

inline RunOutcome& find(std::vector<RunOutcome>& runs, const RunId& id) {
    for (RunOutcome& r : runs)
        if (r.id == id) return r;
    throw std::logic_error("no such run: " + balance::describe(id));
}

}  // namespace balance_test
