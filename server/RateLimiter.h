#pragma once

#include <chrono>
#include <mutex>
#include <string>
#include <unordered_map>

namespace kavro {
namespace server {

// A token bucket per client address: `burst` requests at once, then `perSecond` more every second.
// A rate of 0 lets everything through.
class RateLimiter {
public:
    using Clock = std::chrono::steady_clock;
    // Past this many addresses, the ones whose buckets have filled up again are forgotten.
    static constexpr size_t PRUNE_AT = 10000;

    RateLimiter(double perSecond, double burst) : rate_(perSecond), burst_(burst < 1.0 ? 1.0 : burst) {}

    bool allow(const std::string& address) { return allow(address, Clock::now()); }
    bool allow(const std::string& address, Clock::time_point now);
    size_t trackedAddresses() const;

private:
    struct Bucket {
        double tokens;
        Clock::time_point last;
    };
    void prune(Clock::time_point now);

    double rate_;
    double burst_;
    mutable std::mutex mutex_;
    std::unordered_map<std::string, Bucket> buckets_;
};

}  // namespace server
}  // namespace kavro
