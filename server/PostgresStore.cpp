/*
 * Keeps score reports in PostgreSQL through a bounded pool of connections shared between threads.
 * open() makes the schema on a separate connection and then tries out one pooled connection, so it
 * should run before the other calls. A request borrows a connection with take(), runs one prepared
 * statement and hands the connection back with giveBack(). The pool's idle list and open count are
 * guarded by one mutex, and a condition variable wakes callers waiting for a free place.
 */
#include "server/PostgresStore.h"

#include <libpq-fe.h>

#include <chrono>

#include "server/StoreSql.h"

namespace kavro {
namespace server {

namespace {

// Wall-clock milliseconds since the Unix epoch, stored as first_at and last_at.
int64_t nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// The message text belongs to the connection, so it is copied out here and must be read before the
// connection is closed.
std::string errorOf(PGconn* conn) {
    std::string text = PQerrorMessage(conn);
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return text;
}

// Owns a result.
struct Result {
    // Build it in place with braces and do not copy it: two copies would clear the same result
    // twice. PQclear accepts null.
    PGresult* res;
    ~Result() { PQclear(res); }
    bool is(ExecStatusType status) const { return res && PQresultStatus(res) == status; }
};

// Holds one row per user, stage and mode. IF NOT EXISTS makes repeated starts harmless, but it
// also means that a column added here does not reach a table that already exists.
const char* const SCHEMA =
    "CREATE SEQUENCE IF NOT EXISTS report_seq;"
    "CREATE TABLE IF NOT EXISTS scores ("
    " user_id TEXT NOT NULL, stage INTEGER NOT NULL, mode INTEGER NOT NULL,"
    " score BIGINT NOT NULL, reached_seq BIGINT NOT NULL,"
    " display_name TEXT NOT NULL, country TEXT NOT NULL, stars TEXT NOT NULL, boss_times TEXT NOT NULL,"
    " final_scores TEXT NOT NULL, ip TEXT NOT NULL, platform TEXT NOT NULL, platform_id TEXT NOT NULL,"
    " wide_screen INTEGER NOT NULL, reports BIGINT NOT NULL, first_at BIGINT NOT NULL, last_at BIGINT NOT NULL,"
    " PRIMARY KEY (user_id, stage, mode));"
    "CREATE INDEX IF NOT EXISTS scores_board ON scores (stage, mode, score DESC, reached_seq);";

// Held while the schema is made, so that servers starting together do not race on it.
constexpr const char* SCHEMA_LOCK = "SELECT pg_advisory_lock(7201201012)";
// The key must be the same as in SCHEMA_LOCK.
constexpr const char* SCHEMA_UNLOCK = "SELECT pg_advisory_unlock(7201201012)";

}  // namespace

// where_ is built from url_, so url_ must be declared before it in the class. A capacity below 1
// is raised to 1, since with 0 take() would wait forever.
PostgresStore::PostgresStore(std::string url, int connections)
    : url_(std::move(url)), where_(redact(url_)), capacity_(connections < 1 ? 1 : connections) {}

// Closes idle connections alone, so borrowed ones must have been given back by now.
PostgresStore::~PostgresStore() {
    for (PGconn* c : idle_) PQfinish(c);
}

std::string PostgresStore::redact(const std::string& url) {
    std::string out = url;
    const size_t scheme = out.find("://");
    if (scheme == std::string::npos) return out;
    const size_t hostStart = scheme + 3;
    const size_t at = out.find('@', hostStart);
    const size_t slash = out.find('/', hostStart);
    if (at != std::string::npos && (slash == std::string::npos || at < slash)) {
        const size_t colon = out.find(':', hostStart);
        if (colon != std::string::npos && colon < at) out.replace(colon, at - colon, "");
    }
    // Options after "?" may carry a password too.
    const size_t query = out.find('?');
    if (query != std::string::npos) out.resize(query);
    return out;
}

bool PostgresStore::prepareAll(PGconn* conn, std::string& error) {
    // The parameters follow the order of the table's columns, with reached_seq drawn from the
    // sequence and reports starting at 1. $14 is used twice because a new row's first and last
    // times are equal. Changing a column means changing this list and the values in submit()
    // together.
    const std::string upsert = std::string("INSERT INTO scores (") + sql::COLUMNS +
                               ") VALUES ($1, $2, $3, $4, nextval('report_seq'), $5, $6, $7, $8, $9, $10, $11, $12, "
                               "$13, 1, $14, $14) " +
                               sql::ON_CONFLICT;
    const struct {
        const char* name;
        std::string text;
    } statements[] = {{"upsert", upsert}, {"top", sql::TOP}, {"player", sql::PLAYER}, {"count", sql::COUNT}};
    for (const auto& s : statements) {
        // Prepared statements belong to one connection, so each pooled connection needs its own
        // set. With no types given, the server infers them.
        Result r{PQprepare(conn, s.name, s.text.c_str(), 0, nullptr)};
        if (!r.is(PGRES_COMMAND_OK)) {
            error = where_ + ": " + errorOf(conn);
            return false;
        }
    }
    return true;
}

// Lends a connection, waiting without a time limit while all are in use. Returns null with the
// error set if a new one cannot be opened. Each non-null result must go back through giveBack(),
// or its place in the pool is lost.
PGconn* PostgresStore::take(std::string& error) {
    std::unique_lock<std::mutex> lock(mutex_);
    available_.wait(lock, [this] { return !idle_.empty() || open_ < capacity_; });
    if (!idle_.empty()) {
        PGconn* c = idle_.back();
        idle_.pop_back();
        return c;
    }
    // The place is claimed before the lock is released, so two threads cannot both take the last
    // one. Connecting happens unlocked because it can be slow and would hold up the other callers.
    ++open_;
    lock.unlock();
    PGconn* c = PQconnectdb(url_.c_str());
    if (PQstatus(c) != CONNECTION_OK || !prepareAll(c, error)) {
        if (error.empty()) error = where_ + ": " + errorOf(c);
        // A failed connection object still has to be freed. Its place is then released and one
        // waiting caller woken to try for itself.
        PQfinish(c);
        lock.lock();
        --open_;
        available_.notify_one();
        return nullptr;
    }
    return c;
}

void PostgresStore::giveBack(PGconn* conn, bool broken) {
    std::lock_guard<std::mutex> lock(mutex_);
    // A connection that failed is dropped; the next caller opens a fresh one (the server may have restarted).
    if (broken || PQstatus(conn) != CONNECTION_OK) {
        PQfinish(conn);
        // Lowering the count lets a waiting caller open a replacement.
        --open_;
    } else {
        idle_.push_back(conn);
    }
    available_.notify_one();
}

bool PostgresStore::open(std::string& error) {
    // A connection of its own: the pool's prepare statements on tables this makes.
    PGconn* c = PQconnectdb(url_.c_str());
    bool ok = PQstatus(c) == CONNECTION_OK;
    if (ok) {
        Result lock{PQexec(c, SCHEMA_LOCK)};
        ok = lock.is(PGRES_TUPLES_OK);
        if (ok) {
            Result made{PQexec(c, SCHEMA)};
            ok = made.is(PGRES_COMMAND_OK);
            if (!ok) error = where_ + ": " + errorOf(c);
            // The result is not checked: the lock belongs to the session, and closing the
            // connection just below releases it anyway.
            Result unlock{PQexec(c, SCHEMA_UNLOCK)};
        }
    }
    if (!ok && error.empty()) error = where_ + ": " + errorOf(c);
    PQfinish(c);
    if (!ok) return false;
    // One pooled connection now, so that a URL that works for the schema but not for the statements says so here.
    PGconn* first = take(error);
    if (!first) return false;
    giveBack(first, false);
    return true;
}

bool PostgresStore::submit(const Report& r, std::string& error) {
    PGconn* c = take(error);
    if (!c) return false;
    const std::string stage = std::to_string(r.stage), mode = std::to_string(r.mode), score = std::to_string(r.score),
                      wide = std::to_string(r.wideScreen), now = std::to_string(nowMs());
    // The order and number must match $1 to $14 in the upsert. The strings made above have to
    // outlive the call because this array holds bare pointers into them.
    const char* values[] = {r.userId.c_str(),      stage.c_str(),     mode.c_str(),       score.c_str(),
                            r.displayName.c_str(), r.country.c_str(), r.stars.c_str(),    r.bossTimes.c_str(),
                            r.finalScores.c_str(), r.ip.c_str(),      r.platform.c_str(), r.platformId.c_str(),
                            wide.c_str(),          now.c_str()};
    // One statement outside a transaction block commits by itself; the result comes back after the commit.
    Result res{PQexecPrepared(c, "upsert", 14, values, nullptr, nullptr, 0)};
    const bool ok = res.is(PGRES_COMMAND_OK);
    // The message is read before giveBack(), which closes the connection after a failure.
    if (!ok) error = where_ + ": " + errorOf(c);
    giveBack(c, !ok);
    return ok;
}

bool PostgresStore::top(int stage, int mode, int limit, std::vector<BoardRow>& rows, std::string& error) {
    PGconn* c = take(error);
    if (!c) return false;
    const std::string s = std::to_string(stage), m = std::to_string(mode), l = std::to_string(limit);
    const char* values[] = {s.c_str(), m.c_str(), l.c_str()};
    Result res{PQexecPrepared(c, "top", 3, values, nullptr, nullptr, 0)};
    const bool ok = res.is(PGRES_TUPLES_OK);
    // Old rows are dropped even when the statement fails, but stay as they were if no connection
    // could be had.
    rows.clear();
    if (ok) {
        const int n = PQntuples(res.res);
        rows.reserve(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) {
            BoardRow row;
            // Ranks count from 0 in the order the query returns the rows.
            row.rank = i;
            row.userId = PQgetvalue(res.res, i, 0);
            row.name = PQgetvalue(res.res, i, 1);
            row.score = std::stoll(PQgetvalue(res.res, i, 2));
            rows.push_back(std::move(row));
        }
    } else {
        error = where_ + ": " + errorOf(c);
    }
    // The result does not depend on the connection, so clearing it after the connection is given
    // back, or even closed, is fine.
    giveBack(c, !ok);
    return ok;
}

bool PostgresStore::playerRow(const std::string& userId, int stage, int mode, BoardRow& row, bool& found,
                              std::string& error) {
    PGconn* c = take(error);
    if (!c) return false;
    const std::string s = std::to_string(stage), m = std::to_string(mode);
    const char* values[] = {userId.c_str(), s.c_str(), m.c_str()};
    Result res{PQexecPrepared(c, "player", 3, values, nullptr, nullptr, 0)};
    const bool ok = res.is(PGRES_TUPLES_OK);
    // A player without a row is not an error: the call returns true with found false and leaves
    // row untouched.
    found = false;
    if (ok && PQntuples(res.res) > 0) {
        found = true;
        row.userId = userId;
        row.name = PQgetvalue(res.res, 0, 0);
        row.score = std::stoll(PQgetvalue(res.res, 0, 1));
        row.rank = std::stoll(PQgetvalue(res.res, 0, 2));
    } else if (!ok) {
        error = where_ + ": " + errorOf(c);
    }
    giveBack(c, !ok);
    return ok;
}

bool PostgresStore::countRows(int64_t& rows, std::string& error) {
    PGconn* c = take(error);
    if (!c) return false;
    Result res{PQexecPrepared(c, "count", 0, nullptr, nullptr, nullptr, 0)};
    const bool ok = res.is(PGRES_TUPLES_OK) && PQntuples(res.res) == 1;
    if (ok)
        rows = std::stoll(PQgetvalue(res.res, 0, 0));
    else
        error = where_ + ": " + errorOf(c);
    giveBack(c, !ok);
    return ok;
}

}  // namespace server
}  // namespace kavro
