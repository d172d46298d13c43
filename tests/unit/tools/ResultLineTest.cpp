/*
 * Checks the parser of a run's one-line summary and the helper that picks the last line out of a
 * program's output. Good lines are compared field by field with hand-written values, damaged ones
 * must be refused with a fitting reason, and the helper is tried on several line endings. Each
 * test walks a table through a single loop, so a new case is normally just a new row.
 */
#include <gtest/gtest.h>

#include <string>

#include "RunResult.h"

namespace {

using balance::RunResult;

TEST(ResultLine, ReadsEveryField) {
    struct Case {
        const char* line;
        // Filled by position, so the rows depend on the member order of RunResult. One word of the
        // line can fill two members: "hp 1.5/4" becomes hp 1.5 and totalHp 4.
        RunResult want;
    };
    const Case cases[] = {
        {"result: stage 1 easy won score 2100 final 2310 boss 41 stars 3 hp 3/3 time 152 spawned 80 killed 78 "
         "escaped 2",
         {1, "easy", true, 2100, 2310, 41, 3, 3, 3, 152, 80, 78, 2}},
        {"result: stage 12 hard won score 25012.5 final 26895.25 boss 63.75 stars 2 hp 1.5/4 time 301.25 spawned "
         "410 killed 399 escaped 11",
         {12, "hard", true, 25012.5, 26895.25, 63.75, 2, 1.5, 4, 301.25, 410, 399, 11}},
        // A lost stage: no final score, the boss never reached.
        {"result: stage 7 hard lost score 812 final 0 boss 0 stars 0 hp 0/3 time 64.5 spawned 31 killed 12 escaped 0",
         {7, "hard", false, 812, 0, 0, 0, 0, 3, 64.5, 31, 12, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        RunResult r;
        std::string error;
        // A fatal check, since after a failed parse the comparisons below would only report
        // leftovers.
        ASSERT_TRUE(balance::parseResultLine(c.line, r, error)) << error;
        EXPECT_EQ(r.stage, c.want.stage);
        EXPECT_EQ(r.mode, c.want.mode);
        EXPECT_EQ(r.won, c.want.won);
        EXPECT_DOUBLE_EQ(r.score, c.want.score);
        EXPECT_DOUBLE_EQ(r.finalScore, c.want.finalScore);
        EXPECT_DOUBLE_EQ(r.bossTime, c.want.bossTime);
        EXPECT_EQ(r.stars, c.want.stars);
        EXPECT_DOUBLE_EQ(r.hp, c.want.hp);
        EXPECT_DOUBLE_EQ(r.totalHp, c.want.totalHp);
        EXPECT_DOUBLE_EQ(r.gameTime, c.want.gameTime);
        EXPECT_DOUBLE_EQ(r.spawned, c.want.spawned);
        EXPECT_DOUBLE_EQ(r.killed, c.want.killed);
        EXPECT_DOUBLE_EQ(r.escaped, c.want.escaped);
    }
}

TEST(ResultLine, RejectsWhatIsNotExactlyAResultLine) {
    const std::string good =
        "result: stage 3 easy won score 10 final 11 boss 5 stars 3 hp 2/3 time 120 spawned 9 killed 8 escaped 1";
    // Swaps the first occurrence of from, which must be present in the good line: otherwise find
    // gives npos and replace throws. An empty to cuts the text out.
    auto with = [&good](const std::string& from, const std::string& to) {
        std::string s = good;
        s.replace(s.find(from), from.size(), to);
        return s;
    };
    struct Case {
        std::string line;
        const char* error;  // part of the reason
    };
    // The number rows pin down a plain decimal form. strtod would take 1e3, nan, 0x10, "120." and
    // ".5", yet each of them must be refused here.
    const Case cases[] = {
        {"", "not a result line"},
        {"brontel: 9000 frames, 150.000 s game time (headless)", "not a result line"},
        {with("result:", "result"), "not a result line"},
        {with(" escaped 1", ""), "not a result line"},
        {good + " extra 1", "not a result line"},
        {with("stage 3", "stage 0"), "bad stage"},
        {with("stage 3", "stage 3.5"), "bad stage"},
        {with("easy", "normal"), "bad mode"},
        {with("won", "draw"), "neither won nor lost"},
        {with("final 11 boss 5", "boss 5 final 11"), "'boss' where 'final' belongs"},
        {with("stars 3", "stars 4"), "bad stars"},
        {with("stars 3", "stars 2.5"), "bad stars"},
        {with("hp 2/3", "hp 2"), "bad hp"},
        {with("hp 2/3", "hp 2/"), "bad hp"},
        {with("score 10", "score 10a"), "bad score"},
        {with("score 10", "score 1e3"), "bad score"},
        {with("score 10", "score nan"), "bad score"},
        {with("score 10", "score 0x10"), "bad score"},
        {with("time 120", "time 120."), "bad time"},
        {with("time 120", "time .5"), "bad time"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        RunResult r;
        // A marker that differs from the 3 in the line, so a parser that stores fields before it
        // has checked them all is caught.
        r.stage = 99;
        std::string error;
        EXPECT_FALSE(balance::parseResultLine(c.line, r, error));
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        EXPECT_EQ(r.stage, 99) << "a rejected line leaves the result alone";
    }
}

TEST(ResultLine, LastLineIsTheLastNonEmptyOne) {
    struct Case {
        const char* text;
        const char* want;
    };
    // In the CRLF row the carriage return must go too, and a line holding nothing else counts as
    // empty.
    const Case cases[] = {
        {"", ""},
        {"\n\n", ""},
        {"only", "only"},
        {"first\nresult: x\n", "result: x"},
        {"first\r\nresult: x\r\n\r\n", "result: x"},
        {"result: x\nbrontel: after\n", "brontel: after"},
    };
    for (const Case& c : cases) EXPECT_EQ(balance::lastLine(c.text), c.want) << c.text;
}

}  // namespace
