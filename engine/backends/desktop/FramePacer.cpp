#include "engine/backends/desktop/FramePacer.h"

#include <algorithm>
#include <cmath>

namespace engine {

void FramePacer::setRefreshRate(double hz) {
    period_ = hz > 0.0 ? 1.0 / hz : 0.0;
    carried_ = 0.0;
}

double FramePacer::frameTime(double measured) {
    measured = std::max(measured, 0.0);
    if (measured >= MAX_FRAME_TIME) {
        carried_ = 0.0;
        return MAX_FRAME_TIME;
    }
    if (period_ <= 0.0) return measured;
    const double owed = carried_ + measured;
    const double periods = std::max(1.0, std::round(owed / period_));
    const double dt = periods * period_;
    carried_ = owed - dt;
    // The display is not at the rate it reported (a monitor switched, vsync refused): hand on what the clock
    // says is owed, so that the game never runs more than two periods off the wall clock.
    if (std::fabs(carried_) > 2.0 * period_) {
        carried_ = 0.0;
        period_ = 0.0;  // until the next setRefreshRate
        return std::max(owed, 0.0);
    }
    return dt;
}

}  // namespace engine
