// Frame times under vsync: whole refresh periods whose sum keeps to the wall clock at any refresh rate.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "engine/backends/desktop/FramePacer.h"

using engine::FramePacer;

namespace {

// Jittered frame-to-frame measurements around `periods` refreshes, deterministic: +-15 % of a period.
double jittered(uint32_t& state, double period, int periods) {
    state = state * 1664525u + 1013904223u;
    const double j = (static_cast<double>(state >> 8) / (1u << 24) - 0.5) * 0.3;
    return period * (periods + j);
}

TEST(FramePacer, GameTimeKeepsToTheWallClockInWholePeriodsAt60And120And144Hz) {
    for (const double hz : {60.0, 120.0, 144.0}) {
        FramePacer pacer;
        pacer.setRefreshRate(hz);
        const double period = 1.0 / hz;
        uint32_t state = 7;
        double wall = 0.0, game = 0.0;
        for (int i = 0; wall < 10.0; ++i) {
            // Now and then a frame misses its refresh and takes two.
            const double measured = jittered(state, period, i % 37 == 0 ? 2 : 1);
            const double dt = pacer.frameTime(measured);
            wall += measured;
            game += dt;
            const double periods = dt / period;
            ASSERT_NEAR(periods, std::round(periods), 1e-9) << hz << " Hz frame " << i;
            ASSERT_GE(std::round(periods), 1.0);
            ASSERT_LE(std::fabs(game - wall), 2.0 * period) << hz << " Hz frame " << i;
        }
        // Ten seconds of play are ten seconds of game at every rate.
        EXPECT_NEAR(game, wall, 2.0 * period) << hz << " Hz";
    }
}

TEST(FramePacer, StallsAreCappedAndAWrongRateFollowsTheClock) {
    FramePacer pacer;
    pacer.setRefreshRate(60.0);
    EXPECT_DOUBLE_EQ(pacer.frameTime(0.5), FramePacer::MAX_FRAME_TIME);
    // After a stall nothing of it is owed: the next frame is one period again.
    EXPECT_DOUBLE_EQ(pacer.frameTime(1.0 / 60.0), 1.0 / 60.0);

    // The display reported 60 Hz but refreshes at 75: the frame times go back to the measured ones.
    double wall = 0.0, game = 0.0;
    for (int i = 0; i < 750; ++i) {
        wall += 1.0 / 75.0;
        game += pacer.frameTime(1.0 / 75.0);
    }
    EXPECT_NEAR(game, wall, 2.0 / 60.0);
    EXPECT_DOUBLE_EQ(pacer.frameTime(1.0 / 75.0), 1.0 / 75.0);

    // No vsync: measured times pass through.
    FramePacer plain;
    EXPECT_DOUBLE_EQ(plain.frameTime(0.0123), 0.0123);
}

}  // namespace
