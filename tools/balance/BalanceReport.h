#pragma once

#include <string>
#include <vector>

#include "RunOutcome.h"

namespace balance {

// What the report says about how it was made. Nothing in it may change from one run to the next, so the file
// only changes when the figures do.
struct ReportSetup {
    std::string command;       // the command that made the report
    std::string runCommand;    // the command of one run
    std::string brontelBuild;  // which brontel build played
    std::string chartDir;      // the charts' folder, relative to the report
};

// docs/balance.md: the targets, a summary, the full pilot per stage and mode, the passive pilot, failed runs.
class BalanceReport {
public:
    // The runs may come in any order (they arrive as they finish).
    BalanceReport(std::vector<RunOutcome> runs, ReportSetup setup);

    std::string markdown() const;

    const std::vector<RunOutcome>& runs() const { return runs_; }
    // The runs of one pilot, stage and mode, by seed.
    std::vector<const RunOutcome*> select(const std::string& pilot, int stage, const std::string& mode) const;
    std::vector<int> stages() const;

private:
    std::string targetsSection() const;
    std::string summarySection() const;
    std::string fullPilotSection() const;
    std::string passivePilotSection() const;
    std::string failedSection() const;
    std::string chartsSection() const;

    std::vector<RunOutcome> runs_;
    ReportSetup setup_;
};

}  // namespace balance
