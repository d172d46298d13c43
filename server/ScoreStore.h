#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "server/RequestReader.h"

namespace kavro {
namespace server {

struct BoardRow {
    int64_t rank = 0;  // 0-based
    std::string name;
    int64_t score = 0;
    std::string userId;
};

// Where reports are kept. Every call may come from any of the server's threads at once.
class ScoreStore {
public:
    virtual ~ScoreStore() = default;

    // Creates the schema when it is not there yet; safe to run from several servers at once.
    virtual bool open(std::string& error) = 0;
    // Keeps the report's best score for its player, stage and mode, and its latest name and lists. True only once
    // the change is committed: only then may the server answer.
    virtual bool submit(const Report& report, std::string& error) = 0;
    // The first `limit` rows of a stage and mode, best first, an equal score ranked by the earlier report of it.
    virtual bool top(int stage, int mode, int limit, std::vector<BoardRow>& rows, std::string& error) = 0;
    // One player's row with its true rank; `found` false when the player has none.
    virtual bool playerRow(const std::string& userId, int stage, int mode, BoardRow& row, bool& found,
                           std::string& error) = 0;
    // All rows stored (for checks and the benchmark).
    virtual bool countRows(int64_t& rows, std::string& error) = 0;
    // "sqlite DIR/scores.db" or "postgresql HOST:PORT/DB"; never a password.
    virtual std::string describe() const = 0;
};

// The store a --db value names: empty for SQLite under `dataDir`, "postgresql://..." (or "postgres://...")
// for PostgreSQL. Null with `error` for anything else. `connections` bounds the PostgreSQL pool.
std::unique_ptr<ScoreStore> makeStore(const std::string& db, const std::string& dataDir, int connections,
                                      std::string& error);

}  // namespace server
}  // namespace kavro
