/*
 * Runs one update callback per target in priority order, then the keyed timers, on each call to
 * update(). The live lists keep their size during a pass: entries added by callbacks wait in the
 * pending lists, and removed ones are only marked dead. When the pass ends, compact() drops the
 * dead entries and the pending ones are merged in, so an entry added by a callback first runs in
 * the next pass.
 */
#include "engine/core/Scheduler.h"

#include <algorithm>

namespace engine {

Scheduler::Scheduler() {
    updates_.reserve(1024);
    spareUpdates_.reserve(1024);
    pendingUpdates_.reserve(256);
    timers_.reserve(64);
    updateByTarget_.reserve(1024);
}

// The lookup maps are declared after mapNodes_ and so destroyed before it, which lets them give
// their nodes back to a live recycler.
Scheduler::~Scheduler() = default;

void Scheduler::scheduleUpdate(void* target, int priority, bool paused, Callback cb) {
    auto it = updateByTarget_.find(target);
    if (it != updateByTarget_.end()) {
        UpdateEntry* e = it->second;
        if (e->priority == priority && !updating_) {
            e->cb = std::move(cb);
            e->paused = paused;
            return;
        }
        // A new priority needs a new position, and during a pass the old callback may be the one
        // running, so it must not be overwritten. The old entry is retired and a fresh one takes
        // over.
        e->dead = true;
        needsCompact_ = true;
        updateByTarget_.erase(it);
    }
    std::unique_ptr<UpdateEntry> e = takeEntry();
    *e = UpdateEntry{target, priority, paused, false, std::move(cb)};
    updateByTarget_[target] = e.get();
    if (updating_)
        pendingUpdates_.push_back(std::move(e));
    else
        insertUpdate(std::move(e));
}

std::unique_ptr<Scheduler::UpdateEntry> Scheduler::takeEntry() {
    if (spareUpdates_.empty()) return std::make_unique<UpdateEntry>();
    std::unique_ptr<UpdateEntry> e = std::move(spareUpdates_.back());
    spareUpdates_.pop_back();
    return e;
}

void Scheduler::recycle(std::unique_ptr<UpdateEntry> e) {
    e->cb = nullptr;  // lets go of what the callback holds now, not when the entry is reused
    e->target = nullptr;
    spareUpdates_.push_back(std::move(e));
}

void Scheduler::insertUpdate(std::unique_ptr<UpdateEntry> e) {
    // upper_bound lands after equal priorities, which keeps the order of scheduling: adding 0 to
    // {0, 0, 5} inserts at index 2.
    auto pos = std::upper_bound(updates_.begin(), updates_.end(), e->priority,
                                [](int p, const std::unique_ptr<UpdateEntry>& x) { return p < x->priority; });
    updates_.insert(pos, std::move(e));
}

void Scheduler::unscheduleUpdate(void* target) {
    auto it = updateByTarget_.find(target);
    if (it == updateByTarget_.end()) return;
    it->second->dead = true;
    updateByTarget_.erase(it);
    needsCompact_ = true;
    if (!updating_) compact();
}

bool Scheduler::isUpdateScheduled(void* target) const {
    return updateByTarget_.count(target) != 0;
}

void Scheduler::schedule(Callback cb, void* target, const std::string& key, float interval, unsigned repeat,
                         float delay, bool paused) {
    // Leaves elapsed and timesFired alone, so a timer rescheduled outside a pass goes on with its
    // current wait and its count of firings.
    auto apply = [&](TimerEntry& t) {
        t.interval = interval;
        t.delay = delay;
        t.repeat = repeat;
        t.cb = std::move(cb);
        t.paused = paused;
    };
    for (auto* list : {&timers_, &pendingTimers_})
        for (auto& t : *list)
            if (!t->dead && t->target == target && t->key == key) {
                if (!updating_) {
                    apply(*t);  // rescheduling the same key only updates it
                    return;
                }
                t->dead = true;  // it may be the callback now running: replace it after the pass
                needsCompact_ = true;
            }
    auto t = std::make_unique<TimerEntry>(
        TimerEntry{target, key, interval, delay, 0.f, repeat, 0, paused, false, std::move(cb)});
    if (updating_)
        pendingTimers_.push_back(std::move(t));
    else
        timers_.push_back(std::move(t));
}

void Scheduler::unschedule(const std::string& key, void* target) {
    for (auto* list : {&timers_, &pendingTimers_})
        for (auto& t : *list)
            if (t->target == target && t->key == key && !t->dead) {
                t->dead = true;
                needsCompact_ = true;
            }
    if (!updating_) compact();
}

bool Scheduler::isScheduled(const std::string& key, void* target) const {
    for (auto* list : {&timers_, &pendingTimers_})
        for (auto& t : *list)
            if (!t->dead && t->target == target && t->key == key) return true;
    return false;
}

void Scheduler::unscheduleAllForTarget(void* target) {
    unscheduleUpdate(target);
    for (auto* list : {&timers_, &pendingTimers_})
        for (auto& t : *list)
            if (t->target == target && !t->dead) {
                t->dead = true;
                needsCompact_ = true;
            }
    pausedTargets_.erase(target);
    if (!updating_) compact();
}

void Scheduler::unscheduleAll() {
    for (auto& e : updates_) e->dead = true;
    for (auto& e : pendingUpdates_) e->dead = true;
    for (auto& t : timers_) {
        t->dead = true;
    }
    for (auto& t : pendingTimers_) t->dead = true;
    updateByTarget_.clear();
    pausedTargets_.clear();
    needsCompact_ = true;
    if (!updating_) compact();
}

void Scheduler::setTargetPaused(void* target, bool paused) {
    auto it = updateByTarget_.find(target);
    if (it != updateByTarget_.end()) it->second->paused = paused;
    for (auto* list : {&timers_, &pendingTimers_})
        for (auto& t : *list)
            if (t->target == target) t->paused = paused;
    // Remembers the pause for targets that have no update entry; isTargetPaused() asks the entry
    // first. schedule() does not look here, so a new timer starts with the flag its caller passes.
    if (paused)
        pausedTargets_[target] = true;
    else
        pausedTargets_.erase(target);
}

bool Scheduler::isTargetPaused(void* target) const {
    auto it = updateByTarget_.find(target);
    if (it != updateByTarget_.end()) return it->second->paused;
    return pausedTargets_.count(target) != 0;
}

size_t Scheduler::updateCount() const {
    return updateByTarget_.size();
}

// Closes the gaps in place without reordering, since insertUpdate() needs updates_ sorted: {A,
// dead, B} becomes {A, B} with kept at 2. It must not run during a pass, when update() is indexing
// these lists and the running callback may belong to a dead entry.
void Scheduler::compact() {
    if (!needsCompact_) return;
    size_t kept = 0;
    for (size_t i = 0; i < updates_.size(); ++i) {
        if (updates_[i]->dead)
            recycle(std::move(updates_[i]));
        else if (kept != i)
            updates_[kept++] = std::move(updates_[i]);
        else
            ++kept;
    }
    updates_.resize(kept);
    timers_.erase(std::remove_if(timers_.begin(), timers_.end(), [](const auto& t) { return t->dead; }), timers_.end());
    needsCompact_ = false;
}

void Scheduler::update(float dt) {
    dt *= timeScale_;
    updating_ = true;

    // Index loops: callbacks may schedule (into the pending lists) or unschedule (marks dead).
    for (size_t i = 0; i < updates_.size(); ++i) {
        UpdateEntry* e = updates_[i].get();
        if (e->dead || e->paused) continue;
        e->cb(dt);  // entries are only freed after the pass
    }

    for (size_t i = 0; i < timers_.size(); ++i) {
        TimerEntry* t = timers_[i].get();
        if (t->dead || t->paused) continue;
        t->elapsed += dt;
        // The first firing waits for delay and later ones for interval, so a delay of 0 fires in
        // the first pass. With delay 1, interval 0.5 and repeat 2 the timer fires three times, at
        // about 1, 1.5 and 2 seconds.
        float due = t->timesFired == 0 ? t->delay : t->interval;
        if (t->elapsed < due) continue;
        float fired = t->elapsed;
        // Time past the due point is not carried into the next wait; the callback receives it as
        // part of its dt.
        t->elapsed = 0.f;
        bool last = t->repeat != kRepeatForever && t->timesFired >= t->repeat;
        ++t->timesFired;
        // Retired before the call, so inside its last callback the timer no longer counts as
        // scheduled, and scheduling the same key there adds a new one.
        if (last) {
            t->dead = true;
            needsCompact_ = true;
        }
        t->cb(fired);
    }

    updating_ = false;
    compact();
    // Entries unscheduled in the same pass that added them never reach the live lists.
    for (auto& e : pendingUpdates_) {
        if (e->dead)
            recycle(std::move(e));
        else
            insertUpdate(std::move(e));
    }
    pendingUpdates_.clear();
    for (auto& t : pendingTimers_)
        if (!t->dead) timers_.push_back(std::move(t));
    pendingTimers_.clear();
}

}  // namespace engine
