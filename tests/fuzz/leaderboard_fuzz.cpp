// libFuzzer harness for the leaderboard reply: rows are taken whole or the reply is refused with a reason.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "game/model/GameModel.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<kavro::ScoreItemData> rows;
    int rank = -1;
    std::string error;
    if (!kavro::GameModel::getInstance()->parseHighScoreReply(text, rows, rank, &error)) {
        if (error.empty() || !rows.empty() || rank != -1) std::abort();
        return 0;
    }
    for (const kavro::ScoreItemData& row : rows)
        if (row.rank < 1 || row.name.empty()) std::abort();
    if (rank < 0) std::abort();
    return 0;
}
