// Frame cost of the in-game scene with n live objects, half bullets and half
// bodies, every one on screen and in the collision visit, none touching: the
// visit scans the whole list for every object (there is no spatial index).
// Run headless (no renderer): this is the game's CPU side alone.
#include <benchmark/benchmark.h>

#include <algorithm>

#include "bench/AllocationCounter.h"
#include "engine/core/Director.h"
#include "game/app/GameUtils.h"
#include "game/app/GlobalVals.h"
#include "game/combat/Bullet.h"
#include "game/combat/KBulletInfo.h"
#include "game/world/AngleObject.h"
#include "game/world/GameObject.h"
#include "game/world/GameObjectPool.h"
#include "game/world/GameScene.h"

using bench_support::g_allocations;
using bench_support::g_counting;

namespace {

using kavro::GameObject;
using kavro::GameScene;

constexpr float W = 1080.f, H = 1920.f;

// The in-game scene without a stage: the bench places everything itself.
class BenchScene : public GameScene {
public:
    static BenchScene* create() { return engine::initAndAutorelease(new BenchScene()); }

protected:
    bool playsStage() const override { return false; }
};

// Bodies sit at the centres of a grid, bullets at the cells' corners, so
// nothing ever touches and every test runs all its probes. One body in ten
// is player side (it tests its rectangle against every enemy body).
GameScene* buildWorld(int n) {
    engine::Director* d = engine::Director::getInstance();
    d->reset();
    d->setRenderer(nullptr);
    d->getView()->setFrameSize(1080.f, 1920.f);
    d->getView()->setDesignResolutionSize(W, H, engine::ResolutionPolicy::SHOW_ALL);
    kavro::GameUtils::SCREEN_W = W;
    kavro::GameUtils::SCREEN_H = H;
    GlobalVals::isDebug = false;
    kavro::GameUtils::init();
    GameScene* scene = BenchScene::create();
    d->runWithScene(scene);

    const int bodies = n / 2;
    int cols = 1;
    while (cols * cols * H / W < bodies) ++cols;
    const int rows = (bodies + cols - 1) / cols;
    const float cw = W / static_cast<float>(cols), ch = H / static_cast<float>(rows);
    const float side = 0.5f * std::min(cw, ch);
    kavro::KBulletInfo spec;
    spec.speed = 1.4f * H;
    spec.damage = 1.f;
    spec.texture = "bullets/bullet";
    spec.size = 48.f;
    for (int i = 0; i < bodies; ++i) {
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

        kavro::Bullet* bullet = scene->createBullet(spec);
        bullet->team = GameObject::TEAM_PLAYER;
        bullet->pointCollider = spec.hitTestMode;
        bullet->initialize(spec, engine::Vec2(cx - 0.5f * cw, cy - 0.5f * ch), 0.f);
        // Parked at its corner: the frame cost measured is the visit, not the flight.
        bullet->stopMoving();
        // Counted among the live objects, so the list holds all n.
        scene->objects.push_back(bullet);
    }
    // Settle: everyone finds itself on screen, the autorelease pool drains.
    for (int i = 0; i < 3; ++i) d->mainLoop(1.f / 60.f);
    return scene;
}

void BM_SceneFrame(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    GameScene* scene = buildWorld(n);
    engine::Director* d = engine::Director::getInstance();
    if (scene->objects.size() != static_cast<size_t>(n)) state.SkipWithError("the world did not build");
    uint64_t frames = 0;
    g_allocations = 0;
    for (auto _ : state) {
        g_counting = true;
        d->mainLoop(1.f / 60.f);
        g_counting = false;
        ++frames;
    }
    if (scene->objects.size() != static_cast<size_t>(n)) state.SkipWithError("objects died during the run");
    state.counters["objects"] = static_cast<double>(n);
    state.counters["allocs/frame"] = static_cast<double>(g_allocations.load()) / static_cast<double>(frames);
    d->reset();
    kavro::GameObjectPool::getInstance()->clear();
    kavro::GameUtils::clear();
}

BENCHMARK(BM_SceneFrame)->Arg(100)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
