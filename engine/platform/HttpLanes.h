#pragma once

#include <atomic>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "engine/platform/HttpRequest.h"

namespace engine {

// The bookkeeping both HTTP transports share: the requests waiting, how many of each lane are in flight, and the
// answers handed to the main thread whose callback has not run yet. It takes no lock: the native client calls it
// under its own, the browser's from its one thread.
class HttpLanes {
public:
    HttpLanes(size_t maxInFlight, int maxPerLane);

    void push(HttpRequest request) { queue_.push_back(std::move(request)); }
    // Whether a queued request may start now.
    bool runnable() { return inFlight_ < maxInFlight_ && nextRunnable() != queue_.end(); }
    // The first queued request that may start, counted in flight from now on; none when every one must wait.
    std::optional<HttpRequest> take();
    // A request taken has ended and its lane has room again. With `deliver`, the task that runs its callback on
    // the main thread: counted as pending until it has run or been dropped unrun, and doing nothing once cancel()
    // came first. Without, an empty task.
    std::function<void()> finish(int lane, std::function<void(const HttpResponse&)> callback, HttpResponse response,
                                 bool deliver);
    // Drops the queued requests; tasks handed out before do nothing when they run.
    void cancel();
    // Forgets the requests in flight and the answers handed out: a fresh start after cancel().
    void reset();

    // Queued, in flight, or answered with the callback still waiting for the main thread.
    size_t pending() const { return queue_.size() + inFlight_ + undelivered_->load(); }

private:
    std::deque<HttpRequest>::iterator nextRunnable();
    int& busyIn(int lane);

    size_t maxInFlight_;
    int maxPerLane_;
    std::deque<HttpRequest> queue_;
    size_t inFlight_ = 0;
    std::vector<std::pair<int, int>> laneBusy_;  // lane, requests in flight
    // Shared with every task handed out; cleared by cancel() so late ones do nothing.
    std::shared_ptr<std::atomic<bool>> alive_;
    // Tasks handed out that have not run (or been dropped) yet; renewed by reset().
    std::shared_ptr<std::atomic<size_t>> undelivered_;
};

}  // namespace engine
