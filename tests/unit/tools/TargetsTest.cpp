/*
 * Checks the star score table, the six campaign targets and the tally of hard stages the passive
 * pilot loses. The target tests start from a fixture campaign that sits exactly on the limits,
 * then replace a single run to push it over one of them. The tally test builds its own runs,
 * giving every hard stage the same pattern of wins and losses.
 */
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "Targets.h"
#include "unit/tools/CampaignFixture.h"

namespace {

using balance::RunOutcome;
using balance_test::balancedCampaign;
using balance_test::failedRun;
using balance_test::find;
using balance_test::finishedRun;

// The values index the vector returned by checkTargets, so they must follow the order of its
// checks.
enum Target { FINISHED, WINS, STARS, PASSIVE_STARS, PASSIVE_LOST, NORMAL_PART };

TEST(Targets, ThreeStarScoresOfTheTwelveStages) {
    // Entry 0 belongs to stage 1. Two stars need nine tenths of the value, 1800 for stage 1, and
    // stage numbers outside 1 to 12 give 0.
    const double want[] = {2000, 2194, 2335, 2553, 2990, 2356, 6281, 5918, 6933, 8301, 11655, 26895};
    for (int stage = 1; stage <= balance::STAGE_COUNT; ++stage) {
        EXPECT_DOUBLE_EQ(balance::threeStarScore(stage), want[stage - 1]) << stage;
        EXPECT_DOUBLE_EQ(balance::twoStarScore(stage), 0.9 * want[stage - 1]) << stage;
    }
    EXPECT_EQ(balance::threeStarScore(0), 0);
    EXPECT_EQ(balance::threeStarScore(13), 0);
}

TEST(Targets, ACampaignOnEveryEdgeMeetsThemAll) {
    const auto checks = balance::checkTargets(balancedCampaign());
    ASSERT_EQ(checks.size(), 6u);
    for (const auto& c : checks) EXPECT_TRUE(c.met()) << c.target << ": " << ::testing::PrintToString(c.misses);
}

// One fault at a time, each just past an edge: the targets it breaks say which run, the others stay met.
TEST(Targets, EachFaultMissesItsTargetsAndNamesTheRun) {
    struct Case {
        const char* name;
        std::function<void(std::vector<RunOutcome>&)> fault;
        // The set is ordered, so its first element is the lowest target, and that is the one the
        // miss text belongs to.
        std::set<int> missed;
        const char* miss;  // part of the first target's miss
    };
    const Case cases[] = {
        {"full pilot loses",
         [](auto& runs) {
             // 140 is the fixture's own length for stage 4, 100 + 10 * 4, so the normal part
             // target stays met. The lost run has no stars, which breaks the star target as well.
             find(runs, {"full", 4, "hard", 2}) = finishedRun({"full", 4, "hard", 2}, false, 0, 140);
         },
         {WINS, STARS},
         "full stage 4 hard seed 2: lost"},
        {"2 stars on easy",
         [](auto& runs) {
             find(runs, {"full", 9, "easy", 3}) = finishedRun({"full", 9, "easy", 3}, true, 2, 190);
         },
         {STARS},
         "full stage 9 easy seed 3: 2 stars"},
        {"1 star on hard",
         [](auto& runs) {
             find(runs, {"full", 12, "hard", 1}) = finishedRun({"full", 12, "hard", 1}, true, 1, 220);
         },
         {STARS},
         "full stage 12 hard seed 1: 1 star"},
        {"passive earns 3 stars",
         [](auto& runs) {
             find(runs, {"passive", 2, "easy", 1}) = finishedRun({"passive", 2, "easy", 1}, true, 3, 120);
         },
         {PASSIVE_STARS},
         "passive stage 2 easy seed 1: 3 stars"},
        {"passive wins a seed of a lost hard stage, now lost on one of three",
         [](auto& runs) {
             // The fixture loses hard stages 1 to 6 on seeds 1 and 2. With seed 2 won, stage 3 has
             // one loss in three, and the count drops from 6 to 5.
             find(runs, {"passive", 3, "hard", 2}) = finishedRun({"passive", 3, "hard", 2}, true, 1, 130);
         },
         {PASSIVE_LOST},
         "lost 5 of 12"},
        {"a normal part just under the minimum",
         [](auto& runs) {
             find(runs, {"full", 1, "hard", 3}) =
                 finishedRun({"full", 1, "hard", 3}, true, 2, balance::MIN_NORMAL_PART - 0.5);
         },
         {NORMAL_PART},
         "full stage 1 hard seed 3: 99.5 s"},
        {"a full run crashes",
         [](auto& runs) {
             // The crashed run also counts against wins and stars, but having no timeline it is
             // not held against the normal part.
             find(runs, {"full", 5, "easy", 1}) = failedRun({"full", 5, "easy", 1});
         },
         {FINISHED, WINS, STARS},
         "full stage 5 easy seed 1: killed by signal 11"},
        // A failed run is no loss: the stage is left with one loss in two finished seeds.
        {"a passive run of a lost hard stage crashes",
         [](auto& runs) {
             find(runs, {"passive", 6, "hard", 1}) = failedRun({"passive", 6, "hard", 1});
         },
         {FINISHED, PASSIVE_LOST},
         "passive stage 6 hard seed 1: killed by signal 11"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Rebuilt for each case, so faults do not pile up.
        auto runs = balancedCampaign();
        c.fault(runs);
        const auto checks = balance::checkTargets(runs);
        ASSERT_EQ(checks.size(), 6u);
        // Compares in both directions: a listed target that is met fails the test, and so does an
        // unlisted one that is missed.
        for (int t = 0; t < 6; ++t) EXPECT_EQ(!checks[t].met(), c.missed.count(t) == 1) << checks[t].target;
        const auto& first = checks[*c.missed.begin()];
        // One replaced run must give one miss, not a repeated or follow-on message.
        ASSERT_EQ(first.misses.size(), 1u) << ::testing::PrintToString(first.misses);
        EXPECT_NE(first.misses[0].find(c.miss), std::string::npos) << first.misses[0];
    }
}

TEST(Targets, HardStagesLostByMostSeeds) {
    struct Case {
        std::vector<bool> wonPerSeed;  // for every hard stage
        int lost;
    };
    const Case cases[] = {
        {{false, false, false}, 12},
        {{false, false, true}, 12},
        {{false, true, true}, 0},
        {{false, true}, 0},  // one loss in two is no majority
        {{false}, 12},
    };
    for (const Case& c : cases) {
        std::vector<RunOutcome> runs;
        // All twelve stages get the same seeds, so the expected count can only be 0 or 12.
        for (int stage = 1; stage <= balance::STAGE_COUNT; ++stage)
            for (size_t seed = 0; seed < c.wonPerSeed.size(); ++seed)
                runs.push_back(
                    finishedRun({"passive", stage, "hard", static_cast<int>(seed) + 1}, c.wonPerSeed[seed], 0, 120));
        // Easy runs and the full pilot do not count.
        runs.push_back(finishedRun({"passive", 1, "easy", 1}, false, 0, 120));
        // Counting this loss would show in the two-seed case: stage 2 would have two losses in
        // three and be tallied as lost. The easy run does the same for stage 1.
        runs.push_back(finishedRun({"full", 2, "hard", 1}, false, 0, 120));
        const auto tally = balance::passiveHardStagesLost(runs);
        EXPECT_EQ(tally.lost, c.lost) << ::testing::PrintToString(c.wonPerSeed);
        // Counts stages, not runs: three seeds make 36 runs but still 12 played.
        EXPECT_EQ(tally.played, 12);
    }
}

}  // namespace
