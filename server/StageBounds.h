#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace kavro {
namespace server {

// The most a won stage can score, per stage and mode, read from the stage configuration the game ships:
// every enemy a script can spawn counted at its hit points (a kill scores them), plus the boss formation
// and the largest time bonus. A report above it was not played.
class StageBounds {
public:
    static constexpr int MODES = 2;  // 0 easy, 1 hard, as the protocol numbers them
    // The time bonus of a boss fight won in no time.
    static constexpr int64_t MAX_TIME_BONUS = 1000;

    bool load(const std::string& configPath, std::string& error);
    bool loadJson(const nlohmann::json& config, std::string& error);

    int stageCount() const { return static_cast<int>(stages_.size()); }
    // The best final score stage `stage` can give in `mode`; 0 outside the table.
    int64_t stageMax(int stage, int mode) const;
    // The best sum of final scores over every stage of `mode`: the bound of a report's "score".
    int64_t totalMax(int mode) const;

    // What killing one object of a script's "objType" scores; -1 for a name the game does not know.
    static int64_t killPoints(const std::string& objType);
    // What the boss formation of a stage (built in code, not scripted) scores in all.
    static int64_t bossFormationPoints(int stage);

private:
    struct Stage {
        int64_t max[MODES] = {0, 0};
    };
    std::vector<Stage> stages_;
};

}  // namespace server
}  // namespace kavro
