#pragma once

#include <istream>
#include <string>
#include <tuple>

#include "RunResult.h"
#include "Timeline.h"

namespace balance {

// One run of the campaign: which pilot played which stage, mode and seed.
struct RunId {
    std::string pilot;  // full or passive
    int stage = 1;
    std::string mode;  // easy or hard
    int seed = 1;

    bool operator<(const RunId& o) const {
        // The full pilot first, then stage, easy before hard, seed.
        return std::make_tuple(pilot != "full", stage, mode != "easy", seed) <
               std::make_tuple(o.pilot != "full", o.stage, o.mode != "easy", o.seed);
    }
    bool operator==(const RunId& o) const {
        return pilot == o.pilot && stage == o.stage && mode == o.mode && seed == o.seed;
    }
};

// What came of a run. A failed run (crash, time-out, no result line, no readable timeline) keeps the reason
// and no figures.
struct RunOutcome {
    RunId id;
    bool finished = false;
    std::string failure;
    RunResult result;
    Timeline timeline;
    double wallSeconds = 0;
};

// How the brontel process of a run ended.
struct ProcessExit {
    std::string spawnError;  // set when it could not be started
    bool timedOut = false;
    int exitCode = 0;  // when it exited by itself
    int signal = 0;    // when a signal ended it
    double wallSeconds = 0;
};

// "full stage 3 hard seed 2"
std::string describe(const RunId& id);

// Judges a run from how its process ended, its output and its timeline (null when there is no file): only an
// exit code of 0 with a result line for the stage and mode asked and a readable timeline is a finished run.
RunOutcome collectRun(const RunId& id, const ProcessExit& exit, const std::string& out, const std::string& err,
                      std::istream* timeline);

}  // namespace balance
