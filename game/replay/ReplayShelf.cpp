/*
 * Files a finished run under its stage and mode, overwriting the last run each time and
 * considering the best one only after a win.
 */
#include "game/replay/ReplayShelf.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace kavro {

ReplayShelf::ReplayShelf(std::string dataDir) : dir_(std::move(dataDir) + "/replays") {}

std::string ReplayShelf::pathFor(int stage, int mode, const char* kind) const {
    char name[48];
    std::snprintf(name, sizeof name, "stage_%02d_%s_%s.rpl", stage, mode == 2 ? "hard" : "easy", kind);
    return dir_ + "/" + name;
}

bool ReplayShelf::keep(const Replay& run, std::string& error) const {
    std::error_code ec;
    std::filesystem::create_directories(dir_, ec);
    if (ec) {
        error = "cannot make " + dir_ + ": " + ec.message();
        return false;
    }
    // Comes before the check for a win, so lost runs are kept too; if it fails, the best file
    // stays untouched.
    if (!ReplayFile::save(pathFor(run.stage, run.mode, "last"), run, error)) return false;
    if (!run.won) return true;
    const std::string bestPath = pathFor(run.stage, run.mode, "best");
    Replay best;
    std::string why;
    // A best of another configuration can no longer be played: any win replaces it.
    if (ReplayFile::load(bestPath, best, why) && best.won && best.configDigest == run.configDigest &&
        best.score >= run.score)
        return true;
    // A tie keeps the older run: against a best of 5000, another 5000 changes nothing and 5001
    // replaces it.
    return ReplayFile::save(bestPath, run, error);
}

}  // namespace kavro
