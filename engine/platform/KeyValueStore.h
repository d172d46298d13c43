#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

// Typed values by key in one SQLite file ("brontel.db"). Each set is its own
// committed transaction, so a killed process keeps everything set before it.
// Until open() succeeds (or when it fails) the store lives in memory for the
// run and the file on disk is left untouched. A file that opens but fails its
// integrity check is moved aside untouched ("brontel.db.damaged") and what can
// still be read from it is copied into a fresh file. Safe from any thread.
class KeyValueStore {
public:
    static constexpr const char* kFileName = "brontel.db";

    static KeyValueStore& getInstance();

    // Opens (creating if needed) dir/brontel.db. On failure: false, one line
    // naming the file in `error` (if given) and on stderr, and an empty
    // in-memory store for the rest of the run.
    bool open(const std::string& dir, std::string* error = nullptr);
    // Back to an empty in-memory store.
    void close();
    bool isPersistent() const;
    // The file in use; "" when in memory.
    std::string path() const;
    // What open() did about a damaged file, in one line for the player; "" when the file was sound.
    std::string damageReport() const;
    // Where the damaged file was moved; "" when none was.
    std::string damagedCopy() const;
    // A read failed since open() (not a missing key: the file answered with an error). From then on
    // nothing is written to the file for the rest of the run, so a damaged page cannot be written over.
    bool readFailed() const;
    // Writes that reached the file since the program started; a browser page copies the file out to lasting
    // storage when this moves on.
    uint64_t commits() const;

    // Getters never fail: a missing key, or a value that does not convert, gives `def`.
    // Booleans and integers convert into each other; integers and strings too
    // when the string is a whole number.
    bool getBoolForKey(const std::string& key, bool def = false);
    void setBoolForKey(const std::string& key, bool value);
    int getIntegerForKey(const std::string& key, int def = 0);
    void setIntegerForKey(const std::string& key, int value);
    std::string getStringForKey(const std::string& key, const std::string& def = "");
    void setStringForKey(const std::string& key, const std::string& value);
    std::vector<uint8_t> getDataForKey(const std::string& key);
    void setDataForKey(const std::string& key, const std::vector<uint8_t>& bytes);

    bool hasKey(const std::string& key);
    void deleteValueForKey(const std::string& key);

    ~KeyValueStore();
    KeyValueStore(const KeyValueStore&) = delete;
    KeyValueStore& operator=(const KeyValueStore&) = delete;

private:
    KeyValueStore();

    enum ValueType { BOOL = 0, INTEGER = 1, STRING = 2, BLOB = 3 };
    struct Value {
        bool found = false;
        bool failed = false;
        int type = -1;
        int64_t integer = 0;
        std::string bytes;  // string or blob content
    };

    bool openDatabase(const std::string& file, std::string& error);
    bool recoverDamaged(const std::string& file, const std::string& problem, std::string& error);
    bool writable();
    void openMemory();
    void closeDatabase();
    bool prepareStatements(std::string& error);
    Value fetch(const std::string& key);
    void storeInteger(const std::string& key, int type, int64_t value);
    void storeBytes(const std::string& key, int type, const void* data, size_t size);
    void finishWrite(int rc);

    mutable std::mutex mutex_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* get_ = nullptr;
    sqlite3_stmt* put_ = nullptr;
    sqlite3_stmt* delete_ = nullptr;
    std::string path_;
    bool persistent_ = false;
    bool writeErrorReported_ = false;
    bool readFailed_ = false;
    uint64_t commits_ = 0;
    std::string damageReport_;
    std::string damagedCopy_;
};

}  // namespace engine
