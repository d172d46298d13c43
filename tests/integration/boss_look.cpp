// Boss formations drawn for real (SDL_VIDEODRIVER=offscreen gives a GL context through Mesa): a packaged
// stage played from its script until its boss formation has come in over the map, with the player's plane
// kept alive. The frames are written to <build>/screenshots/boss_look_<stage>.png for a look by eye.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine/core/Director.h"
#include "game/combat/Character.h"
#include "game/model/GameModel.h"
#include "game/model/IntVal.h"
#include "game/stage/InGame.h"
#include "game/stage/InGameObjectType.h"
#include "game/world/GameObject.h"
#include "game/world/GameScene.h"
#include "support/OffscreenLook.h"

namespace {

class BossLook : public testing_support::OffscreenLook, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        if (!openLook({engine::Color4F(0.f, 0.f, 0.f, 1.f),
                       {"aircrafts_1.plist", "aircrafts_2.plist", "aircrafts_3.plist", "aircrafts_4.plist",
                        "aircrafts_5.plist", "aircrafts_6.plist", "aircrafts_7.plist", "aircrafts_8.plist",
                        "aircrafts_9.plist", "base_effect.plist", "bullet.plist",      "bullet_impact.plist",
                        "common.plist",      "effect_1.plist",    "effect_2.plist",    "effect_3.plist",
                        "effect_4.plist",    "effect_5.plist",    "game_items.plist",  "military_1.plist",
                        "ui.plist"}}))
            return;
        srand48(5);

        kavro::GameModel* m = kavro::GameModel::getInstance();
        m->loadMapData();
        ASSERT_EQ(m->getConfigState(), kavro::GameModel::ConfigState::OK) << m->getConfigMessage();
        m->currentStage = GetParam();
        m->playMode = 2;
        // The boss replay: the stage's own list that calls the boss in at once.
        m->isBossReplay = true;
        m->normalScores.assign(kavro::GameModel::STAGE_COUNT, kavro::IntVal());
        scene_ = kavro::GameScene::create();
        engine::Director::getInstance()->runWithScene(scene_);
    }

    // One frame, with the player's plane kept alive through it.
    void frame() {
        step(1);
        if (kavro::Character* plane = scene_->character)
            if (plane->maxHp < 1e6f) plane->setTotalHp(1e7f);
    }

    kavro::GameScene* scene_ = nullptr;
};

TEST_P(BossLook, FormationComesInOverTheStage) {
    kavro::InGame* run = nullptr;
    int frames = 0;
    for (; frames < 60 * 30; ++frames) {
        frame();
        run = scene_->getStageRun();
        if (run && run->isBossFight) break;
    }
    ASSERT_TRUE(run && run->isBossFight) << "no boss fight";
    // Long enough for the helicopters' glide and the planes' way down into the screen.
    for (int i = 0; i < 150; ++i) frame();

    namespace T = kavro::InGameObjectTypes;
    int onScreen = 0;
    for (kavro::GameObject* o : scene_->objects) {
        const int32_t k = o->inGameType;
        if (o->active && o->isOnScreen() && (k == T::JET || k == T::HELI_1 || k == T::HELI_2 || k == T::BOOMER))
            ++onScreen;
    }
    EXPECT_GT(onScreen, 0) << "no boss on screen";
    shoot("boss_look_" + std::to_string(GetParam()) + ".png");
}

INSTANTIATE_TEST_SUITE_P(Stages, BossLook, testing::Values(3, 6, 9),
                         [](const testing::TestParamInfo<int>& info) { return "Stage" + std::to_string(info.param); });

}  // namespace
