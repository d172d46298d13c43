/*
 * Keeps typed values by key in one SQLite table, kv(key, type, value), and converts between types
 * when a value is read. Public methods take mutex_ and then call private helpers such as fetch()
 * and storeInteger(), which take no lock themselves: mutex_ is not recursive, so a helper that
 * locked it would hang. The store starts in memory; open() replaces that with a file after several
 * checks, goes through recoverDamaged() when the integrity check fails, and returns to memory on
 * failure. The three prepared statements belong to db_ and are made and dropped with it.
 */
#include "engine/platform/KeyValueStore.h"

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

#include "engine/core/Log.h"
#include "engine/platform/FileUtils.h"

namespace fs = std::filesystem;

namespace engine {

namespace {

constexpr char kHeader[] = "SQLite format 3";  // 16 bytes with its terminating zero

#ifdef __EMSCRIPTEN__
// In a browser the file lives in memory and is copied out to IndexedDB after commits: a rollback journal,
// nothing for WAL's shared-memory index to share.
constexpr char kJournal[] = "PRAGMA journal_mode=DELETE";
#else
// WAL with NORMAL sync: every commit reaches the log before the call returns,
// which is what survives a killed process; only a power cut could lose the last ones.
constexpr char kJournal[] = "PRAGMA journal_mode=WAL";
#endif

// A file SQLite would treat as a database without rewriting it: missing, empty or with the header.
bool looksLikeDatabase(const std::string& file, std::string& error) {
    std::error_code ec;
    fs::file_status status = fs::status(file, ec);
    // A status that cannot be read passes too: opening the file comes next and gives its own
    // error.
    if (ec || status.type() == fs::file_type::not_found) return true;
    if (status.type() == fs::file_type::directory) {
        error = "it is a directory";
        return false;
    }
    if (status.type() != fs::file_type::regular) {
        error = "it is not a regular file";
        return false;
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = std::string("cannot read it: ") + std::strerror(errno);
        return false;
    }
    char head[16] = {};
    in.read(head, sizeof head);
    std::streamsize got = in.gcount();
    // An empty file becomes a new database when SQLite opens it. A file of 1 to 15 bytes cannot
    // hold the header and is refused below.
    if (got == 0) return true;
    if (got < 16 || std::memcmp(head, kHeader, 16) != 0) {
        error = "it is not a SQLite database";
        return false;
    }
    return true;
}

// Runs SQL whose rows nobody needs. `error` changes only on failure. SQLite allocates the message,
// so it goes back through sqlite3_free, which accepts null.
bool exec(sqlite3* db, const char* sql, std::string& error) {
    char* message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) == SQLITE_OK) return true;
    error = message ? message : sqlite3_errmsg(db);
    sqlite3_free(message);
    return false;
}

// Reads every page of the file's tables; a reading the schema alone would miss a damaged page until the game
// asks for a key on it, and then take the failure for a missing key.
bool quickCheck(sqlite3* db, std::string& problem) {
    sqlite3_stmt* check = nullptr;
    // The 1 stops the check at the first problem, since one is enough to choose recovery. A sound
    // file answers with a single row, "ok".
    if (sqlite3_prepare_v2(db, "PRAGMA quick_check(1)", -1, &check, nullptr) != SQLITE_OK) {
        problem = sqlite3_errmsg(db);
        return false;
    }
    const int rc = sqlite3_step(check);
    bool ok = false;
    if (rc == SQLITE_ROW) {
        const unsigned char* text = sqlite3_column_text(check, 0);
        const std::string answer = text ? reinterpret_cast<const char*>(text) : "";
        ok = answer == "ok";
        if (!ok) {
            problem = answer;
            // SQLite may answer in several lines; the damage report built from this has to stay on
            // one.
            std::replace(problem.begin(), problem.end(), '\n', ' ');
        }
    } else {
        // A check that cannot even run to its first row counts as a problem too, with SQLite's
        // message as the reason.
        problem = sqlite3_errmsg(db);
    }
    sqlite3_finalize(check);
    return ok;
}

// One row of kv held in memory while the file is replaced. `integer` says whether `number` or
// `bytes` holds the value; it follows how SQLite stored the value, not the type column.
struct Row {
    std::string key;
    int type = 0;
    bool integer = false;
    int64_t number = 0;
    std::string bytes;
};

// Every row SQLite can still read, in key order, until the first it cannot.
std::vector<Row> salvageRows(sqlite3* db) {
    std::vector<Row> rows;
    sqlite3_stmt* all = nullptr;
    // A kv table that cannot be queried gives an empty list, and recovery then goes on with a
    // fresh file and no values.
    if (sqlite3_prepare_v2(db, "SELECT key, type, value FROM kv", -1, &all, nullptr) != SQLITE_OK) return rows;
    while (sqlite3_step(all) == SQLITE_ROW) {
        Row r;
        const unsigned char* key = sqlite3_column_text(all, 0);
        // A null key cannot become a std::string, so the row is passed over and the reading goes
        // on.
        if (!key) continue;
        r.key = reinterpret_cast<const char*>(key);
        r.type = sqlite3_column_int(all, 1);
        r.integer = sqlite3_column_type(all, 2) == SQLITE_INTEGER;
        if (r.integer) {
            r.number = sqlite3_column_int64(all, 2);
        } else {
            const void* data = sqlite3_column_blob(all, 2);
            const int size = sqlite3_column_bytes(all, 2);
            // An empty value comes back as a null pointer or size 0. The row is still kept, with
            // empty bytes, so the key does not vanish.
            if (data && size > 0) r.bytes.assign(static_cast<const char*>(data), static_cast<size_t>(size));
        }
        rows.push_back(std::move(r));
    }
    sqlite3_finalize(all);
    return rows;
}

// The first of file.damaged, file.damaged.2, ... that is free, with its -wal beside it free too.
std::string freeDamagedName(const std::string& file) {
    // The -wal name counts because recoverDamaged() moves the log there, and a rename would
    // replace a file already under that name.
    std::error_code ec;
    std::string name = file + ".damaged";
    for (int n = 2; (fs::exists(name, ec) || fs::exists(name + "-wal", ec)) && n < 1000; ++n)
        name = file + ".damaged." + std::to_string(n);
    return name;
}

}  // namespace

// The instance is built on the first call, which C++ makes happen once even when several threads
// arrive together.
KeyValueStore& KeyValueStore::getInstance() {
    static KeyValueStore instance;
    return instance;
}

KeyValueStore::KeyValueStore() {
    // Gives the getters and setters statements to work with before open() is called.
    openMemory();
}

KeyValueStore::~KeyValueStore() {
    closeDatabase();
}

// Finalizes the statements before closing, because sqlite3_close refuses a connection that still
// has some. Null statements are fine, so a half-opened store can be closed as well. commits_,
// damageReport_ and damagedCopy_ are left alone: the first counts across files, and
// recoverDamaged() calls this in the middle of an open().
void KeyValueStore::closeDatabase() {
    sqlite3_finalize(get_);
    sqlite3_finalize(put_);
    sqlite3_finalize(delete_);
    get_ = put_ = delete_ = nullptr;
    if (db_) sqlite3_close(db_);
    db_ = nullptr;
    path_.clear();
    persistent_ = false;
    writeErrorReported_ = false;
    readFailed_ = false;
}

// Compiles the three statements once; later calls only bind, step and reset them. SQLite looks up
// the table and its columns here, so kv must exist first. After a failure some may already be set,
// and closeDatabase() drops them.
bool KeyValueStore::prepareStatements(std::string& error) {
    struct {
        sqlite3_stmt** stmt;
        const char* sql;
    } statements[] = {
        {&get_, "SELECT type, value FROM kv WHERE key = ?1"},
        {&put_, "INSERT OR REPLACE INTO kv(key, type, value) VALUES(?1, ?2, ?3)"},
        {&delete_, "DELETE FROM kv WHERE key = ?1"},
    };
    for (auto& s : statements) {
        if (sqlite3_prepare_v2(db_, s.sql, -1, s.stmt, nullptr) != SQLITE_OK) {
            error = sqlite3_errmsg(db_);
            return false;
        }
    }
    return true;
}

// Expects db_ and the statements to be null, as closeDatabase() leaves them, since it overwrites
// them. persistent_ stays false and path_ empty, which marks the store as one in memory.
void KeyValueStore::openMemory() {
    std::string error;
    sqlite3_open(":memory:", &db_);
    // The value column has no declared type, so SQLite keeps what is bound: the text "12" stays
    // text and is not turned into a number.
    if (!exec(db_, "CREATE TABLE kv(key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value)", error) ||
        !prepareStatements(error)) {
        // Only an out-of-memory SQLite gets here; there is nothing left to fall back on.
        Log::error("key/value store: cannot create the in-memory store: %s", error.c_str());
    }
}

// Goes from checks that only read to steps that write, so a file that is refused has not been
// changed by the journal setting or a new table. On failure db_ may still be open; open() closes
// it.
bool KeyValueStore::openDatabase(const std::string& file, std::string& error) {
    if (!looksLikeDatabase(file, error)) return false;
    if (sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        // SQLite usually hands out a connection even when opening fails, and the message is read
        // from it. It is null only when there was no memory for one.
        error = db_ ? sqlite3_errmsg(db_) : "out of memory";
        return false;
    }
    // When another connection holds a lock, SQLite retries for up to 2000 ms before a call fails
    // as busy.
    sqlite3_busy_timeout(db_, 2000);
    // Read before anything writes: a damaged file fails here and stays as it was.
    if (!exec(db_, "SELECT count(*) FROM sqlite_master", error)) return false;
    std::string problem;
    // Recovery finishes the opening itself, statements included, so its result is the final one.
    if (!quickCheck(db_, problem)) return recoverDamaged(file, problem, error);
    sqlite3_stmt* probe = nullptr;
    bool hasTable = false;
    if (sqlite3_prepare_v2(db_, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'kv'", -1, &probe,
                           nullptr) == SQLITE_OK) {
        hasTable = sqlite3_step(probe) == SQLITE_ROW;
    }
    sqlite3_finalize(probe);
    if (hasTable) {
        // Compiling against the existing table proves that it has the columns key, type and value.
        // This comes before the journal mode is set, because switching to WAL writes to the file.
        if (!prepareStatements(error)) {
            error = "its kv table is not ours (" + error + ")";
            return false;
        }
    }
    if (!exec(db_, kJournal, error) || !exec(db_, "PRAGMA synchronous=NORMAL", error)) return false;
    if (!hasTable) {
        // Reached for a new file or a database without kv. IF NOT EXISTS covers another connection
        // creating the table after the probe above.
        if (!exec(db_, "CREATE TABLE IF NOT EXISTS kv(key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value)",
                  error) ||
            !prepareStatements(error))
            return false;
    }
    return true;
}

// Replaces a damaged file by a fresh one holding the rows that can still be read. The rows are
// taken first, while the old connection is open; then it is closed, the file is moved, and the new
// one is filled. On true, db_ and the statements belong to the new file.
bool KeyValueStore::recoverDamaged(const std::string& file, const std::string& problem, std::string& error) {
    const std::vector<Row> rows = salvageRows(db_);
    closeDatabase();
    // Moved, not copied: the damaged bytes stay exactly as they were, log included.
    const std::string aside = freeDamagedName(file);
    std::error_code ec;
    fs::rename(file, aside, ec);
    // Without the move there is no room for a fresh file, so the damaged one stays in place and
    // open() falls back to memory.
    if (ec) {
        error = "it is damaged (" + problem + ") and cannot be moved aside: " + ec.message();
        return false;
    }
    // SQLite finds a log by the database's name, so the log moves along under the matching one.
    // Left behind, it would sit beside the fresh file.
    if (fs::exists(file + "-wal", ec)) fs::rename(file + "-wal", aside + "-wal", ec);
    // The -shm file is only an index into the log, which SQLite can rebuild. Removing one that
    // does not exist is no error.
    fs::remove(file + "-shm", ec);
    // Set as soon as the file has moved, so damagedCopy() names it even when a later step fails.
    damagedCopy_ = aside;

    if (sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        error = "it was damaged (" + problem + "), kept as '" + aside +
                "'; a fresh one cannot be made: " + (db_ ? sqlite3_errmsg(db_) : "out of memory");
        return false;
    }
    sqlite3_busy_timeout(db_, 2000);
    if (!exec(db_, kJournal, error) || !exec(db_, "PRAGMA synchronous=NORMAL", error) ||
        !exec(db_, "CREATE TABLE kv(key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value)", error) ||
        !prepareStatements(error) || !exec(db_, "BEGIN", error))
        return false;
    // These run between BEGIN and COMMIT, so the rows reach the file together instead of one
    // commit each. persistent_ is still false here, so they do not add to commits_.
    for (const Row& r : rows) {
        if (r.integer)
            storeInteger(r.key, r.type, r.number);
        else
            storeBytes(r.key, r.type, r.bytes.data(), r.bytes.size());
    }
    if (!exec(db_, "COMMIT", error)) return false;
    // Filled only after the commit; an earlier failure is told through `error` instead. One row
    // reads "1 value was recovered", three read "3 values were recovered".
    damageReport_ = "saved data in '" + file + "' was damaged (" + problem + "); " + std::to_string(rows.size()) +
                    (rows.size() == 1 ? " value was" : " values were") +
                    " recovered and the damaged file is kept as '" + aside + "'";
    Log::warning("key/value store: %s", damageReport_.c_str());
    return true;
}

bool KeyValueStore::open(const std::string& dir, std::string* errorOut) {
    std::lock_guard<std::mutex> lock(mutex_);
    // The current store goes first, whatever follows: values set in memory before this call are
    // not carried into the file.
    closeDatabase();
    damageReport_.clear();
    damagedCopy_.clear();
    std::string folder = dir.empty() ? FileUtils::getInstance().getWritablePath() : dir;
    if (folder.back() != '/') folder.push_back('/');
    std::string file = folder + kFileName;
    std::string error;
    std::error_code ec;
    fs::create_directories(fs::path(folder), ec);
    bool ok;
    // The outcome of create_directories is not looked at; what counts is whether a folder is there
    // now.
    if (!fs::is_directory(fs::path(folder), ec)) {
        error = "cannot create the folder '" + folder + "'";
        ok = false;
    } else {
        ok = openDatabase(file, error);
    }
    // Only a complete success sets path_ and persistent_, so commits are counted from here on.
    if (ok) {
        path_ = file;
        persistent_ = true;
        return true;
    }
    // A failed opening can leave a connection or some statements behind, and openMemory() needs
    // them gone.
    closeDatabase();
    openMemory();
    std::string line = "cannot use '" + file + "': " + error + "; values are kept in memory for this run";
    Log::warning("key/value store: %s", line.c_str());
    if (errorOut) *errorOut = line;
    return false;
}

// damageReport() and damagedCopy() keep their answers afterwards, until the next open() clears
// them.
void KeyValueStore::close() {
    std::lock_guard<std::mutex> lock(mutex_);
    closeDatabase();
    openMemory();
}

bool KeyValueStore::isPersistent() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return persistent_;
}

// Returned as a copy made under the lock, so another thread that reopens the store cannot change
// it in the caller's hands.
std::string KeyValueStore::path() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return path_;
}

std::string KeyValueStore::damageReport() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return damageReport_;
}

std::string KeyValueStore::damagedCopy() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return damagedCopy_;
}

bool KeyValueStore::readFailed() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return readFailed_;
}

// Asked before every set and delete. It shares writeErrorReported_ with finishWrite(), so one open
// store logs a single write error, whichever of the two comes first.
bool KeyValueStore::writable() {
    if (!readFailed_) return true;
    if (!writeErrorReported_) {
        writeErrorReported_ = true;
        Log::error("key/value store: '%s' failed a read; nothing more is written to it this run", path_.c_str());
    }
    return false;
}

// Looks one key up and leaves conversion to the getters. The caller holds mutex_, since get_ and
// its bindings are shared. Without a statement every key counts as missing.
KeyValueStore::Value KeyValueStore::fetch(const std::string& key) {
    Value v;
    if (!get_) return v;
    sqlite3_bind_text(get_, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    // The key is the primary key, so there is at most one row and one step is enough.
    const int rc = sqlite3_step(get_);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
        // Not a missing key: the caller must not take the default for the truth and write it back.
        v.failed = true;
        if (!readFailed_)
            Log::error("key/value store: cannot read \"%s\" from '%s': %s", key.c_str(),
                       path_.empty() ? "memory" : path_.c_str(), sqlite3_errmsg(db_));
        readFailed_ = true;
    }
    if (rc == SQLITE_ROW) {
        v.found = true;
        v.type = sqlite3_column_int(get_, 0);
        // The type column decides how the value is read: the first two types as a number, the
        // others as bytes. An empty string is found with empty bytes, unlike a missing key.
        if (v.type == BOOL || v.type == INTEGER) {
            v.integer = sqlite3_column_int64(get_, 1);
        } else {
            const void* data = sqlite3_column_blob(get_, 1);
            int size = sqlite3_column_bytes(get_, 1);
            if (data && size > 0) v.bytes.assign(static_cast<const char*>(data), static_cast<size_t>(size));
        }
    }
    // A statement that has been stepped must be reset before it can be bound again, and until then
    // it may hold its read lock.
    sqlite3_reset(get_);
    sqlite3_clear_bindings(get_);
    return v;
}

uint64_t KeyValueStore::commits() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return commits_;
}

// Takes the result of stepping put_ or delete_. The setters return nothing, so a failure shows
// only in the log, once per opened store.
void KeyValueStore::finishWrite(int rc) {
    if (rc == SQLITE_DONE && persistent_) ++commits_;
    if (rc != SQLITE_DONE && !writeErrorReported_) {
        writeErrorReported_ = true;
        Log::error("key/value store: cannot write to '%s': %s", path_.empty() ? "memory" : path_.c_str(),
                   sqlite3_errmsg(db_));
    }
}

// Replaces the whole row, type included, so a key that held a string can become a number. Outside
// a transaction the step commits by itself.
void KeyValueStore::storeInteger(const std::string& key, int type, int64_t value) {
    if (!put_ || !writable()) return;
    sqlite3_bind_text(put_, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int(put_, 2, type);
    sqlite3_bind_int64(put_, 3, value);
    int rc = sqlite3_step(put_);
    sqlite3_reset(put_);
    sqlite3_clear_bindings(put_);
    finishWrite(rc);
}

void KeyValueStore::storeBytes(const std::string& key, int type, const void* data, size_t size) {
    if (!put_ || !writable()) return;
    static const char kEmpty = 0;
    if (!data) data = &kEmpty;  // a null pointer would store NULL instead of an empty value
    sqlite3_bind_text(put_, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int(put_, 2, type);
    // Strings are stored as text and everything else as a blob; both keep their length, so zero
    // bytes inside are not an end.
    if (type == STRING)
        sqlite3_bind_text(put_, 3, static_cast<const char*>(data), static_cast<int>(size), SQLITE_TRANSIENT);
    else
        sqlite3_bind_blob(put_, 3, data, static_cast<int>(size), SQLITE_TRANSIENT);
    int rc = sqlite3_step(put_);
    sqlite3_reset(put_);
    sqlite3_clear_bindings(put_);
    finishWrite(rc);
}

namespace {

// Accepts a string only when all of it is one decimal number. "42" gives 42; "42a" stops at the
// "a" and is refused. strtoll itself skips leading spaces, so " 7" gives 7.
bool parseWhole(const std::string& s, int64_t& out) {
    // strtoll reads nothing from an empty string and stops at its end, which would pass the test
    // below as 0.
    if (s.empty()) return false;
    // strtoll sets errno when a number is out of range but does not clear it, so an old error
    // would look like a new one.
    errno = 0;
    char* end = nullptr;
    long long v = std::strtoll(s.c_str(), &end, 10);
    if (errno != 0 || end != s.c_str() + s.size()) return false;
    out = v;
    return true;
}

}  // namespace

// "true" and "false" are matched exactly, then whole numbers: "0" is false and "2" is true, while
// "yes" gives `def`. Blobs are not converted.
bool KeyValueStore::getBoolForKey(const std::string& key, bool def) {
    std::lock_guard<std::mutex> lock(mutex_);
    Value v = fetch(key);
    if (!v.found) return def;
    if (v.type == BOOL || v.type == INTEGER) return v.integer != 0;
    if (v.type == STRING) {
        if (v.bytes == "true") return true;
        if (v.bytes == "false") return false;
        int64_t n;
        if (parseWhole(v.bytes, n)) return n != 0;
    }
    return def;
}

void KeyValueStore::setBoolForKey(const std::string& key, bool value) {
    std::lock_guard<std::mutex> lock(mutex_);
    storeInteger(key, BOOL, value ? 1 : 0);
}

// A stored true gives 1 and the string "42" gives 42, but the string "true" gives `def`.
int KeyValueStore::getIntegerForKey(const std::string& key, int def) {
    std::lock_guard<std::mutex> lock(mutex_);
    Value v = fetch(key);
    if (!v.found) return def;
    int64_t n = 0;
    if (v.type == BOOL || v.type == INTEGER) {
        n = v.integer;
    } else if (v.type != STRING || !parseWhole(v.bytes, n)) {
        return def;
    }
    // A string can hold more than an int: "3000000000" parses as 64 bits but is above INT_MAX, so
    // it gives `def` rather than a cut-off number.
    if (n < INT_MIN || n > INT_MAX) return def;
    return static_cast<int>(n);
}

void KeyValueStore::setIntegerForKey(const std::string& key, int value) {
    std::lock_guard<std::mutex> lock(mutex_);
    storeInteger(key, INTEGER, value);
}

// A blob comes back byte for byte. A stored true reads "true", not "1", and both forms convert
// back in getBoolForKey().
std::string KeyValueStore::getStringForKey(const std::string& key, const std::string& def) {
    std::lock_guard<std::mutex> lock(mutex_);
    Value v = fetch(key);
    if (!v.found) return def;
    if (v.type == STRING || v.type == BLOB) return v.bytes;
    if (v.type == BOOL) return v.integer ? "true" : "false";
    if (v.type == INTEGER) return std::to_string(v.integer);
    return def;
}

void KeyValueStore::setStringForKey(const std::string& key, const std::string& value) {
    std::lock_guard<std::mutex> lock(mutex_);
    storeBytes(key, STRING, value.data(), value.size());
}

// Empty for a missing key, a number and an empty blob alike; hasKey() tells the first from the
// others.
std::vector<uint8_t> KeyValueStore::getDataForKey(const std::string& key) {
    std::lock_guard<std::mutex> lock(mutex_);
    Value v = fetch(key);
    if (!v.found || (v.type != STRING && v.type != BLOB)) return {};
    return std::vector<uint8_t>(v.bytes.begin(), v.bytes.end());
}

void KeyValueStore::setDataForKey(const std::string& key, const std::vector<uint8_t>& bytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    storeBytes(key, BLOB, bytes.data(), bytes.size());
}

// Also false when the read itself fails; readFailed() tells that from a missing key.
bool KeyValueStore::hasKey(const std::string& key) {
    std::lock_guard<std::mutex> lock(mutex_);
    return fetch(key).found;
}

// Deleting a key that is not there is no error, as SQLite still answers that the statement is
// done.
void KeyValueStore::deleteValueForKey(const std::string& key) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!delete_ || !writable()) return;
    sqlite3_bind_text(delete_, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    int rc = sqlite3_step(delete_);
    sqlite3_reset(delete_);
    sqlite3_clear_bindings(delete_);
    finishWrite(rc);
}

}  // namespace engine
