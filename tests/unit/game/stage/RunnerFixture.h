#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Director.h"
#include "engine/core/Ref.h"
#include "game/app/KTimerManager.h"
#include "game/model/GameModel.h"
#include "game/model/IntVal.h"
#include "game/services/SoundManager.h"
#include "game/stage/BaseJsonTaskObject.h"
#include "game/stage/InGame.h"
#include "game/stage/InGameObjectType.h"
#include "game/world/GameObject.h"
#include "game/world/GameScene.h"
#include "support/WorldFixture.h"

namespace testing_support {

// The in-game scene with its stage run, which does not load a stage: tests hand the stage run its tasks. The
// stage run's per-frame step is scheduled after the scene's when `scheduleRun` is set, as in a stage.
class RunnerScene : public kavro::GameScene {
public:
    static RunnerScene* create() { return engine::initAndAutorelease(new RunnerScene()); }

    void onEnter() override {
        kavro::GameScene::onEnter();
        if (scheduleRun) inGame->scheduleUpdate();
    }

    static inline bool scheduleRun = false;

protected:
    RunnerScene() = default;
    bool playsStage() const override { return false; }
};

// A headless stage whose stage run is driven by hand (its step runs only when a test calls it) unless
// `scheduledRun()` says otherwise. Restores the model's stage, score lists and music toggle.
class RunnerFixture : public GameSceneFixture {
protected:
    void SetUp() override {
        kavro::GameModel* m = kavro::GameModel::getInstance();
        saved_ = {m->currentStage, m->scoredStageCount, m->musicToggle,
                  m->prerendered,  m->isBossReplay,     m->normalScores};
        m->currentStage = 0;
        m->scoredStageCount = 0;
        m->musicToggle = 0;
        m->isBossReplay = false;
        m->normalScores.assign(kavro::GameModel::STAGE_COUNT, kavro::IntVal());
        kavro::SoundManager::getInstance()->reset();
        RunnerScene::scheduleRun = scheduledRun();
        GameSceneFixture::SetUp();
    }
    void TearDown() override {
        GameSceneFixture::TearDown();
        RunnerScene::scheduleRun = false;
        kavro::GameModel* m = kavro::GameModel::getInstance();
        m->currentStage = saved_.currentStage;
        m->scoredStageCount = saved_.scoredStageCount;
        m->musicToggle = saved_.musicToggle;
        m->prerendered = saved_.prerendered;
        m->isBossReplay = saved_.isBossReplay;
        m->normalScores = saved_.normalScores;
        kavro::SoundManager::getInstance()->reset();
    }

    virtual bool scheduledRun() const { return false; }
    kavro::GameScene* makeScene() override { return RunnerScene::create(); }

    RunnerScene* stage() const { return static_cast<RunnerScene*>(scene()); }
    kavro::InGame* run() const { return stage()->getStageRun(); }

    // A record of the given kind, as the script reader leaves it before the kind's own keys.
    static kavro::BaseJsonTaskObject task(kavro::InGameTask type, float time = 0.f,
                                          int32_t objType = kavro::InGameObjectTypes::NONE) {
        kavro::BaseJsonTaskObject t;
        t.type = type;
        t.time = time;
        t.objType = static_cast<kavro::InGameObjectType>(objType);
        return t;
    }
    static std::shared_ptr<kavro::BaseJsonTaskObject> child(const kavro::BaseJsonTaskObject& t) {
        return std::make_shared<kavro::BaseJsonTaskObject>(t);
    }

    // Live objects of a script kind, in the order they were made.
    std::vector<kavro::GameObject*> liveOfKind(int32_t kind) const {
        std::vector<kavro::GameObject*> out;
        for (kavro::GameObject* o : live())
            if (o->inGameType == kind && o->active) out.push_back(o);
        return out;
    }
    std::vector<kavro::GameObject*> liveEnemies() const {
        std::vector<kavro::GameObject*> out;
        for (kavro::GameObject* o : live())
            if (o->team == kavro::GameObject::TEAM_ENEMY && o->active) out.push_back(o);
        return out;
    }

private:
    struct Saved {
        int currentStage;
        int scoredStageCount;
        int musicToggle;
        bool prerendered;
        bool isBossReplay;
        std::vector<kavro::IntVal> normalScores;
    };
    Saved saved_{};
};

}  // namespace testing_support
