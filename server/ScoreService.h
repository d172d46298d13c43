#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "server/CorsPolicy.h"
#include "server/RateLimiter.h"
#include "server/RequestReader.h"
#include "server/ScoreStore.h"

namespace httplib {
class Server;
}

namespace kavro {
namespace server {

struct ServiceSettings {
    uint32_t key = 0;
    uint32_t multiplier = 0;
    double ratePerSecond = 20.0;  // per client address; 0 turns the limit off
    double burst = 40.0;
    // Behind a load balancer every request comes from it: take the address it puts in X-Forwarded-For.
    bool trustForwardedFor = false;
    int boardSize = 100;
    bool logRejections = true;
    // Pages that may call from a browser; the others get answers their browser will not hand over.
    std::vector<std::string> allowedOrigins = CorsPolicy::loopbackPages();
};

// The two endpoints as the game speaks them: "/score.php" stores a report, "/high_score.php" answers the
// leaderboard of a stage and mode. A refused request gets an HTTP error with {"error": reason} and stores
// nothing; a report is answered only once the store has committed it.
class ScoreService {
public:
    struct Reply {
        int status = 200;
        std::string body;
    };

    ScoreService(ScoreStore& store, const StageBounds& bounds, const ServiceSettings& settings);

    void install(httplib::Server& server);

    // The endpoints without the HTTP around them.
    Reply report(const std::string& body);
    Reply leaderboard(const std::string& body);

private:
    Reply refuse(const Rejection& why) const;

    ScoreStore& store_;
    ServiceSettings settings_;
    RequestReader reader_;
    RateLimiter limiter_;
    CorsPolicy cors_;
};

}  // namespace server
}  // namespace kavro
