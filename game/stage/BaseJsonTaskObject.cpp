/*
 * Turns the JSON of one stage task into a BaseJsonTaskObject and stops with a ScriptError at the
 * first value it cannot accept. parseJsonTask and readChild both enter parseTask, which reads
 * name, time and the shared keys, then branches on the task kind; the read helpers find a key and
 * hand it to an as-function that checks its JSON type and range. Stage-wide values go to the one
 * StageMapSettings passed down through nested children. strToVal offers the same value conversion
 * on its own, but its errors carry no key.
 */
#include "game/stage/BaseJsonTaskObject.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <map>
#include <vector>

#include "game/app/GameUtils.h"

namespace kavro {

namespace {

using json = nlohmann::json;

std::string quoted(const std::string& key) {
    return "\"" + key + "\"";
}

// Short enough for one message line.
std::string shown(const json& value) {
    // The replace handler keeps dump from throwing on invalid UTF-8, which would hide the error
    // being reported. A text over 40 bytes becomes 37 bytes plus three dots, so 40 again.
    std::string text = value.dump(-1, ' ', false, json::error_handler_t::replace);
    if (text.size() > 40) text = text.substr(0, 37) + "...";
    return text;
}

[[noreturn]] void fail(const std::string& path, const std::string& why) {
    throw ScriptError(path + ": " + why);
}

// Returns a pointer into task, valid only as long as task is alive and unchanged. A key present
// with the value null is found, so the type check refuses it instead of treating it as absent.
const json* find(const json& task, const char* key) {
    auto it = task.find(key);
    return it == task.end() ? nullptr : &*it;
}

const json& require(const json& task, const char* key) {
    const json* value = find(task, key);
    if (!value) fail(quoted(key), "missing");
    return *value;
}

float asNumber(const json& value, const std::string& path) {
    if (!value.is_number()) fail(path, "expected a number, got " + shown(value));
    // A JSON number beyond float range, such as 1e300, does not survive the narrowing as a finite
    // value, so the check follows the conversion.
    float number = value.get<float>();
    if (!std::isfinite(number)) fail(path, "number " + shown(value) + " is out of range");
    return number;
}

// Any JSON number, truncated toward zero, as the typed read of an integer does; but never outside 32 bits.
int32_t asInteger(const json& value, const std::string& path) {
    if (!value.is_number()) fail(path, "expected an integer, got " + shown(value));
    // A double holds every 32-bit integer exactly, and any integer it would round is far outside
    // the range tested below. Reading by stored kind keeps a large unsigned value from turning
    // negative first. 2.9 becomes 2, -2.9 becomes -2 and 3000000000 is refused.
    double number = value.is_number_float()      ? std::trunc(value.get<double>())
                    : value.is_number_unsigned() ? static_cast<double>(value.get<uint64_t>())
                                                 : static_cast<double>(value.get<int64_t>());
    // Written as a negated test so that NaN, which fails both comparisons, is refused too.
    if (!(number >= std::numeric_limits<int32_t>::min() && number <= std::numeric_limits<int32_t>::max()))
        fail(path, "integer " + shown(value) + " is out of range");
    return static_cast<int32_t>(number);
}

bool asBool(const json& value, const std::string& path) {
    if (!value.is_boolean()) fail(path, "expected true or false, got " + shown(value));
    return value.get<bool>();
}

std::string asString(const json& value, const std::string& path) {
    if (!value.is_string()) fail(path, "expected a string, got " + shown(value));
    return value.get<std::string>();
}

// Empty `why` on success.
float toValue(const json& value, std::string& why) {
    if (value.is_number()) {
        float number = value.get<float>();
        if (!std::isfinite(number)) why = "number " + shown(value) + " is out of range";
        return number;
    }
    if (!value.is_string()) {
        why = "expected a number or a screen-relative string like \"0.5*w\", got " + shown(value);
        return 0.f;
    }
    const std::string& text = value.get_ref<const std::string&>();
    // Split at every "*", empty pieces kept: "0.5*" is half a screen height, "*w" is 0, "0.5**w" reads its
    // empty second piece as the height.
    const size_t star = text.find('*');
    if (star == std::string::npos) {
        why = shown(value) + " is not a screen-relative value like \"0.5*w\" or \"0.3*h\"";
        return 0.f;
    }
    const size_t next = text.find('*', star + 1);
    // For "0.5*w" star is 3 and the axis is "w"; for "0.5**w" next is 4 and the axis has length 4
    // - 3 - 1 = 0. A third piece, as in "0.5*w*2", is ignored.
    const std::string axis = text.substr(star + 1, next == std::string::npos ? std::string::npos : next - star - 1);
    // The C library's reading: blanks skipped, stops at the first character that is not part of a number,
    // 0 when nothing is readable.
    const float number = static_cast<float>(std::strtod(text.substr(0, star).c_str(), nullptr));
    // With a screen width of 1000, "0.5*w" gives 500. Only an exact lower-case "w" selects the
    // width; "W" or " w" uses the height.
    const float factor = axis == "w" ? GameUtils::SCREEN_W : GameUtils::SCREEN_H;
    const float result = number * factor;
    if (!std::isfinite(result)) why = shown(value) + " is out of range";
    return result;
}

float asValue(const json& value, const std::string& path) {
    std::string why;
    float result = toValue(value, why);
    if (!why.empty()) fail(path, why);
    return result;
}

// An absent key leaves out untouched, which is how the defaults of a new record survive;
// readInteger, readBool, readValue and readPoint do the same.
void readNumber(const json& task, const char* key, float& out) {
    if (const json* value = find(task, key)) out = asNumber(*value, quoted(key));
}

void readInteger(const json& task, const char* key, int32_t& out) {
    if (const json* value = find(task, key)) out = asInteger(*value, quoted(key));
}

void readBool(const json& task, const char* key, bool& out) {
    if (const json* value = find(task, key)) out = asBool(*value, quoted(key));
}

void readValue(const json& task, const char* key, float& out) {
    if (const json* value = find(task, key)) out = asValue(*value, quoted(key));
}

void readPoint(const json& task, const char* key, engine::Vec2& out) {
    const json* point = find(task, key);
    if (!point) return;
    const std::string path = quoted(key);
    if (!point->is_object()) fail(path, "expected an object with \"x\" and \"y\", got " + shown(*point));
    auto coordinate = [&](const char* axis) {
        const json* value = find(*point, axis);
        if (!value) fail(path + "." + quoted(axis), "missing");
        return asValue(*value, path + "." + quoted(axis));
    };
    // Both coordinates are read before out is assigned, so a bad y cannot leave a half-changed
    // point.
    const float x = coordinate("x");
    const float y = coordinate("y");
    out = engine::Vec2(x, y);
}

int32_t lookUp(const std::map<std::string, int32_t>& table, const json& value, const char* key, const char* what) {
    const std::string name = asString(value, quoted(key));
    auto it = table.find(name);
    if (it == table.end()) fail(quoted(key), std::string("unknown ") + what + " \"" + name + "\"");
    return it->second;
}

void readFormation(const json& task, BaseJsonTaskObject& out) {
    readValue(task, "vDis", out.vDis);
    readValue(task, "hDis", out.hDis);
    readInteger(task, "row", out.row);
    readInteger(task, "col", out.col);
    readInteger(task, "itemIndex", out.itemIndex);
    readBool(task, "isRandom", out.isRandom);
}

// Declared ahead because readChild and parseTask call each other.
void parseTask(const json& task, BaseJsonTaskObject& out, StageMapSettings& map, int depth);

void readChild(const json& task, BaseJsonTaskObject& out, StageMapSettings& map, int depth) {
    const json& child = require(task, "childTask");
    if (!child.is_object()) fail(quoted("childTask"), "expected a task object, got " + shown(child));
    // The outermost task has depth 0, so a chain of 32 children is read, and a task at depth 32
    // that needs another child fails.
    if (depth >= MAX_CHILD_DEPTH)
        fail(quoted("childTask"), "child tasks nested deeper than " + std::to_string(MAX_CHILD_DEPTH));
    // A child already in the record is reused and written in place, so every holder of the shared
    // pointer sees the change.
    if (!out.childTask) out.childTask = std::make_shared<BaseJsonTaskObject>();
    try {
        parseTask(child, *out.childTask, map, depth + 1);
    } catch (const ScriptError& e) {
        // Each level puts its own key in front, so a grandchild without a time reports
        // "childTask"."childTask"."time": missing.
        throw ScriptError(quoted("childTask") + "." + e.what());
    }
}

void parseTask(const json& task, BaseJsonTaskObject& out, StageMapSettings& map, int depth) {
    using namespace InGameTasks;
    if (!task.is_object()) throw ScriptError("expected a task object, got " + shown(task));

    const json& name = require(task, "name");
    out.name = asString(name, quoted("name"));
    out.time = asNumber(require(task, "time"), quoted("time"));
    out.type = static_cast<InGameTask>(lookUp(initTaskMap(), name, "name", "task kind"));

    // Unlike the keys read through the helpers, an absent itemType overwrites the field with NONE;
    // objType below behaves the same.
    const json* item = find(task, "itemType");
    out.itemType = static_cast<KGameItemType>(
        item ? lookUp(KGameItemTypes::initItemMap(), *item, "itemType", "item kind") : KGameItemTypes::NONE);

    readNumber(task, "scaleDur", out.scaleDur);
    readNumber(task, "scaleDelay", out.scaleDelay);
    readNumber(task, "startScale", out.startScale);
    readNumber(task, "endScale", out.endScale);
    readInteger(task, "zOrder", out.zOrder);

    // The four kinds named here return at once, so movement and easing keys in their task are
    // neither read nor checked.
    switch (out.type) {
        case CREATE_BOSS_STAGE:
            return;
        case CREATE_CHARACTER:
            out.hp = asNumber(require(task, "hp"), quoted("hp"));
            return;
        case CREATE_MAP: {
            // All three first, so that a bad one leaves the stage's settings as they were.
            std::string tileName = asString(require(task, "tileName"), quoted("tileName"));
            int32_t frames = asInteger(require(task, "tileTotalFrame"), quoted("tileTotalFrame"));
            float minutes = asNumber(require(task, "minutes"), quoted("minutes"));
            map.tileName = std::move(tileName);
            map.tileTotalFrame = frames;
            map.minutes = minutes;
            return;
        }
        case MESSAGE:
            out.msgId = asString(require(task, "msgId"), quoted("msgId"));
            out.duration = asNumber(require(task, "duration"), quoted("duration"));
            return;
        default:
            break;
    }

    const json* object = find(task, "objType");
    out.objType = static_cast<InGameObjectType>(
        object ? lookUp(InGameObjectTypes::initObjectMap(), *object, "objType", "object kind")
               : InGameObjectTypes::NONE);

    readBool(task, "autoItem", out.autoItem);
    readBool(task, "fixDir", out.fixDir);
    readBool(task, "useEasing", out.useEasing);
    readNumber(task, "easeR0", out.easeR0);
    readNumber(task, "easeR1", out.easeR1);
    readNumber(task, "easeR2", out.easeR2);
    readNumber(task, "easeDur", out.easeDur);
    readPoint(task, "p1", out.p1);
    readPoint(task, "p2", out.p2);
    readInteger(task, "slotIndex", out.slotIndex);
    readValue(task, "d0", out.d0);
    readValue(task, "d1", out.d1);
    readNumber(task, "r0", out.r0);
    readNumber(task, "r1", out.r1);
    readNumber(task, "r2", out.r2);
    readValue(task, "moveSpeed", out.moveSpeed);
    readNumber(task, "rotSpeed", out.rotSpeed);

    switch (out.type) {
        case CREATE_OBJ_STRAIGHT:
            readValue(task, "expandDis", out.expandDis);
            // p1 and p2 must already be read, as they are rewritten in the record. With u = (1, 0)
            // and expandDis 50, the points (100, 0) and (300, 0) become (50, 0) and (350, 0). Zero
            // or a negative distance leaves the path alone.
            if (out.expandDis > 0.f) {
                // Lengthened at both ends so that the object enters and leaves off screen.
                engine::Vec2 u;
                GameUtils::normallize(out.p1, out.p2, u);
                out.p1 = out.p1 - u * out.expandDis;
                out.p2 = out.p2 + u * out.expandDis;
            }
            break;
        case CREATE_ARROWS_STRAIGHT:
            readFormation(task, out);
            break;
        case CREATE_TEAM_PATH:
            readFormation(task, out);
            readChild(task, out, map, depth);
            break;
        case MULTI_TASK:
            readNumber(task, "delay", out.delay);
            readInteger(task, "loopCount", out.loopCount);
            readChild(task, out, map, depth);
            break;
        default:
            break;
    }
}

}  // namespace

float strToVal(const nlohmann::json& value) {
    std::string why;
    // toValue reports failure only through why; what it returns in that case must not be used.
    float result = toValue(value, why);
    if (!why.empty()) throw ScriptError(why);
    return result;
}

void parseJsonTask(const nlohmann::json& task, BaseJsonTaskObject& out, StageMapSettings& map) {
    parseTask(task, out, map, 0);
}

}  // namespace kavro
