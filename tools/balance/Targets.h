#pragma once

#include <string>
#include <vector>

#include "RunOutcome.h"

namespace balance {

constexpr int STAGE_COUNT = 12;
// A shorter normal part leaves too little of the stage before its boss.
constexpr double MIN_NORMAL_PART = 100;

// The final score a stage needs for three stars (0 outside 1..12); two stars need 0.9 of it.
double threeStarScore(int stage);
double twoStarScore(int stage);

// Per run, whether it misses a target; the tables mark those runs. A failed run of the full pilot misses both
// of its targets, as nothing shows it met them.
bool missesWin(const RunOutcome& run);    // the full pilot must win
bool missesStars(const RunOutcome& run);  // full: 3 on easy, 2 on hard; passive: never 3
bool missesNormalPart(const RunOutcome& run);

// A hard stage counts as lost to the passive pilot when it loses on most of the seeds that finished.
struct StageTally {
    int lost = 0;
    int played = 0;
};
StageTally passiveHardStagesLost(const std::vector<RunOutcome>& runs);
bool passiveLosesEnough(const StageTally& tally);

struct TargetCheck {
    std::string target;
    std::vector<std::string> misses;  // what missed it; empty when met
    bool met() const { return misses.empty(); }
};

// Every target in the order the report lists them.
std::vector<TargetCheck> checkTargets(const std::vector<RunOutcome>& runs);

}  // namespace balance
