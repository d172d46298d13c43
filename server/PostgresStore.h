#pragma once

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "server/ScoreStore.h"

struct pg_conn;

namespace kavro {
namespace server {

// A PostgreSQL database shared by any number of servers: a pool of connections, each report one committed
// statement, the tie order from one database sequence so that every server ranks alike.
class PostgresStore : public ScoreStore {
public:
    PostgresStore(std::string url, int connections);
    ~PostgresStore() override;

    bool open(std::string& error) override;
    bool submit(const Report& report, std::string& error) override;
    bool top(int stage, int mode, int limit, std::vector<BoardRow>& rows, std::string& error) override;
    bool playerRow(const std::string& userId, int stage, int mode, BoardRow& row, bool& found,
                   std::string& error) override;
    bool countRows(int64_t& rows, std::string& error) override;
    std::string describe() const override { return "postgresql " + where_; }

    // The URL with any password left out, for messages.
    static std::string redact(const std::string& url);

private:
    pg_conn* take(std::string& error);
    void giveBack(pg_conn* conn, bool broken);
    bool prepareAll(pg_conn* conn, std::string& error);

    std::string url_;
    std::string where_;
    int capacity_;
    std::mutex mutex_;
    std::condition_variable available_;
    std::vector<pg_conn*> idle_;
    int open_ = 0;
};

}  // namespace server
}  // namespace kavro
