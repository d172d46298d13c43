#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace engine {

class Scene;

// Wall-clock cost of every frame step (input, update, tasks, render), written
// to the file named by BRONTEL_FRAME_TIMES when the backend closes: one line a
// frame, "microseconds scene start", where scene counts the running scenes seen
// so far and start is the steady clock in microseconds (to line up with a profile).
// The benchmarks read it; a run without the variable measures nothing.
class FrameTimes {
public:
    FrameTimes();

    bool enabled() const { return !path_.empty(); }
    void beginFrame();
    void endFrame(const Scene* running);
    // Writes the file once; later calls do nothing.
    void write();

private:
    struct Entry {
        uint32_t micros;
        uint32_t scene;
        int64_t start;
    };
    std::string path_;
    std::vector<Entry> entries_;
    std::chrono::steady_clock::time_point start_;
    const Scene* lastScene_ = nullptr;
    uint32_t sceneSerial_ = 0;
    bool open_ = false;
};

}  // namespace engine
