#pragma once

#include <initializer_list>
#include <vector>

#include "game/model/IntVal.h"

namespace testing_support {

// The model as the stage list leaves it for a first play of `stage` (0-based) in `mode`: the packaged
// configuration loaded, nothing scored, no stars or boss times in any stage, not a boss replay. A configuration
// that does not load fails the test (call it inside ASSERT_NO_FATAL_FAILURE).
void startFirstPlay(int stage, int mode);

// Registers the frame lists the loading screen registers before a stage (frame sizes are hit boxes), `extra`
// ones first, each once. One that does not load fails the test.
void addStageSheets(std::initializer_list<const char*> extra = {});

// The model's record of play that a stage run writes: kept by save(), put back by restore(), so a test that
// plays a stage leaves the next one the record it found.
class SavedPlayRecord {
public:
    void save();
    void restore() const;

private:
    int currentStage_ = 0;
    int scoredStageCount_ = 0;
    int playMode_ = 0;
    bool isBossReplay_ = false;
    std::vector<kavro::IntVal> normalScores_;
    std::vector<kavro::IntVal> finalScores_;
    std::vector<kavro::IntVal> bossTimes_;
    std::vector<kavro::IntVal> stars_;
};

}  // namespace testing_support
