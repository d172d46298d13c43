#pragma once

#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace engine {

// Work posted from any thread, run on the main thread when the director drains
// the queue once per frame.
class MainThreadQueue {
public:
    void post(std::function<void()> task);
    // Runs every task posted before the call; tasks posted while draining wait for the next drain.
    size_t drain();
    size_t pending() const;

private:
    mutable std::mutex mutex_;
    std::vector<std::function<void()>> tasks_;
    std::vector<std::function<void()>> running_;
};

}  // namespace engine
