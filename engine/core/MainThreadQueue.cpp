/*
 * Hands work from the posting threads to the draining one by swapping two vectors under a mutex.
 */
#include "engine/core/MainThreadQueue.h"

namespace engine {

void MainThreadQueue::post(std::function<void()> task) {
    std::lock_guard<std::mutex> lock(mutex_);
    tasks_.push_back(std::move(task));
}

size_t MainThreadQueue::drain() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (tasks_.empty()) return 0;
        // The swap lets the tasks run without the lock, so a task may itself call post().
        running_.swap(tasks_);
    }
    size_t n = running_.size();
    for (auto& task : running_) task();
    running_.clear();
    return n;
}

size_t MainThreadQueue::pending() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return tasks_.size();
}

}  // namespace engine
