/*
 * Decides which queued request may start and counts it until its callback is done with. A request
 * goes through push(), take() and finish(), whose task then keeps it pending until the main thread
 * has run or dropped it. cancel() disarms the tasks already handed out, and reset() must follow it
 * before new work.
 */
#include "engine/platform/HttpLanes.h"

namespace engine {

namespace {

// Keeps an answer in the pending count until its callback has run, or the main thread dropped it unrun.
struct Delivery {
    explicit Delivery(std::shared_ptr<std::atomic<size_t>> c) : count(std::move(c)) { ++*count; }
    ~Delivery() { --*count; }
    Delivery(const Delivery&) = delete;
    Delivery& operator=(const Delivery&) = delete;
    std::shared_ptr<std::atomic<size_t>> count;
};

}  // namespace

HttpLanes::HttpLanes(size_t maxInFlight, int maxPerLane)
    : maxInFlight_(maxInFlight),
      maxPerLane_(maxPerLane),
      alive_(std::make_shared<std::atomic<bool>>(true)),
      undelivered_(std::make_shared<std::atomic<size_t>>(0)) {}

std::optional<HttpRequest> HttpLanes::take() {
    if (!runnable()) return std::nullopt;
    auto next = nextRunnable();
    // Moved out before the erase, which destroys the element and invalidates the iterator.
    std::optional<HttpRequest> req(std::move(*next));
    queue_.erase(next);
    ++inFlight_;
    ++busyIn(req->lane);
    return req;
}

std::function<void()> HttpLanes::finish(int lane, std::function<void(const HttpResponse&)> callback,
                                        HttpResponse response, bool deliver) {
    // Moved from in flight to undelivered in one step: pending() neither dips to 0 nor counts it twice.
    --inFlight_;
    --busyIn(lane);
    if (!deliver) return {};
    auto delivery = std::make_shared<Delivery>(undelivered_);
    // std::function must be copyable, so the copies share one Delivery, and the count drops when
    // the last copy is destroyed.
    return [alive = alive_, delivery, callback = std::move(callback), response = std::move(response)] {
        if (alive->load()) callback(response);
    };
}

void HttpLanes::cancel() {
    alive_->store(false);
    queue_.clear();
}

void HttpLanes::reset() {
    // Requests taken earlier must have ended by now: a late finish() would wrap this unsigned
    // count below zero.
    inFlight_ = 0;
    laneBusy_.clear();
    // New objects rather than new values: old tasks keep their cleared flag and count down their
    // own counter.
    alive_ = std::make_shared<std::atomic<bool>>(true);
    undelivered_ = std::make_shared<std::atomic<size_t>>(0);
}

std::deque<HttpRequest>::iterator HttpLanes::nextRunnable() {
    // A full lane is passed over, not waited for. With two per lane and lanes 0, 0, 0, 1 queued,
    // the third waits while lane 1 goes ahead.
    for (auto it = queue_.begin(); it != queue_.end(); ++it)
        if (busyIn(it->lane) < maxPerLane_) return it;
    return queue_.end();
}

int& HttpLanes::busyIn(int lane) {
    for (auto& entry : laneBusy_)
        if (entry.first == lane) return entry.second;
    // An unknown lane starts at 0. The reference holds only until another lane is added, as the
    // vector may move.
    laneBusy_.emplace_back(lane, 0);
    return laneBusy_.back().second;
}

}  // namespace engine
