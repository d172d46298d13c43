/*
 * Picks the storage backend from the --db text and hands the caller an owned store without calling
 * open, which the caller still has to do.
 */
#include "server/ScoreStore.h"

#include "server/PostgresStore.h"
#include "server/SqliteStore.h"

namespace kavro {
namespace server {

std::unique_ptr<ScoreStore> makeStore(const std::string& db, const std::string& dataDir, int connections,
                                      std::string& error) {
    if (db.empty()) {
        if (dataDir.empty()) {
            error = "the SQLite store needs --data-dir";
            return nullptr;
        }
        return std::make_unique<SqliteStore>(dataDir);
    }
    // rfind with position 0 can match at the start alone, so this is a prefix test.
    if (db.rfind("postgresql://", 0) == 0 || db.rfind("postgres://", 0) == 0)
        return std::make_unique<PostgresStore>(db, connections);
    error = "--db takes a postgresql:// URL (without --db the scores are kept in SQLite under --data-dir)";
    return nullptr;
}

}  // namespace server
}  // namespace kavro
