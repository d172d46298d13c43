/*
 * Checks the reader of the CSV timeline that a run leaves behind. Good files are read for the boss
 * start, the peaks and the damage taken; malformed ones must give a reason and no rows. All tests
 * go through a small helper that wraps the text in a stream.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "Timeline.h"

namespace {

using balance::Timeline;

// Spelled out here, so the tests notice if the column names or order the parser expects ever
// change.
const std::string HEADER = "t,phase,enemies,enemy_bullets,bullets,objects,hp,damage,score\n";

bool parse(const std::string& text, Timeline& tl, std::string& error) {
    std::istringstream in(text);
    return tl.parse(in, error);
}

TEST(Timeline, ReadsTheFiguresOfARun) {
    Timeline tl;
    std::string error;
    // The peaks fall in different rows from one another, and the last row repeats the previous time.
    ASSERT_TRUE(parse(HEADER + "0.00,0,0,0,0,12,3,0,0\n"
                               "0.50,0,4,9,30,60,3,0,100\n"
                               "101.50,1,1,25,40,70,2,1,900\n"
                               "102.00,1,6,3,55,80,2,1,950\n"
                               "140.25,2,0,0,0,20,2,1,1800\n"
                               "140.25,2,0,0,0,20,2,1,1800\n",
                      tl, error))
        << error;
    EXPECT_EQ(tl.rows().size(), 6u);
    ASSERT_TRUE(tl.bossStart().has_value());
    // The first row in phase 1 counts, not the later one at 102.
    EXPECT_DOUBLE_EQ(*tl.bossStart(), 101.5);
    EXPECT_DOUBLE_EQ(tl.peakEnemies(), 6);
    EXPECT_DOUBLE_EQ(tl.peakEnemyBullets(), 25);
    EXPECT_DOUBLE_EQ(tl.peakBullets(), 55);
    // The damage column is a running total: four rows show 1, and the answer is 1, not 4.
    EXPECT_DOUBLE_EQ(tl.damageTaken(), 1);
}

TEST(Timeline, ARunLostBeforeTheBossHasNoBossStart) {
    Timeline tl;
    std::string error;
    // Rows may end in CRLF, and the phase may jump from 0 to 2 when the boss never appears.
    ASSERT_TRUE(parse(HEADER + "0,0,2,5,9,20,3,0,0\r\n40.5,0,3,7,12,25,0,3,300\r\n41,2,0,0,0,5,0,3,300\r\n", tl, error))
        << error;
    EXPECT_FALSE(tl.bossStart().has_value());
    EXPECT_DOUBLE_EQ(tl.damageTaken(), 3);
}

TEST(Timeline, RejectsMalformedFiles) {
    struct Case {
        std::string text;
        const char* error;
    };
    const Case cases[] = {
        {"", "empty"},
        {"t,phase,enemies\n0,0,1\n", "header"},
        {HEADER, "no rows"},
        {HEADER + "0,0,1,2,3,4,5,6\n", "line 2: fewer than 9 fields"},
        {HEADER + "0,0,1,2,3,4,5,6,7,8\n", "line 2: more than 9 fields"},
        {HEADER + "0,0,1,2,3,4,5,6,7\n0.5,0,1,,3,4,5,6,7\n", "line 3: '' is not a number"},
        {HEADER + "0,0,1,2,3,4,5,6,x\n", "'x' is not a number"},
        {HEADER + "0,3,1,2,3,4,5,6,7\n", "phase"},
        {HEADER + "0,0.5,1,2,3,4,5,6,7\n", "phase"},
        {HEADER + "1,0,1,2,3,4,5,6,7\n0.5,0,1,2,3,4,5,6,7\n", "line 3: the time goes back"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Timeline tl;
        std::string error;
        EXPECT_FALSE(parse(c.text, tl, error));
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        EXPECT_TRUE(tl.rows().empty());
    }
}

}  // namespace
