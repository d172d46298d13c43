/*
 * Counts what each client address may still ask for, refilling its bucket from the time since the
 * last call and dropping idle buckets once the table grows large.
 */
#include "server/RateLimiter.h"

#include <algorithm>

namespace kavro {
namespace server {

bool RateLimiter::allow(const std::string& address, Clock::time_point now) {
    if (rate_ <= 0.0) return true;
    std::lock_guard<std::mutex> lock(mutex_);
    if (buckets_.size() >= PRUNE_AT) prune(now);
    auto it = buckets_.find(address);
    if (it == buckets_.end()) it = buckets_.emplace(address, Bucket{burst_, now}).first;
    Bucket& b = it->second;
    const double elapsed = std::chrono::duration<double>(now - b.last).count();
    if (elapsed > 0.0) {
        b.tokens = std::min(burst_, b.tokens + elapsed * rate_);
        b.last = now;
    }
    if (b.tokens < 1.0) return false;
    b.tokens -= 1.0;
    return true;
}

// The caller must hold mutex_, which cannot be locked twice, and rate_ must be above 0. With a
// burst of 10 and a rate of 2, a bucket untouched for 5 seconds is full again, just like a new
// one, so erasing it changes no answer.
void RateLimiter::prune(Clock::time_point now) {
    const double refill = burst_ / rate_;
    for (auto it = buckets_.begin(); it != buckets_.end();) {
        if (std::chrono::duration<double>(now - it->second.last).count() >= refill)
            it = buckets_.erase(it);
        else
            ++it;
    }
}

size_t RateLimiter::trackedAddresses() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return buckets_.size();
}

}  // namespace server
}  // namespace kavro
