#include "game/app/KTimerManager.h"

#include <algorithm>
#include <thread>

namespace kcom {

KTimerManager KTimerManager::_instance;

KTimerManager::KTimerManager() : shared_(std::make_shared<Shared>()) {
    freeIds.reserve(ID_COUNT);
    for (uint32_t id = 0; id < ID_COUNT; ++id) freeIds.push_back(id);
    shared_->doneIds.reserve(16);
}

KTimerManager::~KTimerManager() = default;

bool KTimerManager::isFree(uint32_t id) const {
    return std::find(freeIds.begin(), freeIds.end(), id) != freeIds.end();
}

uint32_t KTimerManager::setTimeout(float delay, std::function<void()> callback, std::function<void(int)> doneCallback,
                                   int repeat, bool inThread) {
    if (freeIds.empty()) return 0;
    const uint32_t id = freeIds.back();
    freeIds.pop_back();
    KTimerData t;
    t.repeatCount = repeat;
    t.remaining = delay;
    t.interval = delay;
    t.hasCallback = static_cast<bool>(callback);
    t.hasDoneCallback = static_cast<bool>(doneCallback);
    t.inThread = inThread;
    t.callback = std::move(callback);
    t.doneCallback = std::move(doneCallback);
    t.serial = nextSerial_++;
    pendingTimers[id] = std::move(t);
    return id;
}

void KTimerManager::clearTimeout(uint32_t id) {
    auto p = pendingTimers.find(id);
    if (p != pendingTimers.end()) {
        pendingTimers.erase(p);
        freeId(id);
        return;
    }
    auto a = activeTimers.find(id);
    if (a != activeTimers.end()) a->second.cancelled = true;
}

void KTimerManager::clearAll() {
    pendingTimers.clear();
    activeTimers.clear();
    // Every id is free again. Handing them out in a new manager's order keeps the order in which a scene's
    // timers are visited independent of what earlier scenes did with theirs (a replayed stage meets the same).
    freeIds.clear();
    for (uint32_t id = 0; id < ID_COUNT; ++id) freeIds.push_back(id);
}

void KTimerManager::update(float dt) {
    for (auto& e : pendingTimers) activeTimers.emplace(e.first, std::move(e.second));
    pendingTimers.clear();

    // Callbacks may clear timers (or all of them): look the next entry up afresh after each visit.
    for (auto it = activeTimers.begin(); it != activeTimers.end();) {
        const uint32_t id = it->first;
        KTimerData& t = it->second;
        if (t.cancelled) {
            it = activeTimers.erase(it);
            freeId(id);
            continue;
        }
        if (t.finished || t.remaining > 0.f) {
            if (!t.finished) t.remaining -= dt;
            ++it;
            continue;
        }
        --t.repeatCount;
        const bool last = t.repeatCount <= 0;
        if (last)
            t.finished = true;
        else
            t.remaining = t.interval;
        const uint64_t serial = t.serial;
        // One thread (a browser page): an in-thread timer runs on the main thread like any other.
        if (t.hasCallback && t.inThread && BRONTEL_THREADS) {
            std::thread([callback = t.callback, shared = shared_, id, serial, last]() {
                callback();
                if (!last) return;
                std::lock_guard<std::mutex> lock(shared->mutex);
                shared->doneIds.emplace_back(id, serial);
            }).detach();
        } else {
            if (t.hasCallback) {
                // Moved out while it runs (the callback may clear its own entry), and back if the entry stays.
                std::function<void()> callback = std::move(t.callback);
                callback();
                auto again = activeTimers.find(id);
                if (again != activeTimers.end() && again->second.serial == serial)
                    again->second.callback = std::move(callback);
            }
            if (last) {
                std::lock_guard<std::mutex> lock(shared_->mutex);
                shared_->doneIds.emplace_back(id, serial);
            }
        }
        it = activeTimers.upper_bound(id);
    }

    std::lock_guard<std::mutex> lock(shared_->mutex);
    auto& done = shared_->doneIds;
    while (!done.empty()) {
        const auto [id, serial] = done.back();
        done.pop_back();
        auto it = activeTimers.find(id);
        // Cleared (or cleared and handed out again) while its thread still ran: not ours to free any more.
        if (it == activeTimers.end() || it->second.serial != serial) continue;
        freeId(id);
        // Erased before the call, so a clearAll() inside the done callback cannot free the id a second time.
        KTimerData copy = std::move(it->second);
        activeTimers.erase(it);
        if (copy.hasDoneCallback) copy.doneCallback(static_cast<int>(id));
    }
}

}  // namespace kcom
