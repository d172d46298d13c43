/*
 * Keeps scores in an SQLite database through long-lived prepared statements. open creates the
 * directory, the writer and the schema, and has to succeed first, since submit and the readers
 * rely on them. submit runs on the writer under its mutex, in one transaction that draws a
 * sequence number and upserts the row. Reads borrow a Reader, step its statement, reset it and
 * give it back; Readers are opened on demand and stay until the destructor.
 */
#include "server/SqliteStore.h"

#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <system_error>

#include "server/StoreSql.h"

namespace kavro {
namespace server {

namespace {

// Fills first_at and last_at. The board index breaks ties by reached_seq instead, so its order
// does not depend on the clock.
int64_t nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// SQLite numbers "?N" parameters as PostgreSQL does "$N".
std::string sqliteParams(std::string text) {
    // Just the $ is replaced, so "$12" becomes "?12". Testing i + 1 < size() avoids the wrap that
    // size() - 1 would give on empty text.
    for (size_t i = 0; i + 1 < text.size(); ++i)
        if (text[i] == '$' && text[i + 1] >= '0' && text[i + 1] <= '9') text[i] = '?';
    return text;
}

bool exec(sqlite3* db, const char* text, std::string& error) {
    char* message = nullptr;
    if (sqlite3_exec(db, text, nullptr, nullptr, &message) == SQLITE_OK) return true;
    error = message ? message : sqlite3_errmsg(db);
    sqlite3_free(message);
    return false;
}

bool prepare(sqlite3* db, const std::string& text, sqlite3_stmt*& stmt, std::string& error) {
    if (sqlite3_prepare_v3(db, text.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) == SQLITE_OK) return true;
    error = sqlite3_errmsg(db);
    return false;
}

void bindText(sqlite3_stmt* s, int i, const std::string& v) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes during the call, so v need not outlive it.
    sqlite3_bind_text(s, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
}

// Columns count from 0, while bound parameters count from 1. The text is fetched before its byte
// count, because the count must refer to the text form; NULL gives an empty string.
std::string columnText(sqlite3_stmt* s, int i) {
    const unsigned char* text = sqlite3_column_text(s, i);
    return text ? std::string(reinterpret_cast<const char*>(text), static_cast<size_t>(sqlite3_column_bytes(s, i)))
                : std::string();
}

// Resets a statement whatever happens to the step that used it.
struct Reset {
    sqlite3_stmt* stmt;
    // A read statement left unreset would keep its snapshot open and hold back checkpointing of
    // the log.
    ~Reset() {
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
    }
};

// Can run on each start: IF NOT EXISTS and OR IGNORE leave the tables and the current report_seq
// as they are. Within a stage and mode the index puts the highest score first, then the lowest
// reached_seq.
const char* const SCHEMA =
    "CREATE TABLE IF NOT EXISTS meta (name TEXT PRIMARY KEY, value INTEGER NOT NULL);"
    "INSERT OR IGNORE INTO meta (name, value) VALUES ('schema', 1), ('report_seq', 0);"
    "CREATE TABLE IF NOT EXISTS scores ("
    " user_id TEXT NOT NULL, stage INTEGER NOT NULL, mode INTEGER NOT NULL,"
    " score INTEGER NOT NULL, reached_seq INTEGER NOT NULL,"
    " display_name TEXT NOT NULL, country TEXT NOT NULL, stars TEXT NOT NULL, boss_times TEXT NOT NULL,"
    " final_scores TEXT NOT NULL, ip TEXT NOT NULL, platform TEXT NOT NULL, platform_id TEXT NOT NULL,"
    " wide_screen INTEGER NOT NULL, reports INTEGER NOT NULL, first_at INTEGER NOT NULL, last_at INTEGER NOT NULL,"
    " PRIMARY KEY (user_id, stage, mode));"
    "CREATE INDEX IF NOT EXISTS scores_board ON scores (stage, mode, score DESC, reached_seq);";

}  // namespace

// path_ is built from the member because the parameter has been moved from by then, which needs
// dataDir_ to stay declared before path_.
SqliteStore::SqliteStore(std::string dataDir)
    : dataDir_(std::move(dataDir)), path_((std::filesystem::path(dataDir_) / FILE_NAME).string()) {}

SqliteStore::~SqliteStore() {
    // all_ includes Readers that are lent out, so no call may still be running. Statements go
    // first, because sqlite3_close refuses a connection that still has some.
    for (Reader* r : all_) {
        sqlite3_finalize(r->top);
        sqlite3_finalize(r->player);
        sqlite3_close(r->db);
        delete r;
    }
    sqlite3_finalize(nextSeq_);
    sqlite3_finalize(upsert_);
    // The last connection to close folds the write-ahead log back into the file.
    sqlite3_close(writer_);
}

bool SqliteStore::connect(sqlite3*& db, std::string& error) {
    // Each connection is used by one thread at a time: the store's own locks see to it.
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(path_.c_str(), &db, flags, nullptr) != SQLITE_OK) {
        error = path_ + ": " + (db ? sqlite3_errmsg(db) : "cannot be opened");
        // A failed open can still leave a handle to release; nulling db keeps later cleanup from
        // closing it twice.
        sqlite3_close(db);
        db = nullptr;
        return false;
    }
    // Waits up to 5 s for a lock held elsewhere, such as by another process, before reporting
    // busy.
    sqlite3_busy_timeout(db, 5000);
    return true;
}

bool SqliteStore::open(std::string& error) {
    std::error_code ec;
    std::filesystem::create_directories(dataDir_, ec);
    if (ec) {
        error = dataDir_ + ": " + ec.message();
        return false;
    }
    if (!connect(writer_, error)) return false;
    sqlite3_stmt* mode = nullptr;
    std::string journal;
    if (prepare(writer_, "PRAGMA journal_mode=WAL", mode, error) && sqlite3_step(mode) == SQLITE_ROW)
        journal = columnText(mode, 0);
    sqlite3_finalize(mode);
    if (journal != "wal") {
        error = path_ + ": cannot use write-ahead logging" + (error.empty() ? "" : " (" + error + ")");
        return false;
    }
    // FULL: a commit is on disk before the reply, even if the machine loses power.
    if (!exec(writer_, "PRAGMA synchronous=FULL", error) || !exec(writer_, SCHEMA, error)) {
        error = path_ + ": " + error;
        return false;
    }
    // Seventeen values from fifteen parameters: reports starts at 1, and $15 fills both first_at
    // and last_at. submit binds by these numbers, so the two must change together.
    const std::string upsert = std::string("INSERT INTO scores (") + sql::COLUMNS +
                               ") VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, $13, $14, 1, $15, $15) " +
                               sql::ON_CONFLICT;
    // The counter is seeded with 0 and RETURNING gives the increased value, so the first report
    // gets 1.
    if (!prepare(writer_, "UPDATE meta SET value = value + 1 WHERE name = 'report_seq' RETURNING value", nextSeq_,
                 error) ||
        !prepare(writer_, sqliteParams(upsert), upsert_, error)) {
        error = path_ + ": " + error;
        return false;
    }
    return true;
}

bool SqliteStore::submit(const Report& r, std::string& error) {
    std::lock_guard<std::mutex> lock(writeMutex_);
    // IMMEDIATE takes the write lock at the start, so a wait for another process happens here and
    // not halfway through.
    if (!exec(writer_, "BEGIN IMMEDIATE", error)) return false;
    // The message is read before ROLLBACK can replace it. Rolling back also undoes the sequence
    // number and readies the connection for the next BEGIN.
    auto fail = [this, &error]() {
        if (error.empty()) error = sqlite3_errmsg(writer_);
        std::string ignored;
        exec(writer_, "ROLLBACK", ignored);
        return false;
    };
    int64_t seq = 0;
    {
        Reset reset{nextSeq_};
        if (sqlite3_step(nextSeq_) != SQLITE_ROW) return fail();
        seq = sqlite3_column_int64(nextSeq_, 0);
        // The second step runs the statement to its end; name is the primary key, so a second row
        // is not expected.
        if (sqlite3_step(nextSeq_) != SQLITE_DONE) return fail();
    }
    {
        Reset reset{upsert_};
        bindText(upsert_, 1, r.userId);
        sqlite3_bind_int(upsert_, 2, r.stage);
        sqlite3_bind_int(upsert_, 3, r.mode);
        sqlite3_bind_int64(upsert_, 4, r.score);
        sqlite3_bind_int64(upsert_, 5, seq);
        bindText(upsert_, 6, r.displayName);
        bindText(upsert_, 7, r.country);
        bindText(upsert_, 8, r.stars);
        bindText(upsert_, 9, r.bossTimes);
        bindText(upsert_, 10, r.finalScores);
        bindText(upsert_, 11, r.ip);
        bindText(upsert_, 12, r.platform);
        bindText(upsert_, 13, r.platformId);
        sqlite3_bind_int(upsert_, 14, r.wideScreen);
        sqlite3_bind_int64(upsert_, 15, nowMs());
        if (sqlite3_step(upsert_) != SQLITE_DONE) return fail();
    }
    // A failed COMMIT can leave the transaction open, so it goes through the rollback too.
    if (!exec(writer_, "COMMIT", error)) return fail();
    return true;
}

SqliteStore::Reader* SqliteStore::takeReader(std::string& error) {
    {
        // The lock covers the lists alone; a new connection is opened outside it, so a slow open
        // does not hold up other readers.
        std::lock_guard<std::mutex> lock(readersMutex_);
        if (!idle_.empty()) {
            Reader* r = idle_.back();
            idle_.pop_back();
            return r;
        }
    }
    auto* r = new Reader;
    if (!connect(r->db, error) || !prepare(r->db, sqliteParams(sql::TOP), r->top, error) ||
        !prepare(r->db, sqliteParams(sql::PLAYER), r->player, error)) {
        // This Reader is not in all_ yet, so it is freed here. Members not reached are still null,
        // which these calls ignore.
        sqlite3_finalize(r->top);
        sqlite3_finalize(r->player);
        sqlite3_close(r->db);
        delete r;
        return nullptr;
    }
    std::lock_guard<std::mutex> lock(readersMutex_);
    all_.push_back(r);
    return r;
}

// Call this after the Reset has run: from here on another thread may take the same statements.
void SqliteStore::giveBack(Reader* reader) {
    std::lock_guard<std::mutex> lock(readersMutex_);
    idle_.push_back(reader);
}

bool SqliteStore::top(int stage, int mode, int limit, std::vector<BoardRow>& rows, std::string& error) {
    Reader* r = takeReader(error);
    if (!r) return false;
    rows.clear();
    bool ok = true;
    {
        Reset reset{r->top};
        sqlite3_bind_int(r->top, 1, stage);
        sqlite3_bind_int(r->top, 2, mode);
        sqlite3_bind_int(r->top, 3, limit);
        int rc;
        while ((rc = sqlite3_step(r->top)) == SQLITE_ROW) {
            BoardRow row;
            row.rank = static_cast<int64_t>(rows.size());
            row.userId = columnText(r->top, 0);
            row.name = columnText(r->top, 1);
            row.score = sqlite3_column_int64(r->top, 2);
            rows.push_back(std::move(row));
        }
        // Rows read before a failed step stay in rows, so the caller has to go by the return
        // value.
        if (rc != SQLITE_DONE) {
            error = sqlite3_errmsg(r->db);
            ok = false;
        }
    }
    giveBack(r);
    return ok;
}

bool SqliteStore::playerRow(const std::string& userId, int stage, int mode, BoardRow& row, bool& found,
                            std::string& error) {
    Reader* r = takeReader(error);
    if (!r) return false;
    bool ok = true;
    found = false;
    {
        Reset reset{r->player};
        bindText(r->player, 1, userId);
        sqlite3_bind_int(r->player, 2, stage);
        sqlite3_bind_int(r->player, 3, mode);
        // Finding no row is a success: found stays false and row is left untouched.
        const int rc = sqlite3_step(r->player);
        if (rc == SQLITE_ROW) {
            found = true;
            row.userId = userId;
            row.name = columnText(r->player, 0);
            row.score = sqlite3_column_int64(r->player, 1);
            row.rank = sqlite3_column_int64(r->player, 2);
        } else if (rc != SQLITE_DONE) {
            error = sqlite3_errmsg(r->db);
            ok = false;
        }
    }
    giveBack(r);
    return ok;
}

bool SqliteStore::countRows(int64_t& rows, std::string& error) {
    Reader* r = takeReader(error);
    if (!r) return false;
    sqlite3_stmt* count = nullptr;
    bool ok = prepare(r->db, sql::COUNT, count, error) && sqlite3_step(count) == SQLITE_ROW;
    if (ok)
        rows = sqlite3_column_int64(count, 0);
    else if (error.empty())
        error = sqlite3_errmsg(r->db);
    // Finalised before the Reader goes back, while this thread still has the connection to itself.
    sqlite3_finalize(count);
    giveBack(r);
    return ok;
}

}  // namespace server
}  // namespace kavro
