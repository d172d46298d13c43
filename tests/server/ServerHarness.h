#pragma once

// What the server's tests share: messages signed as the game signs them, a store of the kind the run asks for
// (BRONTEL_TEST_STORE=sqlite|postgresql, one scratch PostgreSQL server per test program), the service on a
// loopback port, and brontel-server as a child process.
#include <httplib.h>

#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

#include "server/ScoreService.h"
#include "server/ScoreStore.h"
#include "server/StageBounds.h"

namespace server_test {

using json = nlohmann::json;

struct Player {
    uint32_t r = 0;
    uint64_t t = 0;
    std::string name;
    std::string userId() const;
};

// A report as the game writes it (every key, its types), signed with the game's built-in values.
json reportMessage(const Player& p, int stage, int mode, int64_t score);
json boardMessage(const Player& p, int stage, int mode);
// Recomputes "h" from "r", "t" and "lvl" (leave it wrong by not calling this).
void sign(json& message);
// The body the game would send: ASCII JSON, scrambled, "&" written "_amp;".
std::string bodyOf(const json& message);

// The stage configuration this build packages, and its bounds.
const kavro::server::StageBounds& packagedBounds();

// "sqlite" unless BRONTEL_TEST_STORE says "postgresql".
std::string storeKind();
// An empty store of that kind: a new folder or a new database. `db` is empty for SQLite.
struct StorePlace {
    std::string dataDir;
    std::string db;
    std::unique_ptr<kavro::server::ScoreStore> open() const;  // fails the test when it cannot
};
StorePlace freshStorePlace();

// The service on a loopback port, in this process.
class LoopbackServer {
public:
    LoopbackServer(kavro::server::ScoreStore& store, kavro::server::ServiceSettings settings);
    ~LoopbackServer();
    httplib::Result post(const std::string& path, const std::string& body);
    int port() const { return port_; }

private:
    kavro::server::ScoreService service_;
    httplib::Server http_;
    std::thread thread_;
    int port_ = 0;
    std::unique_ptr<httplib::Client> client_;
};

// Default settings with the game's values and no rate limit.
kavro::server::ServiceSettings testSettings();

// brontel-server as a child process, on a free port, with the store place given.
class ServerProcess {
public:
    ~ServerProcess();
    bool start(const StorePlace& place, std::string& error);
    void kill9();
    void terminate();  // SIGTERM and wait
    const std::string& address() const { return address_; }
    int port() const;
    int pid() const { return pid_; }

private:
    int pid_ = -1;
    std::string address_;
    std::string addressFile_;
};

std::string scratchDir(const std::string& prefix);

}  // namespace server_test
