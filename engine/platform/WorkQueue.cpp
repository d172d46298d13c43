#include "engine/platform/WorkQueue.h"

#include <condition_variable>
#include <deque>
#include <mutex>

#include "engine/core/Log.h"

namespace engine {

// Shared with the thread, which may outlive the queue after a late shutdown.
struct WorkQueue::Shared {
    std::mutex mutex;
    std::condition_variable wake;  // a job came, or the queue is closing
    std::condition_variable done;  // a job finished
    std::deque<std::function<void()>> jobs;
    size_t pending = 0;
    bool closing = false;

    void run() {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            wake.wait(lock, [this] { return closing || !jobs.empty(); });
            if (jobs.empty()) return;
            std::function<void()> job = std::move(jobs.front());
            jobs.pop_front();
            lock.unlock();
            job();
            job = nullptr;  // whatever the job holds goes before it counts as done
            lock.lock();
            --pending;
            done.notify_all();
        }
    }
};

WorkQueue::WorkQueue(std::string name, std::chrono::milliseconds shutdownLimit)
    : shared_(std::make_shared<Shared>()), name_(std::move(name)), shutdownLimit_(shutdownLimit) {}

WorkQueue::~WorkQueue() {
    const bool finished = finish(shutdownLimit_);
    if (!finished)
        Log::warning("%s: %zu job(s) not done after %lld ms; leaving them to finish on their own", name_.c_str(),
                     pending(), static_cast<long long>(shutdownLimit_.count()));
    {
        std::lock_guard<std::mutex> lock(shared_->mutex);
        shared_->closing = true;
        shared_->wake.notify_all();
    }
    if (!thread_.joinable()) return;
    // A job stuck on a dead disk must not hold up the end of the process.
    if (finished)
        thread_.join();
    else
        thread_.detach();
}

void WorkQueue::post(std::function<void()> job) {
    if (!job) return;
#if BRONTEL_THREADS
    std::lock_guard<std::mutex> lock(shared_->mutex);
    shared_->jobs.push_back(std::move(job));
    ++shared_->pending;
    // Started with the first job, so a run that writes nothing has no thread for it.
    if (!thread_.joinable()) thread_ = std::thread([shared = shared_] { shared->run(); });
    shared_->wake.notify_one();
#else
    job();
#endif
}

bool WorkQueue::finish(std::chrono::milliseconds limit) {
    std::unique_lock<std::mutex> lock(shared_->mutex);
    return shared_->done.wait_for(lock, limit, [this] { return shared_->pending == 0; });
}

size_t WorkQueue::pending() const {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    return shared_->pending;
}

}  // namespace engine
