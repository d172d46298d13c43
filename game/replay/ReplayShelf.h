#pragma once

#include <string>

#include "game/replay/ReplayFile.h"

namespace kavro {

// The replays the game keeps in its data folder: for each stage and mode the last run and the best won run
// (the highest score), as replays/stage_NN_MODE_last.rpl and ..._best.rpl. Two files per stage and mode at most,
// each replaced whole.
class ReplayShelf {
public:
    explicit ReplayShelf(std::string dataDir);

    // "<dataDir>/replays/stage_03_hard_best.rpl"; `kind` is "last" or "best".
    std::string pathFor(int stage, int mode, const char* kind) const;

    // Keeps `run` as the last of its stage and mode, and as the best when it was won and beats the kept best
    // (a best that cannot be read counts as none). False with one line when a file cannot be written.
    bool keep(const Replay& run, std::string& error) const;

private:
    std::string dir_;
};

}  // namespace kavro
