// Load on brontel-server: 64 clients on loopback send score reports and leaderboard requests for 10 s, first
// against the SQLite store, then against a PostgreSQL server of our own (fsync on). Prints requests per second,
// p50 and p99 latency per kind, and checks every acknowledged report against the rows stored afterwards.
// BRONTEL_BENCH_SECONDS and BRONTEL_BENCH_CLIENTS change the run.
#include <httplib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "game/model/ScoreProtocol.h"
#include "server/ScoreStore.h"
#include "server/testing/ScratchPostgres.h"

namespace {

using json = nlohmann::json;
namespace proto = kavro::ScoreProtocol;
using Clock = std::chrono::steady_clock;

// Unset, non-numeric, zero and negative values all give the fallback. atoi stops at the first
// non-digit, so "12x" counts as 12.
int envInt(const char* name, int fallback) {
    const char* v = std::getenv(name);
    return v && std::atoi(v) > 0 ? std::atoi(v) : fallback;
}

// Lowercase hex without prefix or padding: 0x18d3a2b4c5d gives "18d3a2b4c5d". 64 bits need at most
// 16 digits and the terminator, so the buffer cannot overflow.
std::string hexOf(uint64_t t) {
    char hex[24];
    std::snprintf(hex, sizeof hex, "%llx", static_cast<unsigned long long>(t));
    return hex;
}

// A leaderboard request carries only the identifying fields, and a report merges its results into
// the same object. The integrity word is computed from the same r, t and stage that are sent, so a
// change to one of them here has to reach both places.
std::string body(uint32_t r, uint64_t t, int stage, int mode, int64_t score, bool report) {
    json m = {{"r", r}, {"t", hexOf(t)}, {"lvl", stage}, {"playMode", mode}};
    if (report) {
        m.update({{"ip", ""},
                  {"stars", "3,3,2,0,0,0,0,0,0,0,0,0"},
                  {"displayName", "Pilot " + std::to_string(r)},
                  {"country", "DE"},
                  {"score", score},
                  {"info", "1300,1500,1800,0,0,0,0,0,0,0,0,0"},
                  {"scores", "2000,2100,2200,0,0,0,0,0,0,0,0,0"},
                  {"platformID", ""},
                  {"res", 0}});
    }
    m["platform"] = "android";
    m["h"] =
        proto::integrityWord(r, t, static_cast<uint32_t>(stage), proto::DEFAULT_STAGE_MULTIPLIER, proto::DEFAULT_KEY);
    return proto::encodeBody(m.dump());
}

// Owns one child process, with pid -1 meaning none. There is no destructor to end it, so the
// caller calls stop() on every path, including after a failed start().
struct Server {
    pid_t pid = -1;
    int port = 0;

    // The port is not known beforehand: the child is given port 0, and the parent polls the
    // address file for the real one.
    bool start(const std::string& dataDir, const std::string& db) {
        const std::string addressFile = dataDir + "/address";
        std::vector<std::string> args = {
            BRONTEL_SERVER_EXE,        "--port",         "0",         "--rate",     "0",    "--quiet", "--config",
            BRONTEL_BENCH_CONFIG_JSON, "--address-file", addressFile, "--data-dir", dataDir};
        if (!db.empty()) args.insert(args.end(), {"--db", db});
        std::vector<char*> argv;
        // These pointers reach into the strings of args, so args must not change from here until
        // execv has run.
        for (std::string& a : args) argv.push_back(&a[0]);
        argv.push_back(nullptr);
        pid = fork();
        if (pid == 0) {
            execv(argv[0], argv.data());
            // Reached only when execv fails. _exit skips the exit handlers and stdio buffers
            // copied from the parent, and the parent notices only because no address appears.
            _exit(127);
        }
        // 2000 tries 10 ms apart, so about 20 s before giving up. The file is opened afresh each
        // time because it may not exist yet.
        for (int i = 0; i < 2000; ++i) {
            std::ifstream in(addressFile);
            std::string address;
            if (in >> address) {
                port = std::atoi(address.substr(address.rfind(':') + 1).c_str());
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    void stop() {
        // kill() with -1 or 0 would signal a whole set of processes instead of one child, so this
        // guard must stay. It also makes a second stop() harmless.
        if (pid <= 0) return;
        kill(pid, SIGTERM);
        int status = 0;
        // Blocks until the child has exited, so the server is no longer running when the rows are
        // read back.
        waitpid(pid, &status, 0);
        pid = -1;
    }
};

// Picks the element of rank floor(p * n), capped at the last: with 10 samples, 0.99 gives index 9,
// the largest. nth_element reorders the caller's vector, which does not alter later picks since
// they go by rank.
double percentile(std::vector<double>& v, double p) {
    if (v.empty()) return 0.0;
    const size_t k = std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())));
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(k), v.end());
    return v[k];
}

// Used both for one client's own figures and for the sum over all clients.
struct Totals {
    std::vector<double> reportMs, boardMs;
    int64_t failed = 0;
    std::map<std::string, int64_t> acknowledged;  // "user|stage|mode" -> best score answered
};

bool runStore(const char* kind, const std::string& dataDir, const std::string& db, int clients, int seconds) {
    Server server;
    if (!server.start(dataDir, db)) {
        std::fprintf(stderr, "server_load_bench: brontel-server did not start for %s\n", kind);
        server.stop();
        return false;
    }
    Totals totals;
    std::mutex mutex;
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    // Includes the 200 ms pause before the clients are released, which leaves them about the
    // requested number of seconds.
    const auto end = Clock::now() + std::chrono::seconds(seconds) + std::chrono::milliseconds(200);
    for (int c = 0; c < clients; ++c) {
        // c is captured by value because the loop goes on changing it. The rest is captured by
        // reference and outlives the threads, which are joined below.
        threads.emplace_back([&, c] {
            // Each client collects privately and takes the lock once at the end, so clients do not
            // wait on each other while being timed.
            Totals mine;
            mine.reportMs.reserve(200000);
            mine.boardMs.reserve(70000);
            httplib::Client http("127.0.0.1", server.port);
            http.set_keep_alive(true);
            // As the game's HTTP client (libcurl) does.
            http.set_tcp_nodelay(true);
            while (!go) std::this_thread::yield();
            const int stage = c % 12, mode = c % 2;
            for (int64_t i = 0; Clock::now() < end; ++i) {
                // Client 3 uses players 3000 to 3019, so no two clients share a player.
                const uint32_t r = static_cast<uint32_t>(c * 1000 + i % 20);
                const uint64_t t = 0x18d3a2b4c5dull + static_cast<uint64_t>(c);
                // Three reports, then one leaderboard request. As 20 is a multiple of 4, players
                // with offset 3, 7, 11, 15 or 19 never report, which leaves 15 stored keys per
                // client, or 960 for 64 clients in a full run.
                const bool report = i % 4 != 3;
                const int64_t score = 100 + i;
                // Built before the clock starts, so encoding is not part of the latency.
                const std::string b = body(r, t, stage, mode, score, report);
                const auto start = Clock::now();
                httplib::Result res = http.Post(report ? proto::SCORE_PATH : proto::HIGH_SCORE_PATH, b,
                                                "application/x-www-form-urlencoded");
                const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
                if (!res || res->status != 200) {
                    ++mine.failed;
                    continue;
                }
                (report ? mine.reportMs : mine.boardMs).push_back(ms);
                if (report) {
                    int64_t& best = mine.acknowledged[hexOf(t) + "_" + std::to_string(r) + "|" + std::to_string(stage) +
                                                      "|" + std::to_string(mode)];
                    best = std::max(best, score);
                }
            }
            std::lock_guard<std::mutex> lock(mutex);
            totals.reportMs.insert(totals.reportMs.end(), mine.reportMs.begin(), mine.reportMs.end());
            totals.boardMs.insert(totals.boardMs.end(), mine.boardMs.begin(), mine.boardMs.end());
            totals.failed += mine.failed;
            // Plain assignment is enough, as keys never overlap between clients.
            for (const auto& a : mine.acknowledged) totals.acknowledged[a.first] = a.second;
        });
    }
    // Connections are made before the clock starts counting.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const auto started = Clock::now();
    go = true;
    for (std::thread& t : threads) t.join();
    const double elapsed = std::chrono::duration<double>(Clock::now() - started).count();
    server.stop();

    std::string error;
    std::unique_ptr<kavro::server::ScoreStore> store = kavro::server::makeStore(db, dataDir, 2, error);
    if (!store || !store->open(error)) {
        std::fprintf(stderr, "server_load_bench: %s\n", error.c_str());
        return false;
    }
    int64_t stored = 0, lost = 0;
    store->countRows(stored, error);
    for (const auto& a : totals.acknowledged) {
        // "18d3a2b4c5e_1000|1|1" splits into user, stage 1 and mode 1; atoi stops at the second
        // bar by itself.
        const size_t bar1 = a.first.find('|'), bar2 = a.first.rfind('|');
        kavro::server::BoardRow row;
        bool found = false;
        store->playerRow(a.first.substr(0, bar1), std::atoi(a.first.c_str() + bar1 + 1),
                         std::atoi(a.first.c_str() + bar2 + 1), row, found, error);
        // A higher stored score is not a loss, since a report may be stored without its answer
        // arriving. With 140 acknowledged, 160 passes and 120 is lost.
        if (!found || row.score < a.second) ++lost;
    }
    const size_t requests = totals.reportMs.size() + totals.boardMs.size();
    std::vector<double> all(totals.reportMs);
    all.insert(all.end(), totals.boardMs.begin(), totals.boardMs.end());
    std::printf(
        "%-10s %3d clients %4.1f s: %8zu requests, %7.0f req/s; p50 %6.2f ms, p99 %6.2f ms "
        "(reports %zu: p50 %.2f p99 %.2f; boards %zu: p50 %.2f p99 %.2f); failed %lld\n",
        kind, clients, elapsed, requests, static_cast<double>(requests) / elapsed, percentile(all, 0.5),
        percentile(all, 0.99), totals.reportMs.size(), percentile(totals.reportMs, 0.5),
        percentile(totals.reportMs, 0.99), totals.boardMs.size(), percentile(totals.boardMs, 0.5),
        percentile(totals.boardMs, 0.99), static_cast<long long>(totals.failed));
    std::printf("%-10s rows stored %lld for %zu acknowledged player/stage/mode keys; lost %lld\n", kind,
                static_cast<long long>(stored), totals.acknowledged.size(), static_cast<long long>(lost));
    std::fflush(stdout);
    return lost == 0 && stored == static_cast<int64_t>(totals.acknowledged.size());
}

// mkdtemp replaces the X's in place, so pattern then holds the real path. An empty string means
// the directory could not be made.
std::string scratch(const char* prefix) {
    std::string pattern = (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
    return mkdtemp(&pattern[0]) ? pattern : std::string();
}

}  // namespace

int main() {
    const int clients = envInt("BRONTEL_BENCH_CLIENTS", 64);
    const int seconds = envInt("BRONTEL_BENCH_SECONDS", 10);
    bool ok = true;

    const std::string sqliteDir = scratch("brontel-load-sqlite");
    ok = runStore("sqlite", sqliteDir, "", clients, seconds) && ok;
    std::filesystem::remove_all(sqliteDir);

    kavro::server::ScratchPostgres pg;
    std::string error;
    const std::string pgDir = scratch("brontel-load-pg");
    if (!pg.start(error, true) || !pg.createDatabase("load", error)) {
        std::fprintf(stderr, "server_load_bench: no PostgreSQL: %s\n", error.c_str());
        ok = false;
    } else {
        // runStore stands left of &&, so this run takes place even if the SQLite one failed.
        ok = runStore("postgresql", pgDir, pg.url("load"), clients, seconds) && ok;
    }
    pg.stop();
    std::filesystem::remove_all(pgDir);
    return ok ? 0 : 1;
}
