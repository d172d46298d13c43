#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/input/Touch.h"

namespace engine {

// Touches to replay at given frames. Text form, one event a line:
//   <frame> <down|move|up|cancel> <x> <y> [touch id]
// with x and y in design units; '#' starts a comment.
struct ScriptedTouch {
    uint64_t frame = 0;
    TouchPhase phase = TouchPhase::BEGAN;
    int id = 0;
    Vec2 location;
};

class TouchScript {
public:
    // A script of an hour's touches on every frame is well under this.
    static constexpr size_t MAX_SCRIPT_BYTES = 16u << 20;

    // False with a message naming the file and line on a malformed script.
    bool loadFile(const std::string& path, std::string& error);
    bool parse(const std::string& text, const std::string& sourceName, std::string& error);

    void add(const ScriptedTouch& t);
    // Events due at `frame`, in script order.
    template <typename F>
    void forFrame(uint64_t frame, F&& fn) {
        while (next_ < events_.size() && events_[next_].frame <= frame) fn(events_[next_++]);
    }
    size_t size() const { return events_.size(); }
    bool finished() const { return next_ >= events_.size(); }

private:
    std::vector<ScriptedTouch> events_;
    size_t next_ = 0;
};

}  // namespace engine
