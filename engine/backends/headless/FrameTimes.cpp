/*
 * Times each frame between beginFrame() and endFrame() on the steady clock and keeps the results
 * in memory until write() puts them out as text, one line a frame: duration, scene number, start.
 */
#include "engine/backends/headless/FrameTimes.h"

#include <cstdio>
#include <cstdlib>

#include "engine/core/Log.h"

namespace engine {

FrameTimes::FrameTimes() {
    if (const char* path = std::getenv("BRONTEL_FRAME_TIMES")) path_ = path;
    // An hour of frames at 60 Hz, so a stage run never grows the list while it is timed.
    if (enabled()) entries_.reserve(60 * 3600);
}

void FrameTimes::beginFrame() {
    if (!enabled()) return;
    start_ = std::chrono::steady_clock::now();
    open_ = true;
}

void FrameTimes::endFrame(const Scene* running) {
    // Without a matching beginFrame() nothing is recorded, so a second call in a row adds no
    // entry.
    if (!open_) return;
    open_ = false;
    auto micros = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start_);
    // Numbers runs, not scenes: frames of A, A, B, A get n, n, n+1, n+2.
    if (running != lastScene_) {
        lastScene_ = running;
        ++sceneSerial_;
    }
    // Counted from the steady clock's own epoch, so only differences between starts mean anything.
    auto start = std::chrono::duration_cast<std::chrono::microseconds>(start_.time_since_epoch());
    entries_.push_back(Entry{static_cast<uint32_t>(micros.count()), sceneSerial_, static_cast<int64_t>(start.count())});
}

void FrameTimes::write() {
    if (!enabled()) return;
    std::FILE* f = std::fopen(path_.c_str(), "w");
    if (!f) {
        Log::error("cannot write frame times to '%s'", path_.c_str());
    } else {
        for (const Entry& e : entries_)
            std::fprintf(f, "%u %u %lld\n", e.micros, e.scene, static_cast<long long>(e.start));
        std::fclose(f);
    }
    // Dropped after a failed open too.
    path_.clear();
}

}  // namespace engine
