#pragma once

#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

#include "engine/core/Math.h"
#include "game/stage/InGameObjectType.h"
#include "game/stage/InGameTask.h"
#include "game/stage/KGameItemType.h"

namespace kavro {

// One task of a stage script, read once before the stage starts so that the runner never touches JSON.
// A new record holds the defaults of a task object that gives only "name" and "time".
struct BaseJsonTaskObject {
    float time = 0.f;
    InGameTask type = InGameTasks::NONE;
    std::string name;
    KGameItemType itemType = KGameItemTypes::NONE;
    float scaleDur = 0.f;
    float scaleDelay = 0.f;
    float startScale = 0.f;
    float endScale = 0.f;
    int32_t zOrder = 0;  // 0 keeps the layer's default
    std::string msgId;
    float duration = 0.f;
    float hp = 0.f;
    InGameObjectType objType = InGameObjectTypes::NONE;
    bool autoItem = false;
    bool fixDir = false;
    bool useEasing = false;
    float expandDis = 0.f;
    float easeR0 = 2.f;
    float easeR1 = 0.5f;
    float easeR2 = 2.f;
    float easeDur = 0.5f;
    engine::Vec2 p1;
    engine::Vec2 p2;
    int32_t slotIndex = 0;
    float d0 = 0.f;
    float d1 = 0.f;
    float r0 = 0.f;
    float r1 = 0.f;
    float r2 = 0.f;
    float moveSpeed = 1.f;  // up to 1 a factor of the object's own speed, above 1 pixels per second
    float rotSpeed = 0.f;
    float vDis = 0.f;
    float hDis = 0.f;
    int32_t row = 0;
    int32_t col = 0;
    int32_t itemIndex = 0;
    bool isRandom = false;
    float delay = 0.f;
    int32_t loopCount = 1;
    // Shared on copy: a formation moves its child's p1 for each member, and timers refer to it.
    std::shared_ptr<BaseJsonTaskObject> childTask;
};

// What CREATE_MAP tasks set for the whole stage run: the last one read wins, nested children included.
struct StageMapSettings {
    std::string tileName;
    int32_t tileTotalFrame = 0;
    float minutes = 0.f;
};

// A task object that does not follow the script format. The text names the offending key, with the keys of
// enclosing child tasks before it.
class ScriptError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Child tasks nested deeper than this are refused rather than read by unbounded recursion.
constexpr int MAX_CHILD_DEPTH = 32;

// A "value" key: a JSON number as it is, or "<number>*<letter>": the number times the screen width for "w",
// times the screen height for any other letter (GameUtils::SCREEN_W / SCREEN_H at the time of the call).
// Throws ScriptError for anything else, including a string without "*".
float strToVal(const nlohmann::json& value);

// Reads one task object into `out`, children included. Keys are read only for the kinds that use them; keys
// that are absent keep what `out` holds. Throws ScriptError on a missing required key, a key of the wrong JSON
// type or a kind name not in its table; `out` and `map` may then be partly written.
void parseJsonTask(const nlohmann::json& task, BaseJsonTaskObject& out, StageMapSettings& map);

}  // namespace kavro
