/*
 * Checks how a stage's task list is read out of the configuration JSON through both forms of load:
 * one is given the JSON, a stage index and the list choice, the other takes them from the game
 * model. Most tests build a small configuration with stages(), load it into a StageScript and look
 * at its state, message, parsed tasks, raw list and map settings; one goes through the packaged
 * assets instead. Loading again into the same script has to replace what the last load left,
 * whether the new one succeeds or fails. Stage indexes count from 0 in the calls and from 1 in the
 * messages.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/platform/FileUtils.h"
#include "game/app/GameUtils.h"
#include "game/map/MapManager.h"
#include "game/model/ConfigDigest.h"
#include "game/model/GameModel.h"
#include "game/model/KStringUtils.h"
#include "game/stage/StageScript.h"
#include "unit/game/model/ModelFixture.h"
#include "unit/game/model/TestFiles.h"

namespace {

using json = nlohmann::json;
using kavro::BaseJsonTaskObject;
using kavro::StageScript;
using State = StageScript::State;
namespace K = kavro::InGameTasks;

// Owns the model and the file search paths (through the model fixture) and the screen size.
class StageScriptTest : public testing_support::ModelFixture {
protected:
    // The screen size is global state, so the old values are saved before they are overwritten;
    // without that, 1080 x 1920 would leak into whatever test runs next in the same process.
    void SetUp() override {
        ModelFixture::SetUp();
        savedW_ = kavro::GameUtils::SCREEN_W;
        savedH_ = kavro::GameUtils::SCREEN_H;
        kavro::GameUtils::SCREEN_W = 1080.f;
        kavro::GameUtils::SCREEN_H = 1920.f;
    }
    void TearDown() override {
        kavro::GameUtils::SCREEN_W = savedW_;
        kavro::GameUtils::SCREEN_H = savedH_;
        ModelFixture::TearDown();
    }

    // The configuration as the game loads it: the built and the committed assets, checked against the
    // reference digest.
    void loadPackagedConfig() {
        // The asset setting may hold several roots joined by colons, and each one becomes a search
        // path of its own.
        engine::FileUtils::getInstance().setSearchPaths(kcom::KStringUtils::split(BRONTEL_TEST_ASSETS, ":"));
        model().loadMapData();
        // A failed ASSERT returns from this helper, not from the calling test, so a caller that
        // depends on the data needs its own check, such as the size check on map_data in the
        // packaged-stage test.
        ASSERT_EQ(model().getConfigState(), kavro::GameModel::ConfigState::OK) << model().getConfigMessage();
    }

    // The line the loader printed, if any.
    static std::string loadReporting(StageScript& script, const json& config, int stage, bool boss) {
        // A stderr capture has to be closed before another can start, so both ends stay in this
        // helper. The result of load is dropped; callers read the outcome from the script's state.
        testing::internal::CaptureStderr();
        script.load(config, stage, boss);
        return testing::internal::GetCapturedStderr();
    }

    static json stages(const json& mapData) { return {{"version", "1"}, {"map_data", mapData}}; }

private:
    float savedW_ = 0.f;
    float savedH_ = 0.f;
};

// Spawning kinds that name no object would silently make nothing.
void expectSpawnsNameAnObject(const BaseJsonTaskObject& task, const std::string& where) {
    // Object kind 0 stands for no object at all. Kinds that spawn through a child, such as
    // MULTI_TASK, take the default branch, and the recursion below examines the child instead.
    switch (task.type) {
        case K::CREATE_OBJ_SIDE_DOWN:
        case K::CREATE_OBJ_SIDE_DOWN_2:
        case K::CREATE_OBJ_STRAIGHT:
        case K::CREATE_OBJ_STRAIGHT_2:
        case K::CREATE_OBJ_TOP_CURVE:
        case K::CREATE_OBJ_TOP_CURVE_2:
        case K::CREATE_ARROWS_STRAIGHT:
            EXPECT_NE(task.objType, 0) << where << " " << task.name;
            break;
        default:
            break;
    }
    // Each level of nesting adds " child" to the label, so a failure tells how deep the offending
    // task lies.
    if (task.childTask) expectSpawnsNameAnObject(*task.childTask, where + " child");
}

// Twelve stages with two lists each make 24 loads, and each gets a fresh script so that nothing
// carries over from the one before.
TEST_F(StageScriptTest, EveryPackagedStageReadsInBothLists) {
    loadPackagedConfig();
    const json& mapData = model().config["map_data"];
    ASSERT_EQ(mapData.size(), 12u);
    for (int stage = 0; stage < 12; ++stage) {
        for (bool boss : {false, true}) {
            const std::string where = "stage " + std::to_string(stage + 1) + (boss ? " bossTasks" : " tasks");
            SCOPED_TRACE(where);
            model().currentStage = stage;
            model().isBossReplay = boss;
            StageScript script;
            ASSERT_TRUE(script.load(model())) << script.getMessage();
            EXPECT_EQ(script.getState(), State::OK);
            EXPECT_TRUE(script.getMessage().empty());
            // The raw list must match the JSON entry for entry, and there must be one parsed
            // record per raw entry, so no task can get lost unnoticed.
            EXPECT_EQ(script.taskList, mapData[stage][boss ? "bossTasks" : "tasks"]);
            ASSERT_EQ(script.tasks.size(), script.taskList.size());

            bool character = false;
            bool bossFight = false;
            for (size_t i = 0; i < script.tasks.size(); ++i) {
                const BaseJsonTaskObject& task = script.tasks[i];
                // The runner walks the list with a single index, nextTaskIndex, so times must not
                // fall from one task to the next. Equal times are allowed.
                if (i > 0) {
                    EXPECT_GE(task.time, script.tasks[i - 1].time) << "task " << i << " is out of order";
                }
                // These two flags look at top-level tasks only; a character or boss start hidden
                // in a child task would not count.
                character |= task.type == K::CREATE_CHARACTER;
                bossFight |= task.type == K::CREATE_BOSS_STAGE;
                expectSpawnsNameAnObject(task, "task " + std::to_string(i));
            }
            EXPECT_TRUE(character);
            EXPECT_TRUE(bossFight);

            // The map's tile pictures exist, 0 .. tileTotalFrame - 1.
            const kavro::StageMapSettings& map = script.mapSettings;
            // The runner turns minutes into a duration in seconds and the scroll speed is a
            // distance divided by it, so zero would leave no usable speed.
            EXPECT_GT(map.minutes, 0.f);
            // With no tiles the loop below would check nothing and pass, hence an assertion before
            // it.
            ASSERT_GT(map.tileTotalFrame, 0);
            for (int k = 0; k < map.tileTotalFrame; ++k) {
                const std::string tile = kavro::MapManager::tileFile(map.tileName, k);
                EXPECT_TRUE(engine::FileUtils::getInstance().isFileExist(tile)) << tile;
            }
        }
    }
}

TEST_F(StageScriptTest, BossReplayFlagChoosesTheList) {
    // json::array makes the outer level an array whatever its elements look like. Inside it, a
    // brace list made up of pairs that begin with a string turns into an object, which is why the
    // nesting of braces matters here.
    model().config = stages(json::array({
        {{"tasks", json::array()}, {"bossTasks", json::array()}},
        {{"tasks", {{{"name", "MESSAGE"}, {"time", 1}, {"msgId", "hello"}, {"duration", 2}}}},
         {"bossTasks", {{{"name", "NONE"}, {"time", 0}}, {{"name", "CREATE_BOSS_STAGE"}, {"time", 1}}}}},
    }));
    // Stage index 0 has two empty lists, so reading the wrong entry would show up as a script
    // without tasks.
    model().currentStage = 1;
    StageScript script;
    ASSERT_TRUE(script.load(model()));
    ASSERT_EQ(script.tasks.size(), 1u);
    EXPECT_EQ(script.tasks[0].type, K::MESSAGE);
    EXPECT_EQ(script.tasks[0].msgId, "hello");

    // The same script is loaded again: two tasks afterwards, not three, show that the earlier
    // MESSAGE was replaced and not added to.
    model().isBossReplay = true;
    ASSERT_TRUE(script.load(model()));
    ASSERT_EQ(script.tasks.size(), 2u);
    EXPECT_EQ(script.tasks[0].type, K::NONE);
    EXPECT_EQ(script.tasks[1].type, K::CREATE_BOSS_STAGE);
}

TEST_F(StageScriptTest, LastMapTaskReadWinsChildrenIncluded) {
    // Position in the list decides, not depth. "tasks" reads a_, then b_ in the child, then c_,
    // and ends with c_ and 8 tiles; "bossTasks" reads c_ and then b_ in the child, and ends with
    // b_, 6 tiles and 2.5 minutes.
    json config = stages(json::array({
        {{"tasks",
          {{{"name", "CREATE_MAP"}, {"time", 0}, {"tileName", "a_"}, {"tileTotalFrame", 4}, {"minutes", 1}},
           {{"name", "MULTI_TASK"},
            {"time", 2},
            {"childTask",
             {{"name", "CREATE_MAP"}, {"time", 0}, {"tileName", "b_"}, {"tileTotalFrame", 6}, {"minutes", 2.5}}}},
           {{"name", "CREATE_MAP"}, {"time", 3}, {"tileName", "c_"}, {"tileTotalFrame", 8}, {"minutes", 3}}}},
         {"bossTasks",
          {{{"name", "CREATE_MAP"}, {"time", 0}, {"tileName", "c_"}, {"tileTotalFrame", 8}, {"minutes", 3}},
           {{"name", "MULTI_TASK"},
            {"time", 2},
            {"childTask",
             {{"name", "CREATE_MAP"}, {"time", 0}, {"tileName", "b_"}, {"tileTotalFrame", 6}, {"minutes", 2.5}}}}}}},
        {{"tasks", json::array()}, {"bossTasks", json::array()}},
    }));
    StageScript script;
    ASSERT_TRUE(script.load(config, 0, false));
    EXPECT_EQ(script.mapSettings.tileName, "c_");
    EXPECT_EQ(script.mapSettings.tileTotalFrame, 8);
    ASSERT_TRUE(script.load(config, 0, true));
    EXPECT_EQ(script.mapSettings.tileName, "b_");
    EXPECT_EQ(script.mapSettings.tileTotalFrame, 6);
    EXPECT_FLOAT_EQ(script.mapSettings.minutes, 2.5f);
    // A stage without a map task starts from nothing, not from the stage read before.
    ASSERT_TRUE(script.load(config, 1, false));
    EXPECT_TRUE(script.mapSettings.tileName.empty());
    EXPECT_EQ(script.mapSettings.tileTotalFrame, 0);
}

TEST_F(StageScriptTest, UnreadableStageIsReportedOnceNamingItAndLeavesNothing) {
    // Holds a map task and a boss start, so loading it first fills the tasks, the raw list and the
    // map settings that a failed load must then empty.
    const json good = {
        {"tasks",
         {{{"name", "CREATE_MAP"}, {"time", 0}, {"tileName", "a_"}, {"tileTotalFrame", 4}, {"minutes", 1}},
          {{"name", "CREATE_BOSS_STAGE"}, {"time", 1}}}},
        {"bossTasks", json::array()}};
    // The map task reads before the bad one: a partly read script must still leave nothing behind.
    const json badTask = {
        {"tasks",
         {{{"name", "CREATE_MAP"}, {"time", 0}, {"tileName", "z_"}, {"tileTotalFrame", 4}, {"minutes", 1}},
          {{"name", "NONE"}, {"time", 1}},
          {{"name", "MULTI_TASK"},
           {"time", 2},
           {"childTask", {{"name", "CREATE_OBJ_SIDE_DOWN"}, {"time", 0}, {"objType", "MOB_9"}}}}}},
        {"bossTasks", {{{"name", "CREATE_BOSS_STAGE"}}}}};
    // The stage is the index passed to load, while the message carries that index plus one. The
    // message is matched as a part of the full text, so a row may leave out the ending.
    struct Case {
        json config;
        int stage;
        bool boss;
        State state;
        std::string message;
    };
    // UNAVAILABLE covers data that is not there: no JSON, no map_data array, or an index outside
    // it. MALFORMED covers an entry that exists but cannot be read. The rows go from the outermost
    // level inwards, down to a field of a child task. Index -1 must be refused as "stage 0" and
    // not wrap round to a huge unsigned index.
    const Case cases[] = {
        {json(), 0, false, State::UNAVAILABLE, "stage 1: no stage data, the configuration did not load"},
        {json{{"version", "1"}}, 2, true, State::UNAVAILABLE, "stage 3: no stage data"},
        {json{{"map_data", json::object()}}, 0, false, State::UNAVAILABLE, "stage 1: no stage data"},
        {stages(json::array({good, good})), 2, false, State::UNAVAILABLE,
         "stage 3: not in the configuration, which has 2 stages"},
        {stages(json::array({good})), -1, false, State::UNAVAILABLE, "stage 0: not in the configuration"},
        {stages(json::array({good, 7})), 1, false, State::MALFORMED, "stage 2: stage entry is not an object"},
        {stages(json::array({good, {{"tasks", json::array()}}})), 1, true, State::MALFORMED,
         "stage 2 (map_data[1]) \"bossTasks\": missing"},
        {stages(json::array({good, {{"tasks", json::object()}, {"bossTasks", json::array()}}})), 1, false,
         State::MALFORMED, "stage 2 (map_data[1]) \"tasks\": not an array of tasks"},
        {stages(json::array({good, good, badTask})), 2, false, State::MALFORMED,
         "stage 3 (map_data[2]) \"tasks\"[2]: \"childTask\".\"objType\": unknown object kind \"MOB_9\""},
        {stages(json::array({good, good, badTask})), 2, true, State::MALFORMED,
         "stage 3 (map_data[2]) \"bossTasks\"[0]: \"time\": missing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        StageScript script;
        // Without this successful load the emptiness checks below would pass on a script that had
        // held nothing to begin with.
        ASSERT_TRUE(script.load(stages(json::array({good})), 0, false));
        ASSERT_FALSE(script.tasks.empty());

        const std::string printed = loadReporting(script, c.config, c.stage, c.boss);
        EXPECT_EQ(script.getState(), c.state);
        EXPECT_FALSE(script.isReady());
        // rfind with start position 0 can match at the very beginning only, so this is a prefix
        // test.
        EXPECT_EQ(script.getMessage().rfind("data/config.json: ", 0), 0u) << script.getMessage();
        EXPECT_NE(script.getMessage().find(c.message), std::string::npos) << script.getMessage();
        // Comparing the whole captured text, not searching in it, is what proves that the message
        // was printed exactly once and nothing else with it.
        EXPECT_EQ(printed, "brontel: " + script.getMessage() + "\n");
        EXPECT_TRUE(script.tasks.empty());
        EXPECT_TRUE(script.taskList.is_null());
        EXPECT_TRUE(script.mapSettings.tileName.empty());
    }
}

// The digest vouches for the bytes of the file, not for their meaning: the configuration loads as
// OK although its second stage has a character without "hp". That error surfaces when the stage
// itself is read, and the first stage stays usable.
TEST_F(StageScriptTest, BrokenStageInACheckedConfigurationSparesTheOthers) {
    testing_support::ScratchDir dir;
    engine::FileUtils::getInstance().setSearchPaths({dir.path()});
    // The same string is written to disk and hashed, so the digest handed to loadMapData fits the
    // file exactly.
    const std::string text =
        stages(json::array({{{"tasks", {{{"name", "NONE"}, {"time", 0}}}}, {"bossTasks", json::array()}},
                            {{"tasks", {{{"name", "CREATE_CHARACTER"}, {"time", 0}}}}, {"bossTasks", json::array()}}}))
            .dump(1);
    dir.write("data/config.json", text);
    model().loadMapData(kavro::GameModel::CONFIG_FILE, kavro::md5Hex(text.data(), text.size()));
    ASSERT_EQ(model().getConfigState(), kavro::GameModel::ConfigState::OK);

    StageScript script;
    model().currentStage = 1;
    // The loader's report is expected here; capturing it and dropping the text keeps it out of the
    // test output.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(script.load(model()));
    testing::internal::GetCapturedStderr();
    EXPECT_NE(script.getMessage().find("stage 2 (map_data[1]) \"tasks\"[0]: \"hp\": missing"), std::string::npos)
        << script.getMessage();

    // A failed load must not stick: the same script object reads the intact stage next.
    model().currentStage = 0;
    EXPECT_TRUE(script.load(model()));
    EXPECT_EQ(script.tasks.size(), 1u);
    // An empty list is valid input. The load succeeds and leaves no tasks, unlike a missing list,
    // which is MALFORMED.
    model().isBossReplay = true;
    EXPECT_TRUE(script.load(model()));
    EXPECT_TRUE(script.tasks.empty());
}

}  // namespace

namespace {

// One list serves both modes: a task marked with a mode runs in that mode only, the others in both.
TEST_F(StageScriptTest, TasksMarkedWithAModeRunOnlyInThatMode) {
    // Each task has a time of its own, so the list of times left after loading tells exactly which
    // tasks were kept.
    const json list = {{{"name", "NONE"}, {"time", 0}},
                       {{"name", "MESSAGE"}, {"time", 1}, {"msgId", "tuto_1"}, {"duration", 1}, {"mode", "easy"}},
                       {{"name", "NONE"}, {"time", 2}, {"mode", "hard"}},
                       {{"name", "CREATE_BOSS_STAGE"}, {"time", 3}}};
    const json config = stages(json::array({{{"tasks", list}, {"bossTasks", json::array()}}}));
    // Play mode 1 keeps the "easy" task and gives times 0, 1, 3; mode 2 keeps the "hard" one and
    // gives 0, 2, 3; mode 0 filters nothing and keeps all four.
    struct Case {
        int playMode;
        std::vector<float> times;
    };
    for (const Case& c : {Case{1, {0.f, 1.f, 3.f}}, Case{2, {0.f, 2.f, 3.f}}, Case{0, {0.f, 1.f, 2.f, 3.f}}}) {
        SCOPED_TRACE(c.playMode);
        StageScript script;
        ASSERT_TRUE(script.load(config, 0, false, c.playMode)) << script.getMessage();
        std::vector<float> times;
        for (const BaseJsonTaskObject& t : script.tasks) times.push_back(t.time);
        EXPECT_EQ(times, c.times);
        // The raw list the warm-up reads is the same selection.
        ASSERT_EQ(script.taskList.size(), c.times.size());
        // The boss start is unmarked and last, so it must still end the raw list after the
        // filtering.
        EXPECT_EQ(script.taskList.back()["name"], "CREATE_BOSS_STAGE");
    }

    // The model form of load takes the play mode from the model. Three tasks with time 2 in second
    // place mean that the hard task stayed and the easy one went.
    model().playMode = 2;
    model().config = config;
    model().currentStage = 0;
    StageScript fromModel;
    ASSERT_TRUE(fromModel.load(model()));
    EXPECT_EQ(fromModel.tasks.size(), 3u);
    EXPECT_EQ(fromModel.tasks[1].time, 2.f);
}

// The match is exact: a capital letter, a number or an explicit null is refused, so a null value
// is not treated like an absent key. One bad mode rejects the entire list, including the valid
// task before it, and the message points at index 1.
TEST_F(StageScriptTest, AModeOtherThanEasyOrHardRefusesTheList) {
    for (const json& mode : {json("Hard"), json(2), json(""), json(nullptr)}) {
        SCOPED_TRACE(mode.dump());
        const json list = {{{"name", "NONE"}, {"time", 0}}, {{"name", "NONE"}, {"time", 1}, {"mode", mode}}};
        StageScript script;
        testing::internal::CaptureStderr();
        EXPECT_FALSE(script.load(stages(json::array({{{"tasks", list}, {"bossTasks", json::array()}}})), 0, false, 1));
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(script.getState(), State::MALFORMED);
        EXPECT_NE(script.getMessage().find("\"tasks\"[1]: \"mode\" must be \"easy\" or \"hard\""), std::string::npos)
            << script.getMessage();
        EXPECT_TRUE(script.tasks.empty());
    }
}

}  // namespace
