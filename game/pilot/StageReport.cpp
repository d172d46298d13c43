/*
 * Reduces a running stage to text: CSV rows while it plays and a one-line result when it ends.
 * Each call of step() looks up the running scene, keeps the plane's hit points, and lets sample()
 * write a row whenever the stage clock reaches the next mark. Once phaseOf() says the result
 * shows, step() writes a closing row, has describe() build the line and stays finished. Without an
 * open timeline sample() writes nothing, yet the result line is still made.
 */
#include "game/pilot/StageReport.h"

#include <cerrno>
#include <cmath>
#include <cstring>

#include "game/combat/Bullet.h"
#include "game/combat/Character.h"
#include "game/model/GameModel.h"
#include "game/stage/InGame.h"
#include "game/ui/GameInfoCon.h"
#include "game/world/GameLayers.h"
#include "game/world/GameScene.h"

namespace kavro {

namespace {

struct OnScreen {
    int enemies = 0;
    int enemyBullets = 0;
    int bullets = 0;
};

// Enemies come from the scene's object list and leave bullets out; bullets come from the air
// bullet layer. An enemy bullet adds to both bullet counts, so enemyBullets is never above
// bullets.
OnScreen countOnScreen(const GameScene& scene) {
    OnScreen n;
    for (const GameObject* o : scene.objects)
        if (o->active && o->inScene && o->team == GameObject::TEAM_ENEMY && !dynamic_cast<const Bullet*>(o))
            ++n.enemies;
    if (scene.airLayers && scene.airLayers->bulletLayer)
        for (const engine::Node* node : scene.airLayers->bulletLayer->getChildren()) {
            auto* b = dynamic_cast<const Bullet*>(node);
            if (!b || !b->active) continue;
            ++n.bullets;
            if (b->team == GameObject::TEAM_ENEMY) ++n.enemyBullets;
        }
    return n;
}

// 0 the normal part, 1 from the boss fight's announcement, 2 once the result shows.
int phaseOf(const GameScene& scene) {
    const InGame* run = scene.getStageRun();
    // Tested first, so that a boss flag or boss clock still set at the end cannot hide the result.
    if (run && run->isStageOver) return 2;
    if ((run && run->isBossFight) || (scene.infoCon && scene.infoCon->isTiming())) return 1;
    return 0;
}

}  // namespace

StageReport::~StageReport() {
    if (timeline_) std::fclose(timeline_);
}

bool StageReport::openTimeline(const std::string& path, std::string& error) {
    if (timeline_) std::fclose(timeline_);
    timeline_ = std::fopen(path.c_str(), "w");
    if (!timeline_) {
        error = "cannot write the timeline " + path + ": " + std::strerror(errno);
        return false;
    }
    std::fprintf(timeline_, "%s\n", TIMELINE_HEADER);
    return true;
}

void StageReport::sample(const GameScene& scene, int phase) {
    if (!timeline_) return;
    const InGame* run = scene.getStageRun();
    const OnScreen n = countOnScreen(scene);
    const Character* plane = scene.character;
    // A plane that is missing or inactive is written as 0, and fractions are cut, so 0.7 left also
    // reads 0.
    const int hp = plane && plane->active ? static_cast<int>(plane->hp) : 0;
    std::fprintf(timeline_, "%.2f,%d,%d,%d,%d,%zu,%d,%.0f,%d\n", run ? run->stageTime : 0.f, phase, n.enemies,
                 n.enemyBullets, n.bullets, scene.objects.size(), hp, scene.stats.damageTaken,
                 GameModel::getInstance()->score.getVal());
}

bool StageReport::step() {
    if (finished_) return true;
    const GameScene* scene = GameScene::running();
    // A different scene starts the sampling marks again from 0. Only going from a scene to none
    // counts as leaving unfinished, and a stage seen later clears that.
    if (scene != scene_) {
        if (scene_ && !scene) leftUnfinished_ = true;
        scene_ = scene;
        nextSample_ = 0.f;
    }
    if (!scene || !scene->getStageRun()) return false;
    sawStage_ = true;
    leftUnfinished_ = false;
    // Kept up to date while the stage runs because describe() needs them after the plane is gone;
    // with no character the last values stay.
    if (const Character* plane = scene->character) {
        totalHp_ = static_cast<int>(std::trunc(plane->maxHp));
        lastHp_ = plane->active ? static_cast<int>(plane->hp) : 0;
    }
    const InGame* run = scene->getStageRun();
    const int phase = phaseOf(*scene);
    if (phase == 2) {
        sample(*scene, phase);
        if (timeline_) std::fflush(timeline_);
        resultLine_ = describe(*scene, lastHp_, totalHp_);
        finished_ = true;
        return true;
    }
    // A long frame can pass several marks: with the next one at 0.5 and the clock at 1.6 this
    // writes three rows, all stamped 1.60, and moves the mark to 2.0.
    while (run->stageTime >= nextSample_) {
        sample(*scene, phase);
        nextSample_ += SAMPLE_INTERVAL;
    }
    return false;
}

std::string StageReport::describe(const GameScene& scene, int lastHp, int totalHp) {
    const GameModel* model = GameModel::getInstance();
    const InGame* run = scene.getStageRun();
    const bool won = run && run->stageWon;
    const bool reachedBoss = (run && run->isBossFight) || (scene.infoCon && scene.infoCon->getElapsed() > 0.f);
    const float boss = reachedBoss && scene.infoCon ? scene.infoCon->getElapsed() : 0.f;
    // A won plane has flown out of the screen by now: what it had left is what it flew out with.
    const int hp = won ? lastHp : 0;
    // Enemies that went this frame are counted when the scene lets them go, at its next update.
    int killed = scene.stats.killed, escaped = scene.stats.escaped;
    // The additions go to local copies, leaving the scene's own totals as they were.
    for (const GameObject* o : scene.removeQueue)
        if (o->countsAsEnemy) ++(o->hp <= 0.f ? killed : escaped);
    char line[320];
    std::snprintf(line, sizeof line,
                  "result: stage %d %s %s score %d final %.2f boss %.2f stars %d hp %d/%d time %.2f spawned %d "
                  "killed %d escaped %d",
                  model->currentStage + 1, model->playMode == 2 ? "hard" : "easy", won ? "won" : "lost",
                  model->score.getVal(), won ? run->lastFinalScore : 0.f, boss, won ? run->lastStars : 0, hp, totalHp,
                  run ? run->stageTime : 0.f, scene.stats.spawned, killed, escaped);
    return line;
}

}  // namespace kavro
