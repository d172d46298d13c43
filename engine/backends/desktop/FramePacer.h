#pragma once

namespace engine {

// Turns the measured time between two presented frames into the frame time the game steps by. With the swap
// tied to the display's refresh, frames land on whole refresh periods but are measured with jitter; handing
// the jitter on makes motion stutter, so each frame gets a whole number of periods and what that leaves out
// is carried to the next ones: the game's clock keeps within two periods of the wall clock at any rate.
class FramePacer {
public:
    // Longest frame time handed on: a stall (a dragged window, a debugger) is not played as one huge step.
    static constexpr double MAX_FRAME_TIME = 0.1;

    // 0 (unknown, or no vsync): frame times are the measured ones. So they are again once the frames show
    // that the display is not at this rate.
    void setRefreshRate(double hz);
    double refreshPeriod() const { return period_; }

    double frameTime(double measured);

private:
    double period_ = 0.0;
    double carried_ = 0.0;  // measured but not yet handed on (negative: handed on ahead)
};

}  // namespace engine
