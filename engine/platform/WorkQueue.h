#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace engine {

// Runs slow jobs (a file written and synced to the disk, say) one after another on a thread of its own, so the
// frame that asks for one does not wait on the disk. Jobs run in the order posted. In a one-thread build (a
// browser page) a job runs at once, inside post().
//
// The destructor waits for the jobs posted so far, but no longer than the shutdown limit: what is still left
// then is named in a warning and left to the thread, which goes on until the process ends.
class WorkQueue {
public:
    static constexpr std::chrono::milliseconds kShutdownLimit{30000};

    // `name` says whose jobs these are in the warning a late shutdown gives.
    explicit WorkQueue(std::string name, std::chrono::milliseconds shutdownLimit = kShutdownLimit);
    ~WorkQueue();
    WorkQueue(const WorkQueue&) = delete;
    WorkQueue& operator=(const WorkQueue&) = delete;

    void post(std::function<void()> job);
    // Waits until every job posted so far has run, at most `limit`. False when the limit passed first.
    bool finish(std::chrono::milliseconds limit);
    // Jobs posted and not yet done (the one running included).
    size_t pending() const;

private:
    struct Shared;
    std::shared_ptr<Shared> shared_;
    std::string name_;
    std::chrono::milliseconds shutdownLimit_;
    std::thread thread_;
};

}  // namespace engine
