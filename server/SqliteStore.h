#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "server/ScoreStore.h"

struct sqlite3;
struct sqlite3_stmt;

namespace kavro {
namespace server {

// One SQLite file in WAL mode: one writing connection (writes are serialised anyway, so they queue on a mutex
// instead of spinning on the file lock) and a pool of reading connections. Every commit is synced to disk
// before submit returns.
class SqliteStore : public ScoreStore {
public:
    static constexpr const char* FILE_NAME = "scores.db";

    explicit SqliteStore(std::string dataDir);
    ~SqliteStore() override;

    bool open(std::string& error) override;
    bool submit(const Report& report, std::string& error) override;
    bool top(int stage, int mode, int limit, std::vector<BoardRow>& rows, std::string& error) override;
    bool playerRow(const std::string& userId, int stage, int mode, BoardRow& row, bool& found,
                   std::string& error) override;
    bool countRows(int64_t& rows, std::string& error) override;
    std::string describe() const override { return "sqlite " + path_; }

    const std::string& path() const { return path_; }

private:
    struct Reader {
        sqlite3* db = nullptr;
        sqlite3_stmt* top = nullptr;
        sqlite3_stmt* player = nullptr;
    };
    bool connect(sqlite3*& db, std::string& error);
    Reader* takeReader(std::string& error);
    void giveBack(Reader* reader);

    std::string dataDir_;
    std::string path_;
    std::mutex writeMutex_;
    sqlite3* writer_ = nullptr;
    sqlite3_stmt* nextSeq_ = nullptr;
    sqlite3_stmt* upsert_ = nullptr;
    std::mutex readersMutex_;
    std::vector<Reader*> idle_;
    std::vector<Reader*> all_;
};

}  // namespace server
}  // namespace kavro
