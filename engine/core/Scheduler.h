#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine {

namespace detail {

// Keeps the blocks given back by the scheduler's lookup maps and hands them out again, so that once the maps
// have held as many entries as they ever will, scheduling allocates nothing. (Not every standard library we
// build with has std::pmr's pool.) Blocks of up to kMaxPooled bytes are kept; larger ones (bucket arrays) are not.
class NodeRecycler {
public:
    static constexpr size_t kGrain = alignof(std::max_align_t);
    static constexpr size_t kClasses = 8;
    static constexpr size_t kMaxPooled = kGrain * kClasses;

    NodeRecycler() = default;
    NodeRecycler(const NodeRecycler&) = delete;
    NodeRecycler& operator=(const NodeRecycler&) = delete;
    ~NodeRecycler() {
        for (Free*& list : free_)
            while (list) {
                Free* next = list->next;
                ::operator delete(list);
                list = next;
            }
    }

    void* take(size_t bytes) {
        if (bytes == 0 || bytes > kMaxPooled) return ::operator new(bytes);
        Free*& list = free_[(bytes - 1) / kGrain];
        if (!list) return ::operator new(((bytes - 1) / kGrain + 1) * kGrain);
        Free* block = list;
        list = block->next;
        return block;
    }
    void give(void* p, size_t bytes) noexcept {
        if (bytes == 0 || bytes > kMaxPooled) {
            ::operator delete(p);
            return;
        }
        Free*& list = free_[(bytes - 1) / kGrain];
        list = ::new (p) Free{list};
    }

private:
    struct Free {
        Free* next;
    };
    Free* free_[kClasses] = {};
};

template <class T>
struct RecyclingAllocator {
    using value_type = T;
    static_assert(alignof(T) <= NodeRecycler::kGrain, "the recycler's blocks are aligned for max_align_t");

    explicit RecyclingAllocator(NodeRecycler* p) noexcept : pool(p) {}
    template <class U>
    RecyclingAllocator(const RecyclingAllocator<U>& other) noexcept : pool(other.pool) {}

    T* allocate(size_t n) { return static_cast<T*>(pool->take(n * sizeof(T))); }
    void deallocate(T* p, size_t n) noexcept { pool->give(p, n * sizeof(T)); }

    template <class U>
    bool operator==(const RecyclingAllocator<U>& other) const noexcept {
        return pool == other.pool;
    }
    template <class U>
    bool operator!=(const RecyclingAllocator<U>& other) const noexcept {
        return pool != other.pool;
    }

    NodeRecycler* pool;
};

template <class V>
using RecyclingMap =
    std::unordered_map<void*, V, std::hash<void*>, std::equal_to<void*>, RecyclingAllocator<std::pair<void* const, V>>>;

}  // namespace detail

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
    detail::NodeRecycler mapNodes_;
    std::vector<std::unique_ptr<UpdateEntry>> updates_;
    std::vector<std::unique_ptr<UpdateEntry>> spareUpdates_;
    detail::RecyclingMap<UpdateEntry*> updateByTarget_{
        detail::RecyclingMap<UpdateEntry*>(0, detail::RecyclingAllocator<int>(&mapNodes_))};
    std::vector<std::unique_ptr<TimerEntry>> timers_;
    detail::RecyclingMap<bool> pausedTargets_{
        detail::RecyclingMap<bool>(0, detail::RecyclingAllocator<int>(&mapNodes_))};
    float timeScale_ = 1.f;
    bool updating_ = false;
    bool needsCompact_ = false;
    std::vector<std::unique_ptr<UpdateEntry>> pendingUpdates_;
    std::vector<std::unique_ptr<TimerEntry>> pendingTimers_;
};

}  // namespace engine
