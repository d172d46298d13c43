/*
 * Decides whether a run counts as finished and gathers its figures. The checks go from the end of
 * the process to the result line and then to the timeline, and the first one that fails sets the
 * text that ends the run as failed.
 */
#include "RunOutcome.h"

#include <cstdio>
#include <cstring>

namespace balance {

std::string describe(const RunId& id) {
    return id.pilot + " stage " + std::to_string(id.stage) + " " + id.mode + " seed " + std::to_string(id.seed);
}

namespace {

// The order matters: after a start error or a time-out the exit code and signal are still 0, so
// those two must be tested first.
std::string processFailure(const ProcessExit& exit) {
    char text[160];
    if (!exit.spawnError.empty()) return "could not start: " + exit.spawnError;
    if (exit.timedOut) {
        std::snprintf(text, sizeof text, "timed out after %.0f s", exit.wallSeconds);
        return text;
    }
    if (exit.signal != 0) {
        std::snprintf(text, sizeof text, "killed by signal %d (%s)", exit.signal, strsignal(exit.signal));
        return text;
    }
    if (exit.exitCode != 0) return "exit code " + std::to_string(exit.exitCode);
    return std::string();
}

}  // namespace

RunOutcome collectRun(const RunId& id, const ProcessExit& exit, const std::string& out, const std::string& err,
                      std::istream* timeline) {
    RunOutcome run;
    run.id = id;
    run.wallSeconds = exit.wallSeconds;
    std::string failure = processFailure(exit);
    if (failure.empty()) {
        if (parseResultLine(lastLine(out), run.result, failure)) {
            // Keeps the figures of another stage or mode from being filed under this id.
            if (run.result.stage != id.stage || run.result.mode != id.mode)
                failure = "the result is for stage " + std::to_string(run.result.stage) + " " + run.result.mode;
            else if (!timeline)
                failure = "no timeline was written";
            else
                run.timeline.parse(*timeline, failure);
        }
    }
    if (!failure.empty()) {
        // The program's own last word is usually the reason.
        const std::string said = lastLine(err);
        if (!said.empty()) failure += "; stderr: " + said;
        run.failure = failure;
        // The result may already be filled when a later check fails, so both parts are blanked and
        // no half-read figures reach the report.
        run.result = RunResult();
        run.timeline = Timeline();
        return run;
    }
    run.finished = true;
    return run;
}

}  // namespace balance
