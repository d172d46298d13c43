// brontel-server: the score server. Reads its options, bounds the scores by the stage configuration, opens the
// store, listens until SIGINT or SIGTERM.
#include <httplib.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Log.h"
#include "server/ScoreService.h"
#include "server/ScoreStore.h"
#include "server/ServerOptions.h"
#include "server/StageBounds.h"

namespace {

using namespace kavro::server;

// Written whole or not at all: a script waiting for the file never reads half an address.
bool writeAddressFile(const std::string& path, const std::string& address, std::string& error) {
    const std::string temporary = path + ".part";
    {
        std::ofstream out(temporary, std::ios::trunc);
        out << address << "\n";
        if (!out) {
            error = temporary + ": cannot be written";
            return false;
        }
    }
    std::error_code ec;
    std::filesystem::rename(temporary, path, ec);
    if (ec) {
        error = path + ": " + ec.message();
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    engine::Log::setPrefix("brontel-server");
    ServerOptions opt;
    std::string error;
    if (!parseServerOptions(std::vector<std::string>(argv + 1, argv + argc), opt, error)) {
        engine::Log::error("%s", error.c_str());
        return 2;
    }
    engine::Log::setLevel(opt.quiet     ? engine::Log::Level::Error
                          : opt.verbose ? engine::Log::Level::Debug
                                        : engine::Log::Level::Warning);
    if (opt.help) {
        std::fputs(serverUsage(), stdout);
        return 0;
    }

    StageBounds bounds;
    if (!bounds.load(opt.config, error)) {
        engine::Log::error("%s (scores are bounded by the stage configuration; --config FILE)", error.c_str());
        return 1;
    }
    ServiceSettings settings;
    if (!loadSecrets(opt.secretsFile, settings.key, settings.multiplier, error)) {
        engine::Log::error("%s", error.c_str());
        return 1;
    }
    settings.ratePerSecond = opt.ratePerSecond;
    settings.burst = opt.burst;
    settings.trustForwardedFor = opt.trustForwardedFor;
    settings.allowedOrigins = opt.allowOrigins;
    settings.logRejections = !opt.quiet;

    std::unique_ptr<ScoreStore> store = makeStore(opt.db, opt.dataDir, opt.threads, error);
    if (!store || !store->open(error)) {
        engine::Log::error("%s", error.c_str());
        return 1;
    }

    // Every thread started from here on leaves the stop signals to the one that waits for them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    signal(SIGPIPE, SIG_IGN);

    ScoreService service(*store, bounds, settings);
    httplib::Server http;
    const int threads = opt.threads;
    http.new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<size_t>(threads)); };
    http.set_keep_alive_timeout(2);
    // A client that reconnects every few requests (the library's default is 5) pays for it in failed sends.
    http.set_keep_alive_max_count(100);
    // Headers and body go out in separate writes; without this each waits for the peer's delayed ACK.
    http.set_tcp_nodelay(true);
    http.set_read_timeout(10);
    http.set_write_timeout(10);
    service.install(http);
    // The library listens with a queue of 5 connections: players who connect while the server is busy past that
    // are dropped, wait out a SYN retry (1 s, then 3 s) and often fail. The socket is kept to listen again below.
    int listenSocket = -1;
    http.set_socket_options([&listenSocket](int sock) {
        httplib::default_socket_options(sock);
        listenSocket = sock;
    });

    int port = opt.port;
    if (port == 0)
        port = http.bind_to_any_port(opt.host);
    else if (!http.bind_to_port(opt.host, port))
        port = -1;
    if (port <= 0) {
        engine::Log::error("cannot listen on %s:%d", opt.host.c_str(), opt.port);
        return 1;
    }
    // Listening again on a listening socket only changes its queue; the system caps it at its own limit.
    if (listenSocket < 0 || ::listen(listenSocket, SOMAXCONN) != 0)
        engine::Log::warning("the queue of waiting connections stays at the library's 5");
    const std::string host = opt.host.find(':') != std::string::npos ? "[" + opt.host + "]" : opt.host;
    const std::string address = "http://" + host + ":" + std::to_string(port);
    if (!opt.addressFile.empty() && !writeAddressFile(opt.addressFile, address, error)) {
        engine::Log::error("%s", error.c_str());
        return 1;
    }
    std::printf("brontel-server: listening on %s; scores in %s\n", address.c_str(), store->describe().c_str());
    std::fflush(stdout);

    std::atomic<bool> done{false};
    std::thread stopper([&] {
        int sig = 0;
        sigwait(&stopSignals, &sig);
        if (!done) std::printf("brontel-server: %s, stopping\n", sig == SIGINT ? "interrupted" : "terminated");
        http.stop();
    });
    const bool listened = http.listen_after_bind();
    done = true;
    pthread_kill(stopper.native_handle(), SIGTERM);
    stopper.join();
    std::error_code ec;
    if (!opt.addressFile.empty()) std::filesystem::remove(opt.addressFile, ec);
    std::printf("brontel-server: stopped\n");
    return listened ? 0 : 1;
}
