/*
 * Turns script text into touches sorted by frame. parse() checks each line and passes it to add(),
 * and forFrame() then walks the list once, with next_ marking the first touch not yet replayed.
 */
#include "engine/backends/headless/TouchScript.h"

#include <algorithm>
#include <sstream>

#include "engine/platform/FileUtils.h"

namespace engine {

bool TouchScript::loadFile(const std::string& path, std::string& error) {
    std::string text, why;
    if (!FileUtils::readRegularFile(path, text, &why, MAX_SCRIPT_BYTES)) {
        error = "cannot read touch script " + path + " (" + why + ")";
        return false;
    }
    return parse(text, path, error);
}

// Stops at the first bad line; touches from the lines before it have already been added.
bool TouchScript::parse(const std::string& text, const std::string& sourceName, std::string& error) {
    std::istringstream lines(text);
    std::string line;
    int lineNo = 0;
    while (std::getline(lines, line)) {
        ++lineNo;
        auto hash = line.find('#');
        if (hash != std::string::npos) line.erase(hash);
        std::istringstream ls(line);
        std::string phase;
        ScriptedTouch t;
        if (!(ls >> t.frame)) {
            // No number is fine on a line that is blank or held only a comment; anything else is
            // an error.
            if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
            error = sourceName + ":" + std::to_string(lineNo) + ": expected a frame number";
            return false;
        }
        if (!(ls >> phase >> t.location.x >> t.location.y)) {
            error = sourceName + ":" + std::to_string(lineNo) + ": expected <frame> <phase> <x> <y> [id]";
            return false;
        }
        if (phase == "down")
            t.phase = TouchPhase::BEGAN;
        else if (phase == "move")
            t.phase = TouchPhase::MOVED;
        else if (phase == "up")
            t.phase = TouchPhase::ENDED;
        else if (phase == "cancel")
            t.phase = TouchPhase::CANCELLED;
        else {
            error = sourceName + ":" + std::to_string(lineNo) + ": unknown phase '" + phase + "'";
            return false;
        }
        int id = 0;
        // The id is optional: without one the touch keeps id 0.
        if (ls >> id) t.id = id;
        add(t);
    }
    return true;
}

// The search starts at next_, so replayed touches are never shifted. With frames 5, 5, 9 waiting,
// a new 5 goes in before the 9. A touch for a frame already past lands at next_ and goes out on
// the next forFrame() call.
void TouchScript::add(const ScriptedTouch& t) {
    // Keep frame order, stable for events of one frame.
    auto pos = std::upper_bound(events_.begin() + static_cast<std::ptrdiff_t>(next_), events_.end(), t.frame,
                                [](uint64_t f, const ScriptedTouch& e) { return f < e.frame; });
    events_.insert(pos, t);
}

}  // namespace engine
