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

#include "bench/BenchWorld.h"
#include "engine/core/Director.h"

namespace {

using kavro::GameObject;
using kavro::GameScene;

// Milliseconds per frame step, the median of three runs of `frames` frames.
double frameMs(int n, bool grid) {
    std::vector<GameObject*> bodies;
    GameScene* scene = bench_support::buildContactWorld(n, 0.4f, &bodies);
    scene->useContactGrid = grid;
    engine::Director* d = engine::Director::getInstance();
    const int hook = d->addFrameHook([&bodies](float) {
        for (GameObject* b : bodies) b->setRotation(b->getRotation() + 0.5f);
    });
    // Enough frames that one slow frame (the machine's, not ours) does not decide the grid's figure; the scan's
    // frames are long enough as they are.
    const int frames = std::max(grid ? 60 : 3, 20000 / n);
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
    bench_support::tearDownContactWorld();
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
