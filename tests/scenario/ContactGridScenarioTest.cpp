#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Director.h"
#include "game/app/GameApplication.h"
#include "game/app/GameConfig.h"
#include "game/app/GameUtils.h"
#include "game/app/GlobalVals.h"
#include "game/app/KTimerManager.h"
#include "game/app/KTween.h"
#include "game/model/GameModel.h"
#include "game/replay/ReplayFile.h"
#include "game/replay/ReplayPlayer.h"
#include "game/world/GameObject.h"
#include "game/world/GameObjectPool.h"
#include "game/world/GameScene.h"
#include "support/EngineFixture.h"
#include "support/StagePlay.h"

namespace {

using kavro::GameObject;
using kavro::GameScene;

constexpr float DT = 1.f / 60.f;

// A committed replay played in this process as the executable plays it: the stage scene built by the load, the
// replay begun before its first frame, the application's pool and tweens as its first scheduled update. Its
// checkpoints prove the run is the recorded one (and the game's own visits asked the grid); at the end of
// every frame each object that visits compares what the contact grid hands it with the plain scan of every
// live object: the objects it touches, and every object whose extent meets its reach, in the same order.
class ContactGridReplayTest : public testing_support::EngineFixture, public testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        kavro::GameModel* m = kavro::GameModel::getInstance();
        saved_.save();
        savedPrerendered_ = m->prerendered;
        savedFirstPlayHints_ = m->firstPlayHints;
        std::string error;
        const std::string path = std::string(BRONTEL_TEST_SOURCE_DIR) + "/tests/replays/" + GetParam();
        ASSERT_TRUE(kavro::ReplayFile::load(path, replay_, error)) << error;
        // A replay's store is empty.
        ASSERT_NO_FATAL_FAILURE(testing_support::startFirstPlay(replay_.stage - 1, replay_.mode));
        m->isBossReplay = replay_.bossReplay;
        // A fresh process warms up before its first stage.
        m->prerendered = false;
        m->score = 0;
        ASSERT_NO_FATAL_FAILURE(testing_support::addStageSheets({"common", "ui", "game_items"}));
        kavro::GameUtils::SCREEN_W = 1080.f;
        kavro::GameUtils::SCREEN_H = 1920.f;
        GlobalVals::isDebug = false;
        GlobalVals::drawPath = false;
        kavro::GameUtils::init();
        kavro::GameConfig::init();
        kcom::KTimerManager::getInstance()->clearAll();
        kavro::KTween::getInstance()->removeAllTweens();
        kavro::GameObjectPool::getInstance()->clear();
        engine::Director* d = engine::Director::getInstance();
        d->getScheduler()->scheduleUpdate(this, 0, false, [](float dt) {
            kavro::GameObjectPool::getInstance()->update(dt);
            kavro::GameApplication::updateTweens(dt);
        });
        runScene();  // the loading screen's place

        player_ = std::make_unique<kavro::ReplayPlayer>(replay_, GetParam());
        player_->attach();
        scene_ = GameScene::create();
        scene_->prepareStage();
        player_->endFrame();  // the stage scene exists: the replay begins
        ASSERT_EQ(player_->state(), kavro::ReplayPlayer::State::PLAYING) << player_->message();
        hook_ = d->addFrameHook([this](float) {
            player_->feedInFrame();
            compareVisits();
            player_->endFrame();
        });
        d->replaceScene(scene_);
    }

    void TearDown() override {
        engine::Director* d = engine::Director::getInstance();
        if (hook_ >= 0) d->removeFrameHook(hook_);
        d->getScheduler()->unscheduleUpdate(this);
        if (player_) player_->detach();
        kavro::KTween::getInstance()->removeAllTweens();
        EngineFixture::TearDown();
        kavro::GameObjectPool::getInstance()->clear();
        kcom::KTimerManager::getInstance()->clearAll();
        kavro::GameUtils::clear();
        saved_.restore();
        kavro::GameModel* m = kavro::GameModel::getInstance();
        m->prerendered = savedPrerendered_;
        m->firstPlayHints = savedFirstPlayHints_;
        m->score = 0;
    }

    // Every object that would visit now: the live list and the bullets, which visit without being in it.
    void compareVisits() {
        if (!scene_->airLayers) return;
        visitors_.clear();
        for (GameObject* o : scene_->objects) visitors_.push_back(o);
        for (engine::Node* n : scene_->airLayers->bulletLayer->getChildren())
            if (auto* b = dynamic_cast<GameObject*>(n);
                b && std::find(scene_->objects.begin(), scene_->objects.end(), b) == scene_->objects.end())
                visitors_.push_back(b);
        for (GameObject* v : visitors_) {
            if (!v->active || !v->inScene || v->collisionKind == GameObject::COLLIDE_NONE) continue;
            ++visits_;
            const kavro::ContactGrid::Box reach = v->contactReach();
            touchedByScan_.clear();
            touchedByGrid_.clear();
            nearByScan_.clear();
            nearByGrid_.clear();
            v->contactCandidates(false, candidates_);
            for (GameObject* o : candidates_) {
                if (v->wouldTouch(o)) touchedByScan_.push_back(o);
                if (o != v && meets(reach, kavro::ContactGrid::extentOf(o))) nearByScan_.push_back(o);
            }
            v->contactCandidates(true, candidates_);
            for (GameObject* o : candidates_) {
                if (v->wouldTouch(o)) touchedByGrid_.push_back(o);
                if (o != v && meets(reach, kavro::ContactGrid::extentOf(o))) nearByGrid_.push_back(o);
            }
            contacts_ += touchedByScan_.size();
            near_ += nearByScan_.size();
            if (touchedByGrid_ != touchedByScan_ || nearByGrid_ != nearByScan_) {
                ADD_FAILURE() << "frame " << player_->framesPlayed() << ": " << v->getName() << " touches "
                              << touchedByScan_.size() << " and nears " << nearByScan_.size()
                              << " objects by the scan, " << touchedByGrid_.size() << " and " << nearByGrid_.size()
                              << " by the grid";
                ++mismatches_;
            }
        }
    }

    kavro::Replay replay_;
    std::unique_ptr<kavro::ReplayPlayer> player_;
    GameScene* scene_ = nullptr;
    int hook_ = -1;
    static bool meets(const kavro::ContactGrid::Box& a, const kavro::ContactGrid::Box& b) {
        return a.x0 <= b.x1 && b.x0 <= a.x1 && a.y0 <= b.y1 && b.y0 <= a.y1;
    }

    std::vector<GameObject*> visitors_, candidates_, touchedByScan_, touchedByGrid_, nearByScan_, nearByGrid_;
    size_t visits_ = 0, contacts_ = 0, near_ = 0, mismatches_ = 0;

private:
    testing_support::SavedPlayRecord saved_;
    bool savedPrerendered_ = false, savedFirstPlayHints_ = false;
};

TEST_P(ContactGridReplayTest, TheGridFindsTheScansContactsInItsOrderAtEveryFrame) {
    engine::Director* d = engine::Director::getInstance();
    const uint32_t limit = replay_.frameCount + 10;
    for (uint32_t i = 0; i < limit && !player_->isOver() && mismatches_ < 5; ++i) {
        player_->feedBeforeFrame();
        d->mainLoop(player_->frameTime(DT));
    }
    EXPECT_EQ(player_->state(), kavro::ReplayPlayer::State::MATCHED) << player_->message();
    EXPECT_EQ(mismatches_, 0u);
    // The stage was fought: plenty of visits, many of them with objects in reach, some touching.
    EXPECT_GT(visits_, 100000u);
    EXPECT_GT(near_, 10000u);
    EXPECT_GT(contacts_, 0u);
}

INSTANTIATE_TEST_SUITE_P(Replays, ContactGridReplayTest, ::testing::Values("stage_01_easy.rpl", "stage_06_hard.rpl"));

}  // namespace
