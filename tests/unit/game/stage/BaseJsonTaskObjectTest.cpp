/*
 * Exercises kavro::parseJsonTask and strToVal, which turn a JSON task into a BaseJsonTaskObject,
 * with map settings going to a separate StageMapSettings. The tests go from single values through
 * defaults and the keys each kind reads to name tables, error messages and nested child tasks. The
 * TaskReading fixture fixes the global screen size, as screen-relative strings are scaled at the
 * moment of reading. It offers read() for tasks that must parse and errorOf() for those that may
 * be refused. Together the cases pin a two-sided rule: a key that a kind uses is checked strictly,
 * and a key that it does not use is ignored even when malformed.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "game/app/GameUtils.h"
#include "game/stage/BaseJsonTaskObject.h"
#include "game/stage/InGameTask.h"

namespace {

using json = nlohmann::json;
using kavro::BaseJsonTaskObject;
using kavro::ScriptError;
using kavro::StageMapSettings;
namespace K = kavro::InGameTasks;

// The expected numbers further down are worked from these two: 0.5*w is 540, 0.5*h is 960 and
// 1.1*h is 2112.
constexpr float W = 1080.f;
constexpr float H = 1920.f;

// The reader scales by the screen size of the moment; every case runs on a 1080 x 1920 screen.
class TaskReading : public ::testing::Test {
protected:
    // The screen size is global to the process, so the old values must be read before they are
    // replaced. TearDown puts them back even when a test has set another size of its own.
    void SetUp() override {
        savedW_ = kavro::GameUtils::SCREEN_W;
        savedH_ = kavro::GameUtils::SCREEN_H;
        setScreen(W, H);
    }
    void TearDown() override { setScreen(savedW_, savedH_); }

    static void setScreen(float w, float h) {
        kavro::GameUtils::SCREEN_W = w;
        kavro::GameUtils::SCREEN_H = h;
    }

    // Writes map settings into the fixture's map, so they can be checked after the call. A
    // ScriptError is not caught here and fails the test.
    BaseJsonTaskObject read(const std::string& text) {
        BaseJsonTaskObject record;
        kavro::parseJsonTask(json::parse(text), record, map);
        return record;
    }
    // The reader's message, or "" when the task reads.
    std::string errorOf(const std::string& text) {
        BaseJsonTaskObject record;
        // A throwaway target, so that a read that fails halfway leaves the fixture's map alone.
        StageMapSettings scratch;
        try {
            // Only ScriptError counts as a refusal. A JSON syntax error in the test's own text is
            // another exception type, so it escapes and fails the test instead of passing for a
            // refusal.
            kavro::parseJsonTask(json::parse(text), record, scratch);
        } catch (const ScriptError& e) {
            return e.what();
        }
        return std::string();
    }

    // Filled by read(); it stays at its defaults until a CREATE_MAP task is read.
    StageMapSettings map;

private:
    float savedW_ = 0.f;
    float savedH_ = 0.f;
};

// --- value forms --------------------------------------------------------------------------------

TEST_F(TaskReading, ValueFormsScaleByWidthOnlyForALowercaseW) {
    struct Case {
        json value;
        float expected;
    };
    const Case cases[] = {
        {3, 3.f},
        {-2.5, -2.5f},
        {0, 0.f},
        {"0.5*w", 0.5f * W},
        {"1.1*h", static_cast<float>(1.1) * H},
        {"-0.2*w", static_cast<float>(-0.2) * W},
        {"2*w", 2.f * W},
        // Any other letter, or anything that is not exactly "w", means the height.
        {"0.5*W", 0.5f * H},
        {"0.5*x", 0.5f * H},
        {"0.5* w", 0.5f * H},
        {"0.5*wide", 0.5f * H},
        // The number is read as the C library reads it.
        {" 0.25*w", 0.25f * W},
        {"0.5px*w", 0.5f * W},
        {"1e-1*w", static_cast<float>(0.1) * W},
        {"abc*w", 0.f},
        // Split at every "*" with empty pieces kept: the axis is the piece right after the first one.
        {"0.5*", 0.5f * H},
        {"*w", 0.f},
        {"0.5**w", 0.5f * H},
        {"0.5*w*h", 0.5f * W},
        {"***", 0.f},
    };
    // A JSON number is taken as it is, while a string is its number times one axis. For example
    // 0.5**w splits into 0.5, an empty piece and w; the axis is the empty piece, which is not w,
    // so the result is half the height, 960.
    for (const Case& c : cases) EXPECT_FLOAT_EQ(kavro::strToVal(c.value), c.expected) << c.value.dump();
}

TEST_F(TaskReading, ValueFormsReadTheScreenSizeOfTheMoment) {
    setScreen(720.f, 1600.f);
    // Were the size cached when the fixture was set up, these two would give 540 and 960 instead.
    EXPECT_FLOAT_EQ(kavro::strToVal("0.5*w"), 360.f);
    EXPECT_FLOAT_EQ(kavro::strToVal("0.5*h"), 800.f);
}

TEST_F(TaskReading, ValuesOutsideTheFormAreRefused) {
    // A string needs a "*"; a number that reads as infinite or not a number is refused too.
    const json cases[] = {"0.5", "", "w", "nan*w", "1e999*h", true, nullptr, json::object(), json::array({1})};
    // The first three strings have no star, the next two give a number that is not finite, and the
    // rest are neither number nor string. Compare abc*w above, which is accepted as 0: unreadable
    // digits are tolerated, a wrong shape is not.
    for (const json& value : cases) EXPECT_THROW(kavro::strToVal(value), ScriptError) << value.dump();
}

// --- defaults and the keys each kind reads ------------------------------------------------------

TEST_F(TaskReading, TaskWithOnlyNameAndTimeKeepsEveryDefault) {
    // CREATE_BOSS_STAGE reads just the keys common to all kinds, and the other three also read the
    // general ones. Both groups must treat everything but name and time as optional.
    for (const char* kind : {"CREATE_OBJ_SIDE_DOWN", "NONE", "CLEAR_STAGE", "CREATE_BOSS_STAGE"}) {
        SCOPED_TRACE(kind);
        BaseJsonTaskObject t = read(std::string(R"({"name": ")") + kind + R"(", "time": 3.5})");
        EXPECT_EQ(t.name, kind);
        EXPECT_FLOAT_EQ(t.time, 3.5f);
        EXPECT_EQ(t.itemType, 0);
        EXPECT_EQ(t.objType, 0);
        EXPECT_EQ(t.scaleDur, 0.f);
        EXPECT_EQ(t.scaleDelay, 0.f);
        EXPECT_EQ(t.startScale, 0.f);
        EXPECT_EQ(t.endScale, 0.f);
        EXPECT_EQ(t.zOrder, 0);
        EXPECT_EQ(t.moveSpeed, 1.f);  // the object's own speed
        EXPECT_EQ(t.easeR0, 2.f);
        EXPECT_EQ(t.easeR1, 0.5f);
        EXPECT_EQ(t.easeR2, 2.f);
        EXPECT_EQ(t.easeDur, 0.5f);
        EXPECT_EQ(t.loopCount, 1);
        EXPECT_EQ(t.delay, 0.f);
        EXPECT_FALSE(t.autoItem || t.fixDir || t.useEasing || t.isRandom);
        EXPECT_EQ(t.p1, engine::Vec2());
        EXPECT_EQ(t.p2, engine::Vec2());
        EXPECT_EQ(t.slotIndex, 0);
        EXPECT_EQ(t.d0 + t.d1 + t.r0 + t.r1 + t.r2 + t.rotSpeed + t.expandDis, 0.f);
        EXPECT_EQ(t.vDis + t.hDis, 0.f);
        EXPECT_EQ(t.row + t.col + t.itemIndex, 0);
        EXPECT_EQ(t.hp + t.duration, 0.f);
        EXPECT_TRUE(t.msgId.empty());
        EXPECT_FALSE(t.childTask);
    }
    // The same map was passed to all four reads, so one check after the loop covers them.
    EXPECT_TRUE(map.tileName.empty());
    EXPECT_EQ(map.tileTotalFrame, 0);
    EXPECT_EQ(map.minutes, 0.f);
}

// One task object carrying every key with a value that is not its default, read under each kind name:
// each kind takes exactly its own keys and leaves the others at their defaults.
TEST_F(TaskReading, EachKindReadsItsOwnKeysOnly) {
    // One bit for each group of keys that is read together. A case combines the groups its kind
    // must read, and the checks below derive every expected value from those bits.
    enum Keys {
        CHARACTER = 1 << 0,
        MESSAGE = 1 << 1,
        MAP = 1 << 2,
        GENERAL = 1 << 3,
        STRAIGHT = 1 << 4,
        FORMATION = 1 << 5,
        REPEAT = 1 << 6,
        CHILD = 1 << 7,
    };
    struct Case {
        const char* name;
        int32_t type;
        int keys;
    };
    // A new kind needs a row here with its number and key groups. The 0 for CREATE_BOSS_STAGE
    // means that nothing beyond the common keys is read, although the task carries them all.
    const Case cases[] = {
        {"NONE", 0, GENERAL},
        {"CREATE_OBJ_SIDE_DOWN", 1, GENERAL},
        {"CREATE_OBJ_SIDE_DOWN_2", 2, GENERAL},
        {"CREATE_OBJ_STRAIGHT", 3, GENERAL | STRAIGHT},
        {"CREATE_OBJ_STRAIGHT_2", 4, GENERAL},
        {"CREATE_OBJ_TOP_CURVE", 5, GENERAL},
        {"CREATE_OBJ_TOP_CURVE_2", 6, GENERAL},
        {"CREATE_BOSS_STAGE", 7, 0},
        {"CREATE_CHARACTER", 8, CHARACTER},
        {"CREATE_MAP", 9, MAP},
        {"CREATE_ARROWS_STRAIGHT", 10, GENERAL | FORMATION},
        {"CREATE_TEAM_PATH", 11, GENERAL | FORMATION | CHILD},
        {"MULTI_TASK", 12, GENERAL | REPEAT | CHILD},
        {"MESSAGE", 13, MESSAGE},
        {"CLEAR_STAGE", 14, GENERAL},
    };
    // No value equals its default, so a key that is read by mistake, or missed, shows up as a
    // difference. The child has its own time and objType but no itemType, to show that the
    // parent's is not passed down.
    json full = json::parse(R"({
        "time": 12.5, "itemType": "MISSILE_ITEM_2", "scaleDur": 0.25, "scaleDelay": 0.1, "startScale": 0.5,
        "endScale": 1.5, "zOrder": 7.9,
        "hp": 250, "msgId": "boss_warn", "duration": 3,
        "tileName": "map/map_3/tiles/frame_", "tileTotalFrame": 12, "minutes": 2.5,
        "objType": "HELI_2", "autoItem": true, "fixDir": true, "useEasing": true,
        "easeR0": 3, "easeR1": 0.25, "easeR2": 1.5, "easeDur": 0.75,
        "p1": {"x": "0.1*w", "y": 200}, "p2": {"x": 108, "y": "0.5*h"}, "slotIndex": 2,
        "d0": "0.25*h", "d1": 300, "r0": 45, "r1": 90, "r2": 180, "moveSpeed": "0.5*h", "rotSpeed": 120,
        "expandDis": 40,
        "vDis": "0.1*h", "hDis": "0.2*w", "row": 3, "col": 4, "itemIndex": 2, "isRandom": true,
        "delay": 0.4, "loopCount": 6,
        "childTask": {"name": "CREATE_OBJ_STRAIGHT_2", "time": 99, "objType": "MOB_3"}
    })");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the name changes between cases, so a difference in the result is due to the kind
        // alone.
        full["name"] = c.name;
        // Fresh targets for each kind; reusing them would let values from the previous kind pass
        // as read.
        BaseJsonTaskObject t;
        StageMapSettings m;
        kavro::parseJsonTask(full, t, m);

        // Read for every kind.
        EXPECT_EQ(t.type, c.type);
        EXPECT_EQ(t.name, c.name);
        EXPECT_FLOAT_EQ(t.time, 12.5f);
        EXPECT_EQ(t.itemType, 7);
        EXPECT_FLOAT_EQ(t.scaleDur, 0.25f);
        EXPECT_FLOAT_EQ(t.scaleDelay, 0.1f);
        EXPECT_FLOAT_EQ(t.startScale, 0.5f);
        EXPECT_FLOAT_EQ(t.endScale, 1.5f);
        EXPECT_EQ(t.zOrder, 7);  // integers truncate toward zero

        EXPECT_EQ(t.hp, (c.keys & CHARACTER) ? 250.f : 0.f);
        EXPECT_EQ(t.msgId, (c.keys & MESSAGE) ? "boss_warn" : "");
        EXPECT_EQ(t.duration, (c.keys & MESSAGE) ? 3.f : 0.f);
        EXPECT_EQ(m.tileName, (c.keys & MAP) ? "map/map_3/tiles/frame_" : "");
        EXPECT_EQ(m.tileTotalFrame, (c.keys & MAP) ? 12 : 0);
        EXPECT_EQ(m.minutes, (c.keys & MAP) ? 2.5f : 0.f);

        // Stored as bool because the masked value is 8, not 1, and it is compared with bool fields
        // below.
        const bool general = c.keys & GENERAL;
        EXPECT_EQ(t.objType, general ? 8 : 0);
        EXPECT_EQ(t.autoItem, general);
        EXPECT_EQ(t.fixDir, general);
        EXPECT_EQ(t.useEasing, general);
        EXPECT_FLOAT_EQ(t.easeR0, general ? 3.f : 2.f);
        EXPECT_FLOAT_EQ(t.easeR1, general ? 0.25f : 0.5f);
        EXPECT_FLOAT_EQ(t.easeR2, general ? 1.5f : 2.f);
        EXPECT_FLOAT_EQ(t.easeDur, general ? 0.75f : 0.5f);
        EXPECT_EQ(t.slotIndex, general ? 2 : 0);
        EXPECT_FLOAT_EQ(t.d0, general ? 0.25f * H : 0.f);
        EXPECT_FLOAT_EQ(t.d1, general ? 300.f : 0.f);
        EXPECT_FLOAT_EQ(t.r0, general ? 45.f : 0.f);
        EXPECT_FLOAT_EQ(t.r1, general ? 90.f : 0.f);
        EXPECT_FLOAT_EQ(t.r2, general ? 180.f : 0.f);
        EXPECT_FLOAT_EQ(t.moveSpeed, general ? 0.5f * H : 1.f);
        EXPECT_FLOAT_EQ(t.rotSpeed, general ? 120.f : 0.f);

        // The straight path is lengthened by expandDis at both ends along p1 -> p2 (straight up here).
        const bool straight = c.keys & STRAIGHT;
        EXPECT_FLOAT_EQ(t.expandDis, straight ? 40.f : 0.f);
        EXPECT_FLOAT_EQ(t.p1.x, general ? 0.1f * W : 0.f);
        // p1 is (108, 200) and p2 is (108, 960). The straight kind takes 40 off the first y,
        // giving 160, and adds 40 to the second, giving 1000; the other general kinds keep 200 and
        // 960.
        EXPECT_FLOAT_EQ(t.p1.y, general ? (straight ? 160.f : 200.f) : 0.f);
        EXPECT_FLOAT_EQ(t.p2.x, general ? 108.f : 0.f);
        EXPECT_FLOAT_EQ(t.p2.y, general ? 0.5f * H + (straight ? 40.f : 0.f) : 0.f);

        const bool formation = c.keys & FORMATION;
        EXPECT_FLOAT_EQ(t.vDis, formation ? 0.1f * H : 0.f);
        EXPECT_FLOAT_EQ(t.hDis, formation ? 0.2f * W : 0.f);
        EXPECT_EQ(t.row, formation ? 3 : 0);
        EXPECT_EQ(t.col, formation ? 4 : 0);
        EXPECT_EQ(t.itemIndex, formation ? 2 : 0);
        EXPECT_EQ(t.isRandom, formation);

        // Only MULTI_TASK reads these two. CREATE_TEAM_PATH also has a child but ignores both and
        // keeps a loop count of 1.
        EXPECT_FLOAT_EQ(t.delay, (c.keys & REPEAT) ? 0.4f : 0.f);
        EXPECT_EQ(t.loopCount, (c.keys & REPEAT) ? 6 : 1);

        // Both sides become bool because the CHILD bit is 128 when set. The test stops on a
        // mismatch, as the next lines look into the child.
        ASSERT_EQ(static_cast<bool>(t.childTask), static_cast<bool>(c.keys & CHILD));
        if (t.childTask) {
            EXPECT_EQ(t.childTask->type, K::CREATE_OBJ_STRAIGHT_2);
            EXPECT_EQ(t.childTask->objType, 3);
            EXPECT_FLOAT_EQ(t.childTask->time, 99.f);  // read, though the runner does not schedule by it
            EXPECT_EQ(t.childTask->itemType, 0);       // not inherited from the parent
        }
    }
}

TEST_F(TaskReading, StraightPathIsLengthenedOnlyByAPositiveDistance) {
    struct Case {
        const char* p1;
        const char* p2;
        const char* expandDis;
        engine::Vec2 expectedP1;
        engine::Vec2 expectedP2;
    };
    // Each end moves outward along the unit direction from p1 to p2. From (0, 0) to (30, 40) the
    // length is 50 and the direction (0.6, 0.8), so a distance of 10 moves both ends by (6, 8). A
    // distance of zero or less changes nothing, and neither does a path whose two points coincide,
    // as it has no direction.
    const Case cases[] = {
        {R"({"x": 0, "y": 0})", R"({"x": 0, "y": 100})", "50", {0.f, -50.f}, {0.f, 150.f}},
        {R"({"x": 0, "y": 0})", R"({"x": 30, "y": 40})", "10", {-6.f, -8.f}, {36.f, 48.f}},
        {R"({"x": 0, "y": 0})", R"({"x": 0, "y": 100})", R"("0.1*h")", {0.f, -192.f}, {0.f, 292.f}},
        {R"({"x": 0, "y": 0})", R"({"x": 0, "y": 100})", "0", {0.f, 0.f}, {0.f, 100.f}},
        {R"({"x": 0, "y": 0})", R"({"x": 0, "y": 100})", "-20", {0.f, 0.f}, {0.f, 100.f}},
        {R"({"x": 10, "y": 10})", R"({"x": 10, "y": 10})", "50", {10.f, 10.f}, {10.f, 10.f}},
    };
    for (const Case& c : cases) {
        // The distance is pasted in as raw JSON, which lets a case give either a bare number or a
        // quoted string such as 0.1*h, here 192.
        std::string text = std::string(R"({"name": "CREATE_OBJ_STRAIGHT", "time": 0, "p1": )") + c.p1 + R"(, "p2": )" +
                           c.p2 + R"(, "expandDis": )" + c.expandDis + "}";
        SCOPED_TRACE(text);
        BaseJsonTaskObject t = read(text);
        EXPECT_FLOAT_EQ(t.p1.x, c.expectedP1.x);
        EXPECT_FLOAT_EQ(t.p1.y, c.expectedP1.y);
        EXPECT_FLOAT_EQ(t.p2.x, c.expectedP2.x);
        EXPECT_FLOAT_EQ(t.p2.y, c.expectedP2.y);
    }
}

TEST_F(TaskReading, ScreenRelativePointsAndSpeeds) {
    BaseJsonTaskObject t = read(R"({"name": "CREATE_OBJ_SIDE_DOWN", "time": 0, "p1": {"x": "0.5*w", "y": "1.1*h"},
                                     "p2": {"x": -30.5, "y": "-0.1*h"}, "moveSpeed": "0.5*h"})");
    // Points and moveSpeed share the same value form. A plain number such as -30.5 is taken as it
    // is, and a negative factor puts the point off the screen: -0.1*h is -192.
    EXPECT_FLOAT_EQ(t.p1.x, 540.f);
    EXPECT_FLOAT_EQ(t.p1.y, 2112.f);
    EXPECT_FLOAT_EQ(t.p2.x, -30.5f);
    EXPECT_FLOAT_EQ(t.p2.y, -192.f);
    EXPECT_FLOAT_EQ(t.moveSpeed, 960.f);  // above 1: an absolute speed
}

// --- names --------------------------------------------------------------------------------------

TEST_F(TaskReading, KindNamesAreLookedUpInTheirTables) {
    struct Case {
        const char* key;
        const char* name;
        int32_t value;
    };
    // Task kinds come first: the values of CREATE_CHARACTER/CREATE_MAP and MESSAGE/CLEAR_STAGE do not follow
    // the order the kinds are usually listed in.
    const Case cases[] = {
        {"name", "CREATE_CHARACTER", 8},   {"name", "CREATE_MAP", 9},
        {"name", "MESSAGE", 13},           {"name", "CLEAR_STAGE", 14},
        {"name", "CREATE_TEAM_PATH", 11},  {"name", "NONE", 0},
        {"itemType", "NONE", 0},           {"itemType", "BULLET_ITEM_0", 1},
        {"itemType", "MISSILE_ITEM_2", 7}, {"itemType", "MILITARY_CALL_1", 9},
        {"itemType", "HP_ITEM_0", 12},     {"itemType", "HP_ITEM_11", 23},
        {"objType", "MOB_1", 1},           {"objType", "BOOMER", 12},
        {"objType", "ITEM_PLANE", 14},     {"objType", "ITEM_OBJECT", 15},
    };
    for (const Case& c : cases) {
        // This kind reads the general keys, so both itemType and objType are looked up. When the
        // tested key is name, the next line replaces the kind itself.
        json task = {{"name", "CREATE_OBJ_STRAIGHT_2"}, {"time", 0}};
        task[c.key] = c.name;
        BaseJsonTaskObject t;
        StageMapSettings m;
        if (std::string(c.key) == "name") {
            // The tested kind may be one that requires further keys, so all of those are supplied.
            // Kinds that do not use them ignore them.
            task["childTask"] = {{"name", "NONE"}, {"time", 0}};
            task["tileName"] = "t";
            task["tileTotalFrame"] = 1;
            task["minutes"] = 1;
            task["hp"] = 1;
            task["msgId"] = "m";
            task["duration"] = 1;
        }
        kavro::parseJsonTask(task, t, m);
        const std::string key = c.key;
        // Picks the record field that belongs to the tested key, brought to one common integer
        // type.
        const int32_t got = key == "name"       ? int32_t{t.type}
                            : key == "itemType" ? int32_t{t.itemType}
                                                : int32_t{t.objType};
        EXPECT_EQ(got, c.value) << c.key << " " << c.name;
    }
    // The two lookups must undo each other for every entry, which also means that no two kinds may
    // share a number.
    for (const auto& [name, value] : K::initTaskMap()) {
        EXPECT_EQ(K::nameOf(value), name);
        EXPECT_EQ(K::fromName(name), value);
    }
    // The lookup itself is lenient and answers NONE for an unknown name, the same value that the
    // real name NONE gives. The reader therefore cannot tell a bad kind from the result alone, yet
    // it must refuse SPAWN, as the malformed cases below require.
    EXPECT_EQ(K::fromName("SPAWN"), K::NONE);
    EXPECT_EQ(K::nameOf(15), "");
    // Fails when a kind is added or removed, a reminder to update the key table in
    // EachKindReadsItsOwnKeysOnly as well.
    EXPECT_EQ(K::initTaskMap().size(), 15u);
}

// --- errors -------------------------------------------------------------------------------------

TEST_F(TaskReading, MalformedTasksAreRefusedNamingTheKey) {
    struct Case {
        const char* task;
        const char* message;  // part of the reader's message
    };
    // A nested key is reported with its whole path, as in childTask, childTask, objType, so a
    // fault can be found in a deep task. Names are case-sensitive, which is why multi_task and
    // mob_1 are refused. Not every number takes the screen-relative form: r1 must be a plain
    // number, while hDis and p2.x accept both forms.
    const Case cases[] = {
        {R"({"time": 0})", R"("name": missing)"},
        {R"({"name": "NONE"})", R"("time": missing)"},
        {R"({"name": 5, "time": 0})", R"("name": expected a string)"},
        {R"({"name": "NONE", "time": "1"})", R"("time": expected a number)"},
        {R"({"name": "SPAWN", "time": 0})", R"("name": unknown task kind "SPAWN")"},
        {R"({"name": "multi_task", "time": 0})", R"(unknown task kind "multi_task")"},
        {R"({"name": "NONE", "time": 0, "itemType": "BULLET_ITEM_9"})", R"("itemType": unknown item kind)"},
        {R"({"name": "NONE", "time": 0, "itemType": 1})", R"("itemType": expected a string)"},
        // The keys of every task are read before the kind stops reading.
        {R"({"name": "MESSAGE", "time": 0, "msgId": "a", "duration": 1, "itemType": "X"})", "unknown item kind"},
        {R"({"name": "CREATE_BOSS_STAGE", "time": 0, "zOrder": "top"})", R"("zOrder": expected an integer)"},
        {R"({"name": "NONE", "time": 0, "zOrder": 1e12})", R"("zOrder": integer 1000000000000.0 is out of range)"},
        {R"({"name": "NONE", "time": 0, "objType": "MOB_13"})", R"("objType": unknown object kind "MOB_13")"},
        {R"({"name": "NONE", "time": 0, "objType": "mob_1"})", "unknown object kind"},
        {R"({"name": "CREATE_CHARACTER", "time": 0})", R"("hp": missing)"},
        {R"({"name": "CREATE_MAP", "time": 0, "tileName": "t", "tileTotalFrame": 3})", R"("minutes": missing)"},
        {R"({"name": "CREATE_MAP", "time": 0, "tileName": "t", "tileTotalFrame": "3", "minutes": 1})",
         R"("tileTotalFrame": expected an integer)"},
        {R"({"name": "MESSAGE", "time": 0, "msgId": 4, "duration": 1})", R"("msgId": expected a string)"},
        {R"({"name": "MESSAGE", "time": 0, "msgId": "a"})", R"("duration": missing)"},
        {R"({"name": "CREATE_TEAM_PATH", "time": 0})", R"("childTask": missing)"},
        {R"({"name": "MULTI_TASK", "time": 0, "childTask": []})", R"("childTask": expected a task object)"},
        {R"({"name": "MULTI_TASK", "time": 0, "childTask": {"name": "NONE"}})", R"("childTask"."time": missing)"},
        {R"({"name": "MULTI_TASK", "time": 0, "childTask": {"name": "MULTI_TASK", "time": 0,
             "childTask": {"name": "NONE", "time": 0, "objType": "JETS"}}})",
         R"("childTask"."childTask"."objType": unknown object kind "JETS")"},
        {R"({"name": "MULTI_TASK", "time": 0, "loopCount": true, "childTask": {"name": "NONE", "time": 0}})",
         R"("loopCount": expected an integer)"},
        {R"({"name": "NONE", "time": 0, "p1": {"x": 1}})", R"("p1"."y": missing)"},
        {R"({"name": "NONE", "time": 0, "p1": [1, 2]})", R"("p1": expected an object)"},
        {R"({"name": "NONE", "time": 0, "p2": {"x": "0.5w", "y": 0}})", R"("p2"."x": "0.5w" is not)"},
        {R"({"name": "NONE", "time": 0, "autoItem": 1})", R"("autoItem": expected true or false)"},
        {R"({"name": "NONE", "time": 0, "moveSpeed": "fast"})", R"("moveSpeed": "fast" is not)"},
        {R"({"name": "NONE", "time": 0, "r1": "0.5*w"})", R"("r1": expected a number)"},
        {R"({"name": "CREATE_ARROWS_STRAIGHT", "time": 0, "hDis": null})", R"("hDis": expected a number or)"},
        {R"([1, 2])", "expected a task object"},
    };
    for (const Case& c : cases) {
        // A task that is wrongly accepted gives an empty message, in which the expected text
        // cannot be found, so that case fails too.
        std::string message = errorOf(c.task);
        EXPECT_NE(message.find(c.message), std::string::npos) << c.task << "\n  gave: " << message;
    }
}

TEST_F(TaskReading, KeysOfOtherKindsAreNotReadEvenWhenMalformed) {
    // Each malformed value sits under a key that the kind does not read. CREATE_TEAM_PATH reads
    // its child but not delay or loopCount, and CREATE_MAP stops before objType and p1. Unknown
    // keys such as comment pass as well, whatever they hold.
    const char* tasks[] = {
        R"({"name": "CREATE_OBJ_SIDE_DOWN", "time": 0, "hp": "lots", "msgId": 3, "tileName": false})",
        R"({"name": "CREATE_MAP", "time": 0, "tileName": "t", "tileTotalFrame": 3, "minutes": 1,
            "objType": "BOGUS", "p1": 5})",
        R"({"name": "CREATE_CHARACTER", "time": 0, "hp": 10, "childTask": 3, "moveSpeed": "fast"})",
        R"({"name": "CREATE_TEAM_PATH", "time": 0, "delay": "soon", "loopCount": "many",
            "childTask": {"name": "NONE", "time": 0}})",
        R"({"name": "CREATE_OBJ_STRAIGHT_2", "time": 0, "expandDis": "far", "row": "x", "childTask": 1})",
        R"({"name": "NONE", "time": 0, "comment": {"any": "thing"}})",
    };
    // An empty message means that the task was read without a ScriptError.
    for (const char* task : tasks) EXPECT_EQ(errorOf(task), "") << task;
}

// --- nesting ------------------------------------------------------------------------------------

TEST_F(TaskReading, RepeatsAndFormationsNestTheirChildren) {
    // Four levels: a repeat holds a formation, which holds another repeat, which holds the object
    // to create. Every level must keep its own values, for instance a loop count of 3 outside and
    // 2 inside.
    BaseJsonTaskObject t = read(R"({"name": "MULTI_TASK", "time": 4, "delay": 0.5, "loopCount": 3,
        "childTask": {"name": "CREATE_TEAM_PATH", "time": 0, "row": 2, "col": 3, "hDis": "0.1*w",
            "itemType": "HP_ITEM_3", "itemIndex": 1,
            "childTask": {"name": "MULTI_TASK", "time": 0, "delay": 0.2, "loopCount": 2.7,
                "childTask": {"name": "CREATE_OBJ_SIDE_DOWN_2", "time": 7, "objType": "MOB_2",
                    "p1": {"x": 0, "y": "1.1*h"}, "r0": 180, "d0": "0.3*h", "r1": 90}}}})");
    EXPECT_EQ(t.type, K::MULTI_TASK);
    EXPECT_FLOAT_EQ(t.delay, 0.5f);
    EXPECT_EQ(t.loopCount, 3);
    // Asserted before the reference is taken, here and at each level below, since a missing child
    // would be dereferenced.
    ASSERT_TRUE(t.childTask);
    const BaseJsonTaskObject& team = *t.childTask;
    EXPECT_EQ(team.type, K::CREATE_TEAM_PATH);
    EXPECT_EQ(team.row, 2);
    EXPECT_EQ(team.col, 3);
    EXPECT_FLOAT_EQ(team.hDis, 108.f);
    // HP_ITEM_0 is 12, so HP_ITEM_3 is 15.
    EXPECT_EQ(team.itemType, 15);
    EXPECT_EQ(team.itemIndex, 1);
    ASSERT_TRUE(team.childTask);
    const BaseJsonTaskObject& repeat = *team.childTask;
    EXPECT_EQ(repeat.type, K::MULTI_TASK);
    // 2.7 is cut to 2, not rounded to 3.
    EXPECT_EQ(repeat.loopCount, 2);
    ASSERT_TRUE(repeat.childTask);
    const BaseJsonTaskObject& leaf = *repeat.childTask;
    EXPECT_EQ(leaf.type, K::CREATE_OBJ_SIDE_DOWN_2);
    EXPECT_EQ(leaf.objType, 2);
    EXPECT_FLOAT_EQ(leaf.time, 7.f);
    EXPECT_FLOAT_EQ(leaf.p1.y, 2112.f);
    // The leaf is scaled by the same screen size as the outer levels: 0.3 of 1920 is 576.
    EXPECT_FLOAT_EQ(leaf.d0, 576.f);
    EXPECT_FALSE(leaf.childTask);

    // A stored copy shares its child: the formation moves the one child every member is made from.
    BaseJsonTaskObject copy = team;
    // Copying a record copies the pointer, not the child, so a change made through one copy is
    // seen through the other. Code that needs a child of its own has to copy it explicitly.
    EXPECT_EQ(copy.childTask.get(), team.childTask.get());
}

TEST_F(TaskReading, NestingIsBounded) {
    auto chain = [](int children) {
        json task = {{"name", "NONE"}, {"time", 0}};
        // Built from the inside out: the leaf is wrapped once in each round, so the argument is
        // the number of childTask levels. The old value is copied into the new object before the
        // assignment replaces it.
        for (int i = 0; i < children; ++i) task = {{"name", "MULTI_TASK"}, {"time", 0}, {"childTask", task}};
        return task.dump();
    };
    // The limit is inclusive: exactly MAX_CHILD_DEPTH levels still read, and one more is refused
    // with a ScriptError.
    EXPECT_EQ(errorOf(chain(kavro::MAX_CHILD_DEPTH)), "");
    EXPECT_NE(errorOf(chain(kavro::MAX_CHILD_DEPTH + 1)).find("nested deeper"), std::string::npos);
}

}  // namespace
