/*
 * Turns the outcomes of many runs into one Markdown text. The constructor sorts the runs by id,
 * and the later steps lean on that order: select() hands out pointers in seed order, and the
 * failed runs are listed by pilot, stage, mode and seed. markdown() writes the introduction and
 * then joins the sections, which read the shared runs_ and change nothing. The table sections pick
 * their runs through stages() and select() and pass them to the small helpers at the top, which
 * build the text of the cells. The target rules come from Targets.h, so here they only decide
 * where a mark goes.
 */
#include "BalanceReport.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>
#include <set>

#include "Targets.h"

namespace balance {

namespace {

const char* const MISSED = " ✗";
const char* const MODES[] = {"easy", "hard"};

// Prints with a fixed number of decimals, then strips what adds nothing: at one decimal 12.5 stays
// "12.5" and 12 goes from "12.0" over "12." to "12".
std::string num(double v, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, v);
    std::string s = text;
    // Zeros may go only after a decimal point; without this test 100 at 0 decimals would shrink to
    // "1".
    if (s.find('.') != std::string::npos) {
        while (s.back() == '0') s.pop_back();
        if (s.back() == '.') s.pop_back();
    }
    // A small negative such as -0.04 prints as "-0.0" at one decimal and is stripped to "-0", so
    // the sign is dropped here.
    return s == "-0" ? "0" : s;
}

// The mean, with the range when the seeds differ; "-" when no run has the figure.
std::string spread(const std::vector<double>& values, int decimals) {
    // Must come first: the mean divides by the count, and minmax_element on an empty vector gives
    // end iterators that may not be read.
    if (values.empty()) return "-";
    double sum = 0;
    for (double v : values) sum += v;
    const auto [lo, hi] = std::minmax_element(values.begin(), values.end());
    std::string s = num(sum / static_cast<double>(values.size()), decimals);
    // Compares the printed texts, not the values: 10.01 and 10.04 both print as "10" at one
    // decimal and get no range, while 1, 2 and 6 give "3 (1-6)".
    if (num(*lo, decimals) != num(*hi, decimals)) s += " (" + num(*lo, decimals) + "-" + num(*hi, decimals) + ")";
    return s;
}

using Figure = std::function<std::optional<double>(const RunOutcome&)>;

// Collects one figure from each run that has it. Failed runs are skipped because their figures are
// blank defaults, and an empty optional is left out too, so the mean divides by the number of runs
// that really have the figure. Of three seeds, one failed and one without a boss, one value
// remains.
std::vector<double> figures(const std::vector<const RunOutcome*>& runs, const Figure& figure) {
    std::vector<double> values;
    for (const RunOutcome* r : runs) {
        if (!r->finished) continue;
        if (const auto v = figure(*r)) values.push_back(*v);
    }
    return values;
}

// Failed runs are passed on as well, so how they count is up to the predicate.
bool any(const std::vector<const RunOutcome*>& runs, bool (*misses)(const RunOutcome&)) {
    return std::any_of(runs.begin(), runs.end(), [misses](const RunOutcome* r) { return misses(*r); });
}

// Per seed: the stars, or F for a failed run.
std::string starsPerSeed(const std::vector<const RunOutcome*>& runs) {
    std::string s;
    for (const RunOutcome* r : runs)
        s += (s.empty() ? "" : " ") + (r->finished ? std::to_string(r->result.stars) : "F");
    return s.empty() ? "-" : s;
}

// The same order and separators as starsPerSeed, for example "won F lost", so the two cells can be
// read side by side.
std::string resultsPerSeed(const std::vector<const RunOutcome*>& runs) {
    std::string s;
    for (const RunOutcome* r : runs)
        s += (s.empty() ? "" : " ") + std::string(!r->finished ? "F" : r->result.won ? "won" : "lost");
    return s.empty() ? "-" : s;
}

// A failed run is no win, yet callers divide by all runs: two wins and one failure among three
// seeds show as 2/3.
int wins(const std::vector<const RunOutcome*>& runs) {
    return static_cast<int>(
        std::count_if(runs.begin(), runs.end(), [](const RunOutcome* r) { return r->finished && r->result.won; }));
}

// "1-12", "1, 3, 5-7"; "none" when empty.
std::string joinRanges(const std::vector<int>& sorted) {
    // Needs ascending numbers without duplicates, which the callers get from a std::set; a
    // repeated number would break a range and be printed twice.
    std::string s;
    for (size_t i = 0; i < sorted.size();) {
        // j moves to the last number of the unbroken stretch that starts at i.
        size_t j = i;
        while (j + 1 < sorted.size() && sorted[j + 1] == sorted[j] + 1) ++j;
        s += (s.empty() ? "" : ", ") + std::to_string(sorted[i]);
        // Two neighbours are listed and three or more become a range: 5, 6 stays "5, 6", but 5, 6,
        // 7 becomes "5-7".
        if (j > i) s += (j == i + 1 ? ", " : "-") + std::to_string(sorted[j]);
        i = j + 1;
    }
    return s.empty() ? "none" : s;
}

}  // namespace

BalanceReport::BalanceReport(std::vector<RunOutcome> runs, ReportSetup setup)
    : runs_(std::move(runs)), setup_(std::move(setup)) {
    // The order in which processes end varies between runs of the tool; sorting by id makes the
    // text independent of it, as long as no two runs share an id.
    std::sort(runs_.begin(), runs_.end(), [](const RunOutcome& a, const RunOutcome& b) { return a.id < b.id; });
}

// The pointers lead into runs_, so they hold only while this report exists. Failed runs are
// included, and no match gives an empty vector.
std::vector<const RunOutcome*> BalanceReport::select(const std::string& pilot, int stage,
                                                     const std::string& mode) const {
    std::vector<const RunOutcome*> out;
    for (const RunOutcome& r : runs_)
        if (r.id.pilot == pilot && r.id.stage == stage && r.id.mode == mode) out.push_back(&r);
    return out;
}

// The set both sorts and drops duplicates. A stage whose runs all failed is still listed, since
// the finished flag is not looked at.
std::vector<int> BalanceReport::stages() const {
    std::set<int> s;
    for (const RunOutcome& r : runs_) s.insert(r.id.stage);
    return std::vector<int>(s.begin(), s.end());
}

std::string BalanceReport::markdown() const {
    std::set<int> seeds;
    for (const RunOutcome& r : runs_) seeds.insert(r.id.seed);
    std::string md = "# Campaign balance\n\n";
    md += "Made by `make balance` (a release build of brontel and of this tool), which runs\n\n    " + setup_.command +
          "\n\n";
    md += "The autoplay pilot plays stages " + joinRanges(stages()) + " in easy and hard with seeds " +
          joinRanges(std::vector<int>(seeds.begin(), seeds.end())) +
          ", once with the full pilot and once with the passive one (" + std::to_string(runs_.size()) +
          " runs), each as\n\n    " + setup_.runCommand + "\n\n";
    md += "brontel build: " + setup_.brontelBuild + ".\n\n";
    md +=
        "A headless run is the same frame for frame for a seed, and the file holds no dates or timings, so it "
        "changes only when the figures do. ✗ marks a missed target.\n\n";
    // The last section ends with a blank line; the loop below takes line breaks off until the text
    // ends with a single one.
    md += targetsSection() + summarySection() + fullPilotSection() + passivePilotSection() + failedSection() +
          chartsSection();
    while (md.size() > 1 && md.compare(md.size() - 2, 2, "\n\n") == 0) md.pop_back();
    return md;
}

std::string BalanceReport::targetsSection() const {
    std::string md = "## Targets\n\n";
    // The check sees the whole set of runs, failed ones too, and each miss becomes an indented
    // item under its target.
    for (const TargetCheck& t : checkTargets(runs_)) {
        // MISSED is wrapped in a std::string because two plain character pointers cannot be added.
        md += "- " + t.target + ": " + (t.met() ? "met" : "**missed**" + std::string(MISSED)) + "\n";
        for (const std::string& m : t.misses) md += "  - " + m + "\n";
    }
    return md + "\n";
}

std::string BalanceReport::summarySection() const {
    std::string md = "## Summary\n\n";
    md += "| pilot | mode | won | 0 stars | 1 star | 2 stars | 3 stars | failed |\n";
    md += "| --- | --- | --- | --- | --- | --- | --- | --- |\n";
    // One row for each pair of pilot and mode, with the runs of all stages pooled.
    for (const char* pilot : {"full", "passive"}) {
        for (const char* mode : MODES) {
            std::vector<const RunOutcome*> runs;
            for (int stage : stages())
                for (const RunOutcome* r : select(pilot, stage, mode)) runs.push_back(r);
            // A pair that was not played gets no row instead of a row of zeros.
            if (runs.empty()) continue;
            int byStars[4] = {0, 0, 0, 0}, failed = 0;
            // Failed runs are counted apart because their stars are reset to 0 and would swell the
            // "0 stars" column. For finished runs the index stays within the array, as
            // parseResultLine accepts only 0 to 3 stars. The star columns and the failed column
            // add up to the total behind the slash.
            for (const RunOutcome* r : runs) r->finished ? ++byStars[r->result.stars] : ++failed;
            md += std::string("| ") + pilot + " | " + mode + " | " + std::to_string(wins(runs)) + "/" +
                  std::to_string(runs.size());
            for (int n : byStars) md += " | " + std::to_string(n);
            md += " | " + std::to_string(failed) + " |\n";
        }
    }
    // Looks across both pilots and modes. The comparison is strict, so on a tie the run that sorts
    // first is named.
    const RunOutcome* shortest = nullptr;
    for (const RunOutcome& r : runs_) {
        const auto start = r.finished ? r.timeline.bossStart() : std::nullopt;
        // Reading the optional of the shortest run needs no test, since a run gets there only with
        // a boss start.
        if (start && (!shortest || *start < *shortest->timeline.bossStart())) shortest = &r;
    }
    md += "\nShortest normal part: ";
    if (shortest)
        md += num(*shortest->timeline.bossStart(), 1) + " s (" + describe(shortest->id) + ")" +
              (missesNormalPart(*shortest) ? MISSED : "") + ".\n\n";
    else
        md += "no run reached a boss.\n\n";
    return md;
}

std::string BalanceReport::fullPilotSection() const {
    std::string md = "## Full pilot, per stage and mode\n\n";
    md +=
        "Means over the seeds, with the range when they differ. The normal part lasts until the first "
        "half-second sample of the boss fight; peaks and damage come from the timeline (peak bullets counts every "
        "projectile, the plane's too); stars are per seed (F a failed run). The three-star score is followed by "
        "the two-star one, 0.9 of it.\n\n";
    md +=
        "| stage | mode | normal part s | spawned | killed | escaped | peak enemies | peak enemy bullets | "
        "peak bullets | damage taken | boss s | final score | 3-star score | stars | won |\n";
    md += "| --- | --- | --- | --- | --- | --- | --- | --- | --- | --- | --- | --- | --- | --- | --- |\n";
    // Each stage and mode with at least one run gives one row; the cells must be added in the
    // order of the header above.
    for (int stage : stages()) {
        for (const char* mode : MODES) {
            const auto runs = select("full", stage, mode);
            if (runs.empty()) continue;
            // Holds runs by reference, which is enough because it is used only within this pass of
            // the loop. A lambda that returns a plain number is turned into an optional that
            // always has a value.
            auto col = [&runs](const Figure& f, int decimals) { return " | " + spread(figures(runs, f), decimals); };
            md += "| " + std::to_string(stage) + " | " + mode;
            // One seed that misses is enough to mark the cell, even when the mean looks fine.
            md += col([](const RunOutcome& r) { return r.timeline.bossStart(); }, 1) +
                  (any(runs, missesNormalPart) ? MISSED : "");
            md += col([](const RunOutcome& r) { return r.result.spawned; }, 1);
            md += col([](const RunOutcome& r) { return r.result.killed; }, 1);
            md += col([](const RunOutcome& r) { return r.result.escaped; }, 1);
            md += col([](const RunOutcome& r) { return r.timeline.peakEnemies(); }, 1);
            md += col([](const RunOutcome& r) { return r.timeline.peakEnemyBullets(); }, 1);
            md += col([](const RunOutcome& r) { return r.timeline.peakBullets(); }, 1);
            md += col([](const RunOutcome& r) { return r.timeline.damageTaken(); }, 1);
            md += col(
                [](const RunOutcome& r) {
                    // A boss time of 0 means the boss was not reached, so it is left out: 40 s and
                    // 0 s give a mean of 40, not 20.
                    return r.result.bossTime > 0 ? std::optional<double>(r.result.bossTime) : std::nullopt;
                },
                1);
            md += col([](const RunOutcome& r) { return r.result.finalScore; }, 0);
            // These limits depend on the stage alone, so they need no mean. The two-star one gets
            // a decimal because 0.9 of a whole number may not be whole: 0.9 of 1005 is 904.5.
            md += " | " + num(threeStarScore(stage), 0) + " (" + num(twoStarScore(stage), 1) + ")";
            md += " | " + starsPerSeed(runs) + (any(runs, missesStars) ? MISSED : "");
            md += " | " + std::to_string(wins(runs)) + "/" + std::to_string(runs.size()) +
                  (any(runs, missesWin) ? MISSED : "") + " |\n";
        }
    }
    return md + "\n";
}

std::string BalanceReport::passivePilotSection() const {
    std::string md = "## Passive pilot\n\n";
    md +=
        "Per seed. The passive pilot must not earn 3 stars, and must lose at least half of the hard stages "
        "(a stage counts as lost when most of its seeds lose).\n\n";
    md += "| stage | easy stars | easy | hard stars | hard |\n| --- | --- | --- | --- | --- |\n";
    int hardRuns = 0, hardLost = 0;
    bool listed = false;
    for (int stage : stages()) {
        // The row is built before it is known whether the stage was played by this pilot; it is
        // thrown away below if neither mode has runs. With runs in one mode only, the other mode's
        // cells show "-".
        std::string row = "| " + std::to_string(stage);
        bool played = false;
        for (const char* mode : MODES) {
            const auto runs = select("passive", stage, mode);
            played = played || !runs.empty();
            row += " | " + starsPerSeed(runs) + (any(runs, missesStars) ? MISSED : "") + " | " + resultsPerSeed(runs);
            // Made a std::string so that the text is compared and not the pointer.
            if (std::string(mode) == "hard") {
                for (const RunOutcome* r : runs) {
                    ++hardRuns;
                    // A failed run counts among the hard runs but not among the lost ones, as it
                    // has no result.
                    if (r->finished && !r->result.won) ++hardLost;
                }
            }
        }
        if (!played) continue;
        listed = true;
        md += row + " |\n";
    }
    // Replaces the whole section, so no table header is left standing without rows.
    if (!listed) return "## Passive pilot\n\nNo passive runs.\n\n";
    // Two different counts follow: the tally judges whole stages and decides the mark, while
    // hardLost counts single runs and is there for information.
    const StageTally tally = passiveHardStagesLost(runs_);
    md += "\nHard stages lost: " + std::to_string(tally.lost) + " of " + std::to_string(tally.played) +
          (passiveLosesEnough(tally) ? "" : MISSED) + " (hard runs lost: " + std::to_string(hardLost) + " of " +
          std::to_string(hardRuns) + ").\n\n";
    return md;
}

std::string BalanceReport::failedSection() const {
    std::string md = "## Failed runs\n\n";
    int failed = 0;
    for (const RunOutcome& r : runs_) {
        if (r.finished) continue;
        md += "- " + describe(r.id) + ": " + r.failure + "\n";
        ++failed;
    }
    if (failed == 0) md += "None.\n";
    return md + "\n";
}

// Writes only links; the images themselves are not made here. The names must match the chart
// files: stage 3 gives stage_03.png and stage 12 gives stage_12.png.
std::string BalanceReport::chartsSection() const {
    std::string md = "## Charts\n\n";
    md +=
        "Enemies and enemy bullets on screen and the damage taken over game time, full pilot, easy and hard on "
        "the first seed; the dashed line is the boss's arrival.\n\n";
    for (int stage : stages()) {
        char name[32];
        std::snprintf(name, sizeof name, "stage_%02d.png", stage);
        md += "![stage " + std::to_string(stage) + "](" + setup_.chartDir + "/" + name + ")\n\n";
    }
    return md;
}

}  // namespace balance
