/*
 * Checks how one process run is turned into an outcome: either finished, with its figures, or
 * failed, with a reason. The shared constants describe a single good run, and the failure table
 * spoils one thing about it at a time. Exit status, both output streams and the timeline all go
 * into the same collectRun call, so the cases also show which fault is reported when output is
 * present or absent.
 */
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include "RunOutcome.h"

namespace {

using balance::ProcessExit;
using balance::RunId;

// Stage and mode must agree with the result line below, because a mismatch is itself a failure.
const RunId RUN{"full", 4, "hard", 2};
const std::string RESULT =
    "result: stage 4 hard won score 2600 final 2700 boss 33 stars 3 hp 1/3 time 150 spawned 60 killed 58 escaped 2";
// The second row is the first in phase 1, which is where the expected boss start of 117 comes
// from.
const std::string TIMELINE =
    "t,phase,enemies,enemy_bullets,bullets,objects,hp,damage,score\n0,0,0,0,0,9,3,0,0\n117,1,1,9,14,30,1,2,2000\n";

ProcessExit exited(int code) {
    ProcessExit e;
    e.exitCode = code;
    e.wallSeconds = 42;
    return e;
}

TEST(RunOutcome, AFinishedRunKeepsItsFigures) {
    std::istringstream timeline(TIMELINE);
    const auto run = balance::collectRun(RUN, exited(0), "loading stage 4\n" + RESULT + "\n", "a warning\n", &timeline);
    // Fatal, because the optional boss start is dereferenced further down.
    ASSERT_TRUE(run.finished) << run.failure;
    EXPECT_TRUE(run.failure.empty());
    EXPECT_EQ(run.id, RUN);
    EXPECT_DOUBLE_EQ(run.result.finalScore, 2700);
    EXPECT_DOUBLE_EQ(*run.timeline.bossStart(), 117);
    EXPECT_DOUBLE_EQ(run.wallSeconds, 42);
}

// Only exit code 0, the stage and mode asked, a result line last and a readable timeline make a finished run;
// anything else is a failure with its reason, never figures.
TEST(RunOutcome, EverythingElseIsAFailureWithItsReason) {
    // Built on exit code 0, so that the flag alone has to make the run a failure. The 600.2
    // seconds are expected to read "600 s" in the message.
    ProcessExit timedOut = exited(0);
    timedOut.timedOut = true;
    timedOut.wallSeconds = 600.2;
    ProcessExit crashed = exited(0);
    crashed.signal = 11;
    ProcessExit notStarted;
    notStarted.spawnError = "No such file or directory";
    struct Case {
        const char* name;
        ProcessExit exit;
        std::string out;
        std::string err;
        const char* timeline;  // null: no file
        const char* failure;   // part of the reason
    };
    // The wrong stage and mode rows keep the tail of the good line from " won" on, so only the
    // front of it differs.
    const Case cases[] = {
        {"exit code", exited(3), RESULT + "\n", "brontel: autoplay: no stage started\n", TIMELINE.c_str(),
         "exit code 3; stderr: brontel: autoplay: no stage started"},
        {"signal", crashed, RESULT, "", TIMELINE.c_str(), "killed by signal 11"},
        {"time-out", timedOut, "", "", nullptr, "timed out after 600 s"},
        {"not started", notStarted, "", "", nullptr, "could not start: No such file"},
        {"no result line", exited(0), "brontel: 900 frames\n", "", TIMELINE.c_str(), "not a result line"},
        {"result not last", exited(0), RESULT + "\nbrontel: 900 frames\n", "", TIMELINE.c_str(), "not a result line"},
        {"other stage", exited(0), "result: stage 5 hard" + RESULT.substr(RESULT.find(" won")), "", TIMELINE.c_str(),
         "the result is for stage 5 hard"},
        {"other mode", exited(0), "result: stage 4 easy" + RESULT.substr(RESULT.find(" won")), "", TIMELINE.c_str(),
         "the result is for stage 4 easy"},
        {"no timeline", exited(0), RESULT, "", nullptr, "no timeline"},
        {"bad timeline", exited(0), RESULT, "", "t,phase\n", "header"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<std::istringstream> timeline;
        // A fresh stream for each case, since parsing uses it up; without a text the pointer stays
        // null, which stands for a missing file.
        if (c.timeline) timeline = std::make_unique<std::istringstream>(c.timeline);
        const auto run = balance::collectRun(RUN, c.exit, c.out, c.err, timeline.get());
        EXPECT_FALSE(run.finished);
        EXPECT_NE(run.failure.find(c.failure), std::string::npos) << run.failure;
        EXPECT_EQ(run.id, RUN);
        // Several rows carry a complete won line, so this shows that its figures are dropped on
        // failure.
        EXPECT_FALSE(run.result.won);
        EXPECT_TRUE(run.timeline.rows().empty());
    }
}

}  // namespace
