/*
 * Gives tests signed requests, scratch stores and a running score service. A request goes from
 * reportMessage or boardMessage through sign and bodyOf to post. A place from freshStorePlace is
 * opened and its store handed to a LoopbackServer, which serves on a thread of the same program,
 * or goes to ServerProcess::start, which launches the server program and waits for the address it
 * writes. The PostgreSQL server and the stage bounds are set up once and shared by later callers.
 * Problems with stores and folders are recorded as test failures without ending the calling test.
 */
#include "ServerHarness.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "game/model/ScoreProtocol.h"
#include "server/testing/ScratchPostgres.h"

namespace server_test {

namespace proto = kavro::ScoreProtocol;
using kavro::server::ScratchPostgres;

// The id is t in lower-case hex without leading zeros, an underscore and r in decimal: r 1 and t
// 0x100 give 100_1.
std::string Player::userId() const {
    char hex[24];
    std::snprintf(hex, sizeof hex, "%llx", static_cast<unsigned long long>(t));
    return std::string(hex) + "_" + std::to_string(r);
}

namespace {

std::string hexOf(uint64_t t) {
    char hex[24];
    std::snprintf(hex, sizeof hex, "%llx", static_cast<unsigned long long>(t));
    return hex;
}

// Started by the first caller, so a run on SQLite starts no database server. A failed start is
// reported once and not tried again; callers look at running().
ScratchPostgres& postgres() {
    static ScratchPostgres pg;
    static std::once_flag started;
    std::call_once(started, [] {
        std::string error;
        if (!pg.start(error)) ADD_FAILURE() << "the scratch PostgreSQL server did not start: " << error;
    });
    return pg;
}

}  // namespace

json reportMessage(const Player& p, int stage, int mode, int64_t score) {
    json m = {{"r", p.r},
              {"t", hexOf(p.t)},
              {"lvl", stage},
              {"playMode", mode},
              {"ip", ""},
              {"stars", "3,0,0,0,0,0,0,0,0,0,0,0"},
              {"displayName", p.name},
              {"country", "FR"},
              {"score", score},
              {"info", "1300,0,0,0,0,0,0,0,0,0,0,0"},
              {"scores", "0,0,0,0,0,0,0,0,0,0,0,0"},
              {"platform", "android"},
              {"platformID", ""},
              {"res", 0}};
    sign(m);
    return m;
}

json boardMessage(const Player& p, int stage, int mode) {
    json m = {{"r", p.r}, {"t", hexOf(p.t)}, {"lvl", stage}, {"playMode", mode}, {"platform", "android"}};
    sign(m);
    return m;
}

// Call it after changing r, t or lvl; a change to another field leaves the word valid. Reading t
// as hex takes capitals and leading zeros too, so a badly written t still gets the word for its
// value. A message without one of the three keys throws.
void sign(json& m) {
    const uint64_t t = std::stoull(m.at("t").get<std::string>(), nullptr, 16);
    m["h"] = proto::integrityWord(m.at("r").get<uint32_t>(), t, m.at("lvl").get<uint32_t>(),
                                  proto::DEFAULT_STAGE_MULTIPLIER, proto::DEFAULT_KEY);
}

std::string bodyOf(const json& message) {
    return proto::encodeBody(message.dump(-1, ' ', true));
}

const kavro::server::StageBounds& packagedBounds() {
    static kavro::server::StageBounds bounds;
    static std::once_flag loaded;
    std::call_once(loaded, [] {
        std::string error;
        if (!bounds.load(BRONTEL_TEST_CONFIG_JSON, error)) ADD_FAILURE() << error;
    });
    return bounds;
}

std::string storeKind() {
    const char* kind = std::getenv("BRONTEL_TEST_STORE");
    return kind && std::string(kind) == "postgresql" ? "postgresql" : "sqlite";
}

namespace {

// Scratch folders go when the program ends.
struct ScratchFolders {
    std::mutex mutex;
    std::vector<std::string> made;
    ~ScratchFolders() {
        std::error_code ec;
        for (const std::string& dir : made) std::filesystem::remove_all(dir, ec);
    }
};
ScratchFolders scratchFolders;

}  // namespace

// mkdtemp replaces the X's in the string itself, so afterwards pattern is the folder's real path.
std::string scratchDir(const std::string& prefix) {
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    if (!mkdtemp(&pattern[0])) ADD_FAILURE() << "cannot make " << pattern;
    std::lock_guard<std::mutex> lock(scratchFolders.mutex);
    scratchFolders.made.push_back(pattern);
    return pattern;
}

StorePlace freshStorePlace() {
    StorePlace place;
    if (storeKind() == "sqlite") {
        place.dataDir = scratchDir("brontel-server-test");
        return place;
    }
    static std::atomic<int> counter{0};
    const std::string name = "scores_" + std::to_string(getpid()) + "_" + std::to_string(++counter);
    std::string error;
    ScratchPostgres& pg = postgres();
    if (!pg.running() || !pg.createDatabase(name, error)) ADD_FAILURE() << error;
    place.db = pg.url(name);
    return place;
}

std::unique_ptr<kavro::server::ScoreStore> StorePlace::open() const {
    std::string error;
    std::unique_ptr<kavro::server::ScoreStore> store = kavro::server::makeStore(db, dataDir, 4, error);
    if (!store || !store->open(error)) {
        ADD_FAILURE() << "the store did not open: " << error;
        return nullptr;
    }
    return store;
}

kavro::server::ServiceSettings testSettings() {
    kavro::server::ServiceSettings s;
    s.key = proto::DEFAULT_KEY;
    s.multiplier = proto::DEFAULT_STAGE_MULTIPLIER;
    s.ratePerSecond = 0;
    s.logRejections = false;
    return s;
}

LoopbackServer::LoopbackServer(kavro::server::ScoreStore& store, kavro::server::ServiceSettings settings)
    : service_(store, packagedBounds(), settings) {
    http_.set_keep_alive_timeout(1);
    http_.set_tcp_nodelay(true);
    service_.install(http_);
    // The port is bound before the thread starts, so it is known here. The loop below waits for
    // the accept loop, so that requests and the destructor's stop meet a running server.
    port_ = http_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { http_.listen_after_bind(); });
    while (!http_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    client_ = std::make_unique<httplib::Client>("127.0.0.1", port_);
    client_->set_tcp_nodelay(true);
}

// The client closes its kept-alive connection first, then stop makes listen_after_bind return. The
// thread must be joined before the members it uses are destroyed.
LoopbackServer::~LoopbackServer() {
    client_.reset();
    http_.stop();
    if (thread_.joinable()) thread_.join();
}

httplib::Result LoopbackServer::post(const std::string& path, const std::string& body) {
    return client_->Post(path.c_str(), body, "application/x-www-form-urlencoded");
}

ServerProcess::~ServerProcess() {
    if (pid_ > 0) kill9();
}

bool ServerProcess::start(const StorePlace& place, std::string& error) {
    const std::string dir = scratchDir("brontel-server-addr");
    addressFile_ = dir + "/address";
    std::vector<std::string> args = {
        BRONTEL_SERVER_EXE, "--port", "0",       "--address-file", addressFile_,
        "--rate",           "0",      "--quiet", "--config",       BRONTEL_TEST_CONFIG_JSON};
    if (place.db.empty()) {
        args.push_back("--data-dir");
        args.push_back(place.dataDir);
    } else {
        args.push_back("--db");
        args.push_back(place.db);
    }
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(&a[0]);
    argv.push_back(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
        execv(argv[0], argv.data());
        // _exit skips the destructors of static objects; a plain exit would run the scratch folder
        // clean-up and delete folders the parent still uses.
        _exit(127);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        std::ifstream in(addressFile_);
        // Fails as long as the file is absent or empty, so a successful read means the server has
        // written its address.
        if (in >> address_) return true;
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            // The child is reaped and its number may pass to another process, so the destructor
            // must not signal it. A failed exec also ends up here.
            pid_ = -1;
            error = "brontel-server exited before listening";
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    error = "brontel-server did not listen within 20 s";
    return false;
}

int ServerProcess::port() const {
    // With no address yet, rfind gives npos, the added 1 wraps to 0 and the empty text becomes
    // port 0.
    return std::atoi(address_.substr(address_.rfind(':') + 1).c_str());
}

// Waiting after the signal reaps the child, so its sockets and file locks are gone when this
// returns. A second call does nothing.
void ServerProcess::kill9() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
}

void ServerProcess::terminate() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
}

}  // namespace server_test
