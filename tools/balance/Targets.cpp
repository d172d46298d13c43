/*
 * Judges a campaign's runs against fixed balance goals. Small predicates decide one run at a time,
 * passiveHardStagesLost pools the seeds of a stage into one verdict, and checkTargets puts the
 * whole list through both and words each miss. Nothing is kept between calls.
 */
#include "Targets.h"

#include <cstdio>
#include <map>

namespace balance {

namespace {

// Indexed by stage - 1. Too many entries would not compile, but too few would leave the last
// stages at 0.
const double THREE_STAR_SCORES[STAGE_COUNT] = {2000, 2194, 2335, 2553, 2990,  2356,
                                               6281, 5918, 6933, 8301, 11655, 26895};

std::string seconds(double s) {
    char text[32];
    std::snprintf(text, sizeof text, s == static_cast<long>(s) ? "%.0f s" : "%.1f s", s);
    return text;
}

}  // namespace

double threeStarScore(int stage) {
    return stage >= 1 && stage <= STAGE_COUNT ? THREE_STAR_SCORES[stage - 1] : 0;
}
double twoStarScore(int stage) {
    return 0.9 * threeStarScore(stage);
}

bool missesWin(const RunOutcome& run) {
    return run.id.pilot == "full" && (!run.finished || !run.result.won);
}

bool missesStars(const RunOutcome& run) {
    if (run.id.pilot == "full") return !run.finished || run.result.stars < (run.id.mode == "easy" ? 3 : 2);
    // For the passive pilot the test is reversed: three stars are the miss, and a failed run has
    // not earned them.
    return run.finished && run.result.stars == 3;
}

bool missesNormalPart(const RunOutcome& run) {
    // Empty for a failed run and for one that never met the boss, so neither counts as a miss.
    const auto start = run.finished ? run.timeline.bossStart() : std::nullopt;
    return start && *start < MIN_NORMAL_PART;
}

StageTally passiveHardStagesLost(const std::vector<RunOutcome>& runs) {
    std::map<int, std::pair<int, int>> perStage;  // stage -> lost, finished
    for (const RunOutcome& r : runs) {
        // A stage whose passive hard runs all failed gets no entry and stays out of played.
        if (r.id.pilot != "passive" || r.id.mode != "hard" || !r.finished) continue;
        auto& [lost, finished] = perStage[r.id.stage];
        lost += r.result.won ? 0 : 1;
        ++finished;
    }
    StageTally tally;
    for (const auto& [stage, counts] : perStage) {
        ++tally.played;
        // A strict majority: 2 lost of 3 gives 4 > 3 and counts, 1 of 2 gives 2 > 2 and does not.
        if (2 * counts.first > counts.second) ++tally.lost;
    }
    return tally;
}

bool passiveLosesEnough(const StageTally& tally) {
    // Exactly half is enough: 6 of 12 gives 12 >= 12.
    return 2 * tally.lost >= tally.played;
}

std::vector<TargetCheck> checkTargets(const std::vector<RunOutcome>& runs) {
    TargetCheck finished{"every run finishes (exit code 0, a result line, a timeline)", {}};
    TargetCheck wins{"the full pilot wins every run", {}};
    TargetCheck stars{"the full pilot earns 3 stars on easy and at least 2 on hard, on every seed", {}};
    TargetCheck passiveStars{"the passive pilot earns 3 stars on no run", {}};
    TargetCheck passiveLost{"the passive pilot loses at least half of the hard stages", {}};
    TargetCheck normalPart{"no normal part is under " + seconds(MIN_NORMAL_PART), {}};
    for (const RunOutcome& r : runs) {
        const std::string name = describe(r.id);
        if (!r.finished) finished.misses.push_back(name + ": " + r.failure);
        if (missesWin(r)) wins.misses.push_back(name + (r.finished ? ": lost" : ": failed"));
        if (missesStars(r)) {
            const std::string why =
                !r.finished ? ": failed"
                            : ": " + std::to_string(r.result.stars) + (r.result.stars == 1 ? " star" : " stars");
            (r.id.pilot == "full" ? stars : passiveStars).misses.push_back(name + why);
        }
        // missesNormalPart is true only when bossStart has a value, so there is one to dereference
        // here.
        if (missesNormalPart(r)) normalPart.misses.push_back(name + ": " + seconds(*r.timeline.bossStart()));
    }
    const StageTally tally = passiveHardStagesLost(runs);
    if (!passiveLosesEnough(tally))
        passiveLost.misses.push_back("lost " + std::to_string(tally.lost) + " of " + std::to_string(tally.played));
    return {finished, wins, stars, passiveStars, passiveLost, normalPart};
}

}  // namespace balance
