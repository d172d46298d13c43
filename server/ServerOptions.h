#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kavro {
namespace server {

// brontel-server's command line.
struct ServerOptions {
    std::string host = "127.0.0.1";
    int port = 8080;  // 0 picks a free one
    std::string dataDir = "brontel-server-data";
    std::string db;      // empty: SQLite under dataDir
    std::string config;  // the stage configuration the scores are bounded by
    int threads = 64;
    double ratePerSecond = 20.0;
    double burst = 40.0;
    bool trustForwardedFor = false;
    // Pages that may call from a browser (CorsPolicy); by default the game's page on this machine.
    std::vector<std::string> allowOrigins;
    std::string addressFile;
    std::string secretsFile;
    bool quiet = false;    // errors only: refused requests are not logged
    bool verbose = false;  // every request is logged
    bool help = false;
};

bool parseServerOptions(const std::vector<std::string>& args, ServerOptions& out, std::string& error);
const char* serverUsage();

// The integrity word's key and multiplier: the game's own unless the environment (BRONTEL_SCORE_KEY,
// BRONTEL_SCORE_MULTIPLIER) or the secrets file ("key = N", "multiplier = N" lines) says otherwise.
// Neither value is ever printed.
bool loadSecrets(const std::string& secretsFile, uint32_t& key, uint32_t& multiplier, std::string& error);

}  // namespace server
}  // namespace kavro
