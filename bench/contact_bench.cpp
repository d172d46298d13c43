// The frame step of the in-game scene with n live objects, half bullets and half bodies, all on screen and in
// the collision visit, none touching, the bodies turning a little every frame: once with the contact grid,
// once with the plain scan of every live object. Headless (no renderer): the game's CPU side alone. One line
// per count:
//
//   contact_visit objects=N grid_ms=X scan_ms=Y
//
// X and Y are milliseconds per frame step, the median of three timed runs.
//
//   contact_bench [--grid-only] [--objects N]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/core/Director.h"
#include "game/app/GameUtils.h"
#include "game/app/GlobalVals.h"
#include "game/combat/Bullet.h"
#include "game/combat/KBulletInfo.h"
#include "game/world/GameObject.h"
#include "game/world/GameObjectPool.h"
#include "game/world/GameScene.h"

namespace {

using kavro::GameObject;
using kavro::GameScene;

constexpr float W = 1080.f, H = 1920.f;

class BenchScene : public GameScene {
public:
    static BenchScene* create() { return engine::initAndAutorelease(new BenchScene()); }

protected:
    bool playsStage() const override { return false; }
};

// Bodies at the centres of a grid of cells, bullets at the cells' corners: nothing ever touches, so every
// visit runs to its end. One body in ten is player side.
GameScene* buildWorld(int n, std::vector<GameObject*>& bodies) {
    engine::Director* d = engine::Director::getInstance();
    d->reset();
    d->setRenderer(nullptr);
    d->getView()->setFrameSize(W, H);
    d->getView()->setDesignResolutionSize(W, H, engine::ResolutionPolicy::SHOW_ALL);
    kavro::GameUtils::SCREEN_W = W;
    kavro::GameUtils::SCREEN_H = H;
    GlobalVals::isDebug = false;
    kavro::GameUtils::init();
    GameScene* scene = BenchScene::create();
    d->runWithScene(scene);

    const int count = n / 2;
    int cols = 1;
    while (cols * cols * H / W < count) ++cols;
    const int rows = (count + cols - 1) / cols;
    const float cw = W / static_cast<float>(cols), ch = H / static_cast<float>(rows);
    const float side = 0.4f * std::min(cw, ch);
    kavro::KBulletInfo spec;
    spec.speed = 1.4f * H;
    spec.damage = 1.f;
    spec.texture = "bullets/bullet";
    spec.size = 48.f;
    bodies.clear();
    for (int i = 0; i < count; ++i) {
        const float cx = (static_cast<float>(i % cols) + 0.5f) * cw;
        const float cy = (static_cast<float>(i / cols) + 0.5f) * ch;
        GameObject* body =
            scene->createGameObj("body_", kavro::OBJ_ANGLE_OBJECT, scene->airLayers->airLayer, kavro::AIR_LAYERS);
        body->setPosition(cx, cy);
        body->setRotation(static_cast<float>((i * 37) % 360));
        body->setContentSize(engine::Size(side, side));
        body->onSizeInited();
        body->setRect(-side * 0.5f, -side * 0.5f, side, side);
        body->team = i % 10 == 0 ? GameObject::TEAM_PLAYER : GameObject::TEAM_ENEMY;
        body->collisionKind = GameObject::COLLIDE_BODY;
        body->setTotalHp(1e6f);
        bodies.push_back(body);

        kavro::Bullet* bullet = scene->createBullet(spec);
        bullet->team = GameObject::TEAM_PLAYER;
        bullet->pointCollider = spec.hitTestMode;
        bullet->initialize(spec, engine::Vec2(cx - 0.5f * cw, cy - 0.5f * ch), 0.f);
        bullet->stopMoving();
        // Counted among the live objects, so the list holds all n.
        scene->objects.push_back(bullet);
    }
    for (int i = 0; i < 3; ++i) d->mainLoop(1.f / 60.f);
    return scene;
}

// Milliseconds per frame step, the median of three runs of `frames` frames.
double frameMs(int n, bool grid) {
    std::vector<GameObject*> bodies;
    GameScene* scene = buildWorld(n, bodies);
    scene->useContactGrid = grid;
    engine::Director* d = engine::Director::getInstance();
    const int hook = d->addFrameHook([&bodies](float) {
        for (GameObject* b : bodies) b->setRotation(b->getRotation() + 0.5f);
    });
    const int frames = std::max(3, 20000 / n);
    std::vector<double> runs;
    for (int r = 0; r < 3; ++r) {
        const auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < frames; ++i) d->mainLoop(1.f / 60.f);
        runs.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count() /
                       frames);
    }
    if (scene->objects.size() != static_cast<size_t>(n))
        std::fprintf(stderr, "contact_bench: %zu of %d objects left: something touched\n", scene->objects.size(), n);
    d->removeFrameHook(hook);
    d->reset();
    kavro::GameObjectPool::getInstance()->clear();
    kavro::GameUtils::clear();
    std::sort(runs.begin(), runs.end());
    return runs[1];
}

}  // namespace

int main(int argc, char** argv) {
    // --grid-only skips the scan (scan_ms then reads 0) and --objects N runs one count: for profiling.
    bool gridOnly = false;
    std::vector<int> counts = {100, 250, 500, 1000, 2000, 4000};
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--grid-only") gridOnly = true;
        if (a == "--objects" && i + 1 < argc) counts = {std::max(2, std::atoi(argv[++i]))};
    }
    for (int n : counts) {
        const double grid = frameMs(n, true);
        const double scan = gridOnly ? 0.0 : frameMs(n, false);
        std::printf("contact_visit objects=%d grid_ms=%.3f scan_ms=%.3f\n", n, grid, scan);
        std::fflush(stdout);
    }
    return 0;
}
