#pragma once

#include <cstdint>
#include <string>

#include "server/StageBounds.h"

namespace kavro {
namespace server {

// A score report as stored: one per player identity, stage and mode keeps the best score.
struct Report {
    std::string userId;  // "t" + "_" + "r", the game's own identity string
    int stage = 0;       // 0-based
    int mode = 0;        // 0 easy, 1 hard
    int64_t score = 0;   // the mode's sum of final scores
    std::string displayName;
    std::string country;
    std::string stars;        // "3,3,2,...", as sent
    std::string bossTimes;    // hundredths, as sent
    std::string finalScores;  // as sent
    std::string ip;
    std::string platform;
    std::string platformId;
    int wideScreen = 0;
};

struct BoardQuery {
    std::string userId;
    int stage = 0;
    int mode = 0;
};

// Why a request was refused: the HTTP status and one line for the reply.
struct Rejection {
    int status = 0;
    std::string reason;
};

// Reads a request body into a report or a leaderboard query, or says why not: the form field, the
// scrambling, the JSON and its types, the integrity word, the stage and mode, the scores against what the
// stages can give, and the text fields (no control characters, bounded lengths).
class RequestReader {
public:
    static constexpr size_t MAX_NAME_CHARS = 32;
    static constexpr size_t MAX_COUNTRY_BYTES = 16;
    static constexpr size_t MAX_IP_BYTES = 64;
    static constexpr size_t MAX_PLATFORM_BYTES = 32;
    static constexpr size_t MAX_PLATFORM_ID_BYTES = 128;

    RequestReader(const StageBounds& bounds, uint32_t key, uint32_t multiplier)
        : bounds_(bounds), key_(key), multiplier_(multiplier) {}

    bool readReport(const std::string& body, Report& out, Rejection& why) const;
    bool readBoardQuery(const std::string& body, BoardQuery& out, Rejection& why) const;

private:
    const StageBounds& bounds_;
    uint32_t key_;
    uint32_t multiplier_;
};

}  // namespace server
}  // namespace kavro
