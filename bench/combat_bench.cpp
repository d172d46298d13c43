// Frame cost of a fight: the hand-written stage of `--demo combat` (the player's plane steered by a scripted
// finger, every enemy class, turrets, missiles, items, effects, the scrolling map), headless. Measured over one
// whole schedule after two, when the pools have filled; allocations are counted per frame over those frames
// (what is left comes from enemies and paths made when a wave spawns, not from the frame step).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/AllocationCounter.h"
#include "engine/core/Director.h"
#include "engine/platform/FileUtils.h"
#include "game/app/GameConfig.h"
#include "game/app/GameUtils.h"
#include "game/stage/CombatDemoScene.h"
#include "game/world/GameObjectPool.h"

using bench_support::g_allocations;
using bench_support::g_counting;

namespace {

std::vector<std::string> assetDirs() {
    std::vector<std::string> dirs;
    const std::string list = BRONTEL_BENCH_ASSETS;
    for (size_t from = 0, to; from <= list.size(); from = to + 1) {
        to = list.find(':', from);
        if (to == std::string::npos) to = list.size();
        if (to > from) dirs.push_back(list.substr(from, to - from));
    }
    return dirs;
}

void BM_CombatFrame(benchmark::State& state) {
    engine::FileUtils::getInstance().setSearchPaths(assetDirs());
    engine::Director* d = engine::Director::getInstance();
    d->reset();
    d->setRenderer(nullptr);
    d->getView()->setFrameSize(1080.f, 1920.f);
    d->getView()->setDesignResolutionSize(1080.f, 1920.f, engine::ResolutionPolicy::SHOW_ALL);
    kavro::GameUtils::SCREEN_W = 1080.f;
    kavro::GameUtils::SCREEN_H = 1920.f;
    kavro::GameUtils::init();
    kavro::GameConfig::init();
    srand48(20261223);
    const int hook = d->addFrameHook([](float dt) { kavro::GameObjectPool::getInstance()->update(dt); });
    kavro::CombatDemoScene* scene = kavro::CombatDemoScene::create();
    d->runWithScene(scene);
    // Two schedules in; the measured frames then play one whole schedule.
    for (int i = 0; i < 80 * 60; ++i) d->mainLoop(1.f / 60.f);

    uint64_t frames = 0;
    g_allocations = 0;
    size_t live = 0;
    for (auto _ : state) {
        g_counting = true;
        d->mainLoop(1.f / 60.f);
        g_counting = false;
        live += scene->objects.size() + scene->airLayers->bulletLayer->getChildrenCount();
        ++frames;
    }
    state.SetLabel(scene->summaryLine());
    state.counters["objects and bullets"] = static_cast<double>(live) / static_cast<double>(frames);
    state.counters["allocs/frame"] = static_cast<double>(g_allocations.load()) / static_cast<double>(frames);
    d->removeFrameHook(hook);
    d->reset();
    kavro::GameObjectPool::getInstance()->clear();
    kavro::GameUtils::clear();
}

BENCHMARK(BM_CombatFrame)->Unit(benchmark::kMillisecond)->Iterations(2400);

}  // namespace

BENCHMARK_MAIN();
