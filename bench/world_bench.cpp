// Frame cost of the in-game scene with n live objects, half bullets and half
// bodies, every one on screen and in the collision visit, none touching: the
// contact grid is on, as in play (contact_bench sets it against the plain scan).
// Run headless (no renderer): this is the game's CPU side alone.
#include <benchmark/benchmark.h>

#include "bench/AllocationCounter.h"
#include "bench/BenchWorld.h"
#include "engine/core/Director.h"

using bench_support::g_allocations;
using bench_support::g_counting;

namespace {

using kavro::GameScene;

void BM_SceneFrame(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    GameScene* scene = bench_support::buildContactWorld(n, 0.5f);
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
    bench_support::tearDownContactWorld();
}

BENCHMARK(BM_SceneFrame)->Arg(100)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
