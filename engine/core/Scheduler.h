#pragma once

#include <functional>
#include <memory>
#include <memory_resource>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine {

// Runs per-frame updates (ordered by priority, then by order of scheduling) and
// keyed interval callbacks. Every dt it hands out is the frame time multiplied
// by the time scale.
class Scheduler {
public:
    using Callback = std::function<void(float)>;
    static constexpr unsigned kRepeatForever = 0xffffffffu;

    Scheduler();
    ~Scheduler();

    void setTimeScale(float scale) { timeScale_ = scale; }
    float getTimeScale() const { return timeScale_; }

    // One update callback per target; scheduling again replaces it (and its priority).
    void scheduleUpdate(void* target, int priority, bool paused, Callback cb);
    void unscheduleUpdate(void* target);
    bool isUpdateScheduled(void* target) const;

    void schedule(Callback cb, void* target, const std::string& key, float interval, unsigned repeat, float delay,
                  bool paused);
    void unschedule(const std::string& key, void* target);
    bool isScheduled(const std::string& key, void* target) const;

    void unscheduleAllForTarget(void* target);
    void unscheduleAll();

    void setTargetPaused(void* target, bool paused);
    bool isTargetPaused(void* target) const;

    // dt is the unscaled frame time.
    void update(float dt);

    size_t updateCount() const;

private:
    struct UpdateEntry {
        void* target = nullptr;
        int priority = 0;
        bool paused = false;
        bool dead = false;
        Callback cb;
    };
    struct TimerEntry {
        void* target;
        std::string key;
        float interval;
        float delay;
        float elapsed;
        unsigned repeat;  // further firings after the first
        unsigned timesFired;
        bool paused;
        bool dead;
        Callback cb;
    };

    // Entries of unscheduled updates are kept and handed out again, so nodes that come and go every few
    // frames (bullets, effects) schedule without allocating.
    std::unique_ptr<UpdateEntry> takeEntry();
    void recycle(std::unique_ptr<UpdateEntry> e);
    void insertUpdate(std::unique_ptr<UpdateEntry> e);
    void compact();

    // The lookup maps take their nodes from here; a node given back is reused by the next insertion.
    std::pmr::unsynchronized_pool_resource mapNodes_;
    std::vector<std::unique_ptr<UpdateEntry>> updates_;
    std::vector<std::unique_ptr<UpdateEntry>> spareUpdates_;
    std::pmr::unordered_map<void*, UpdateEntry*> updateByTarget_{&mapNodes_};
    std::vector<std::unique_ptr<TimerEntry>> timers_;
    std::pmr::unordered_map<void*, bool> pausedTargets_{&mapNodes_};
    float timeScale_ = 1.f;
    bool updating_ = false;
    bool needsCompact_ = false;
    std::vector<std::unique_ptr<UpdateEntry>> pendingUpdates_;
    std::vector<std::unique_ptr<TimerEntry>> pendingTimers_;
};

}  // namespace engine
