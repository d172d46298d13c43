#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace kcom {

struct KTimerData {
    int32_t repeatCount = 0;
    bool finished = false;
    bool cancelled = false;
    float remaining = 0.f;
    float interval = 0.f;
    bool hasCallback = false;
    bool inThread = false;
    bool hasDoneCallback = false;
    std::function<void()> callback;
    std::function<void(int)> doneCallback;
    // Tells this timer apart from a later one that reuses its id, so a late report from a thread is dropped.
    uint64_t serial = 0;
};

// Timeouts by small integer id. Main thread only, except the callbacks of in-thread timers, which run on a
// detached thread of their own and report back through a locked list.
class KTimerManager {
public:
    static constexpr uint32_t ID_COUNT = 500;

    static KTimerManager _instance;
    static KTimerManager* getInstance() { return &_instance; }

    KTimerManager();
    ~KTimerManager();
    KTimerManager(const KTimerManager&) = delete;
    KTimerManager& operator=(const KTimerManager&) = delete;

    // Fires after `delay` seconds, `repeat` times (at least once) one interval apart. Either callable may be
    // empty. Returns the id, or 0 with nothing scheduled when all ids are taken (0 is also a valid id).
    uint32_t setTimeout(float delay, std::function<void()> callback, std::function<void(int)> doneCallback,
                        int repeat = 1, bool inThread = false);
    // Unknown ids are ignored.
    void clearTimeout(uint32_t id);
    void clearAll();
    void update(float dt);

    // For tests and tools.
    size_t freeIdCount() const { return freeIds.size(); }
    size_t activeCount() const { return activeTimers.size(); }
    size_t pendingCount() const { return pendingTimers.size(); }
    bool isFree(uint32_t id) const;

private:
    // What an in-thread callback shares with the manager; it may outlive the manager.
    struct Shared {
        std::mutex mutex;
        std::vector<std::pair<uint32_t, uint64_t>> doneIds;  // id and serial, in order of finishing
    };

    void freeId(uint32_t id) { freeIds.push_back(id); }

    std::shared_ptr<Shared> shared_;
    std::map<uint32_t, KTimerData> activeTimers;
    std::map<uint32_t, KTimerData> pendingTimers;
    std::vector<uint32_t> freeIds;
    uint64_t nextSerial_ = 1;
};

}  // namespace kcom
