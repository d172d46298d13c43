/*
 * Prepares the shared game model and the sprite frame cache for a test that plays a stage, and
 * keeps a copy of the model's play record. Save the record before startFirstPlay() overwrites it,
 * and restore it once the play is over.
 */
#include "support/StagePlay.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/render/SpriteFrameCache.h"
#include "game/model/GameModel.h"
#include "game/ui/LoadingScene.h"

namespace testing_support {

void startFirstPlay(int stage, int mode) {
    kavro::GameModel* m = kavro::GameModel::getInstance();
    m->loadMapData();
    // A failed assertion returns only from this function, before the play record below is changed.
    ASSERT_EQ(m->getConfigState(), kavro::GameModel::ConfigState::OK) << m->getConfigMessage();
    m->currentStage = stage;
    m->scoredStageCount = 0;
    m->playMode = mode;
    m->isBossReplay = false;
    // Each list gets one default value per stage whatever it held, so indexes 0 to STAGE_COUNT - 1
    // are valid.
    for (auto* list : {&m->normalScores, &m->finalScores, &m->bossTimes, &m->stars})
        list->assign(kavro::GameModel::STAGE_COUNT, kavro::IntVal());
}

void addStageSheets(std::initializer_list<const char*> extra) {
    std::vector<std::string> sheets(extra.begin(), extra.end());
    for (const std::string& s : kavro::LoadingScene::inGameSheets()) sheets.push_back(s);
    engine::SpriteFrameCache& frames = engine::SpriteFrameCache::getInstance();
    for (const std::string& sheet : sheets) {
        // A sheet named in both lists is registered at its first place and skipped at its second.
        if (frames.isPlistLoaded(sheet + ".plist")) continue;
        std::string error;
        ASSERT_TRUE(frames.addSpriteFramesWithFile(sheet + ".plist", &error)) << sheet << ": " << error;
    }
}

void SavedPlayRecord::save() {
    const kavro::GameModel* m = kavro::GameModel::getInstance();
    currentStage_ = m->currentStage;
    scoredStageCount_ = m->scoredStageCount;
    playMode_ = m->playMode;
    isBossReplay_ = m->isBossReplay;
    normalScores_ = m->normalScores;
    finalScores_ = m->finalScores;
    bossTimes_ = m->bossTimes;
    stars_ = m->stars;
}

// Without an earlier save() this writes the member defaults: zeros, false and empty lists.
void SavedPlayRecord::restore() const {
    kavro::GameModel* m = kavro::GameModel::getInstance();
    m->currentStage = currentStage_;
    m->scoredStageCount = scoredStageCount_;
    m->playMode = playMode_;
    m->isBossReplay = isBossReplay_;
    m->normalScores = normalScores_;
    m->finalScores = finalScores_;
    m->bossTimes = bossTimes_;
    m->stars = stars_;
}

}  // namespace testing_support
