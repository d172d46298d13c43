/*
 * Checks the Markdown that BalanceReport writes for a set of runs. The tests build run outcomes
 * with the campaign fixture, swap single runs through find(), which gives access to the entry
 * inside the vector, and compare whole table rows or phrases. lineStarting() and count() pick
 * those pieces out of the text, so the layout of the rows is part of what is tested.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "BalanceReport.h"
#include "unit/tools/CampaignFixture.h"

namespace {

using balance::BalanceReport;
using balance::RunOutcome;
using balance_test::balancedCampaign;
using balance_test::failedRun;
using balance_test::find;
using balance_test::finishedRun;

const balance::ReportSetup SETUP{"balance --brontel brontel --jobs N --out docs", "brontel --headless ...",
                                 "`brontel`, CMake build type Release", "balance"};

// The first line of the report, from the section `after` on, that starts with `start`; empty when there is none.
std::string lineStarting(const std::string& md, const std::string& start, const std::string& after = "") {
    // The leading newline ties the match to the start of a line, so the very first line of the
    // text is never matched. An empty `after` searches from the beginning, and one that does not
    // occur gives an empty result.
    const size_t at = md.find("\n" + start, md.find(after));
    if (at == std::string::npos) return std::string();
    return md.substr(at + 1, md.find('\n', at + 1) - at - 1);
}

size_t count(const std::string& md, const std::string& what) {
    size_t n = 0;
    for (size_t at = md.find(what); at != std::string::npos; at = md.find(what, at + 1)) ++n;
    return n;
}

TEST(BalanceReport, TheSameWhateverOrderTheRunsFinishIn) {
    auto runs = balancedCampaign();
    const std::string inOrder = BalanceReport(runs, SETUP).markdown();
    // The constant seed keeps the shuffled order the same from run to run, so a failure can be
    // repeated.
    std::mt19937 shuffle(7);
    std::shuffle(runs.begin(), runs.end(), shuffle);
    EXPECT_EQ(BalanceReport(runs, SETUP).markdown(), inOrder);
}

// Averages use the two finished seeds: (110 + 130) / 2 = 120 and (2400 + 2200) / 2 = 2300. The
// failed seed stays in the total of wins, 2/3, and appears as F among the stars.
TEST(BalanceReport, AStageRowAveragesTheFinishedSeedsAndCountsTheFailedOne) {
    std::vector<RunOutcome> runs = {
        finishedRun({"full", 3, "hard", 1}, true, 3, 110, 2, 2400),
        finishedRun({"full", 3, "hard", 2}, true, 2, 130, 4, 2200),
        failedRun({"full", 3, "hard", 3}),
    };
    const std::string md = BalanceReport(runs, SETUP).markdown();
    // normal part, spawned, killed, escaped, peak enemies, enemy bullets, bullets, damage, boss, final score,
    // the stage's star scores, stars per seed, won.
    EXPECT_EQ(
        lineStarting(md, "| 3 | hard |"),
        "| 3 | hard | 120 (110-130) | 50 | 45 | 5 | 8 | 20 | 35 | 3 (2-4) | 30 | 2300 (2200-2400) | 2335 (2101.5) "
        "| 3 2 F ✗ | 2/3 ✗ |");
    EXPECT_NE(md.find("- full stage 3 hard seed 3: killed by signal 11"), std::string::npos) << md;
    EXPECT_EQ(lineStarting(md, "| 3 | easy |"), "") << "no easy runs, no easy row";
}

TEST(BalanceReport, MarksOnlyTheMissedTargets) {
    auto runs = balancedCampaign();
    const std::string met = BalanceReport(runs, SETUP).markdown();
    // The legend's one mark, nothing else.
    EXPECT_EQ(count(met, "✗"), 1u) << met;
    EXPECT_NE(met.find("Hard stages lost: 6 of 12 (hard runs lost: 18 of 36)"), std::string::npos) << met;
    EXPECT_NE(met.find("## Failed runs\n\nNone."), std::string::npos);
    EXPECT_NE(met.find("Shortest normal part: 100 s (full stage 1 easy seed 1)."), std::string::npos) << met;

    find(runs, {"passive", 8, "easy", 2}) = finishedRun({"passive", 8, "easy", 2}, true, 3, 180);
    const std::string missed = BalanceReport(runs, SETUP).markdown();
    EXPECT_NE(missed.find("- the passive pilot earns 3 stars on no run: **missed** ✗\n"
                          "  - passive stage 8 easy seed 2: 3 stars\n"),
              std::string::npos)
        << missed;
    // Other tables may have rows for stage 8 too, so the search starts at the passive pilot's
    // section.
    EXPECT_EQ(lineStarting(missed, "| 8 |", "## Passive pilot"),
              "| 8 | 2 3 2 ✗ | won won won | 0 2 2 | lost won won |");
    // The legend, the missed target and the stage 8 row carry one mark each.
    EXPECT_EQ(count(missed, "✗"), 3u) << missed;
}

TEST(BalanceReport, SummarisesWinsAndStarsPerPilotAndMode) {
    auto runs = balancedCampaign();
    find(runs, {"full", 2, "easy", 1}) = failedRun({"full", 2, "easy", 1});
    const std::string md = BalanceReport(runs, SETUP).markdown();
    // After the wins come the numbers of runs with 0, 1, 2 and 3 stars, then the failed runs. One
    // failed run turns 36 wins into 35/36.
    EXPECT_EQ(lineStarting(md, "| full | easy |"), "| full | easy | 35/36 | 0 | 0 | 0 | 35 | 1 |");
    EXPECT_EQ(lineStarting(md, "| full | hard |"), "| full | hard | 36/36 | 0 | 0 | 36 | 0 | 0 |");
    EXPECT_EQ(lineStarting(md, "| passive | hard |"), "| passive | hard | 18/36 | 18 | 0 | 18 | 0 | 0 |");
}

}  // namespace
