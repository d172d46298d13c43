// brontel-server with the game itself: a headless brontel run wins stage 1 with the autoplay pilot against a
// server process, its report arrives, and the leaderboard the game then opens shows the player at the right rank.
#include <gtest/gtest.h>

#include <cstdio>

#include "ServerHarness.h"
#include "engine/core/Director.h"
#include "engine/platform/HttpClient.h"
#include "engine/platform/KeyValueStore.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/ui/Text.h"
#include "game/model/GameModel.h"
#include "game/model/KStringUtils.h"
#include "game/ui/KVerListView.h"
#include "game/ui/RankScene.h"
#include "game/ui/ScoreView.h"
#include "support/ServerExchange.h"

namespace {

using namespace server_test;
using kavro::GameModel;
using kavro::RankScene;

using testing_support::pumpUntil;
using testing_support::resetForServerExchange;

// The answers come from a server process of its own: longer waits than against an in-process stub.
constexpr double kWaitSeconds = 10.0;

// Runs a command and returns what it printed, with its exit status.
std::string run(const std::string& command, int& status) {
    std::string out;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
    status = pclose(pipe);
    return out;
}

class GameAgainstServer : public ::testing::Test {
protected:
    void SetUp() override { resetForServerExchange(); }
    void TearDown() override {
        engine::Director::getInstance()->reset();
        for (const char* sheet : {"common.plist", "ui.plist"})
            engine::SpriteFrameCache::getInstance().removeSpriteFramesFromFile(sheet);
        resetForServerExchange();
    }
};

TEST_F(GameAgainstServer, AWonStageReachesTheLeaderboardAtItsRank) {
    const StorePlace place = freshStorePlace();
    ServerProcess server;
    std::string error;
    ASSERT_TRUE(server.start(place, error)) << error;

    // Three players before ours: one far ahead, two behind any won first stage.
    httplib::Client http("127.0.0.1", server.port());
    const struct {
        Player p;
        int64_t score;
    } others[] = {{{11, 0x11, "Ahead"}, 20000}, {{12, 0x12, "Behind"}, 300}, {{13, 0x13, "Far behind"}, 20}};
    for (const auto& o : others) {
        httplib::Result res =
            http.Post("/score.php", bodyOf(reportMessage(o.p, 0, 0, o.score)), "application/x-www-form-urlencoded");
        ASSERT_TRUE(res);
        ASSERT_EQ(res->status, 200) << res->body;
    }

    const std::string dataDir = scratchDir("brontel-e2e-game");
    int status = -1;
    const std::string out =
        run(std::string(BRONTEL_EXE) + " --headless --stage 1 --mode easy --autoplay full --seed 1" + " --data-dir " +
                dataDir + " --server " + server.address(),
            status);
    ASSERT_EQ(status, 0) << out;
    ASSERT_NE(out.find("result: stage 1 easy won"), std::string::npos) << out;

    // The game's own saved data: its identity and the best score it reported.
    GameModel& model = *GameModel::getInstance();
    ASSERT_TRUE(engine::KeyValueStore::getInstance().open(dataDir, &error)) << error;
    model.loadUserData();
    model.playMode = 1;
    model.loadGameData();
    model.currentStage = 0;
    model.scoreServerAddress = server.address();
    ASSERT_GT(model.bestScore.getVal(), 300);

    std::unique_ptr<kavro::server::ScoreStore> store = place.open();
    ASSERT_TRUE(store);
    kavro::server::BoardRow row;
    bool found = false;
    ASSERT_TRUE(store->playerRow(model.getUserId(), 0, 0, row, found, error)) << error;
    if (!found) {
        // The run ended before the reply: the report waits in the saved data and goes with the next exchange.
        ASSERT_EQ(model.pendingScoreReports().size(), 1u) << out;
        model.sendPendingScoreReports();
        ASSERT_TRUE(pumpUntil([] { return engine::HttpClient::getInstance()->pendingRequests() == 0; }, kWaitSeconds));
        ASSERT_TRUE(store->playerRow(model.getUserId(), 0, 0, row, found, error)) << error;
    }
    ASSERT_TRUE(found) << "the report never reached the server";
    EXPECT_EQ(row.score, model.bestScore.getVal());
    if (!model.pendingScoreReports().empty()) {
        // Stored, but the run ended before the reply came back: the next exchange sends it again, the server
        // takes the same best once more, and its answer lets the game forget it.
        model.sendPendingScoreReports();
        // Until the reply has been handled on the main thread, not just received.
        pumpUntil([&model] { return model.pendingScoreReports().empty(); }, kWaitSeconds);
    }
    EXPECT_TRUE(model.pendingScoreReports().empty()) << "an acknowledged report is not kept";

    for (const char* sheet : {"common.plist", "ui.plist"})
        if (!engine::SpriteFrameCache::getInstance().isPlistLoaded(sheet))
            engine::SpriteFrameCache::getInstance().addSpriteFramesWithFile(sheet);
    RankScene* scene = RankScene::create();
    engine::Director::getInstance()->runWithScene(scene);
    auto shown = [scene] {
        kavro::KVerListView* list = scene->getScoreView(RankScene::ALL_TIME)->getListView();
        return list ? list->getItemCount() : 0;
    };
    ASSERT_TRUE(pumpUntil([&] { return shown() == 4; }, kWaitSeconds)) << shown();
    EXPECT_EQ(scene->getRankText()->getString(), "2");
    EXPECT_EQ(scene->getScoreText()->getString(), kcom::KStringUtils::getNumInFormat(model.bestScore.getVal(), ' '));
}

}  // namespace
