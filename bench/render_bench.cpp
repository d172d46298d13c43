// Frame cost of sprite scenes: on the desktop backend in an offscreen GL context
// (the real renderer, Mesa llvmpipe here) and through the null renderer (CPU side only).
#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/backends/desktop/DesktopBackend.h"
#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "engine/render/NullRenderer.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteFrame.h"
#include "engine/render/Texture.h"

using namespace engine;

namespace {

// A 256x256 atlas of 64 frames of 32x32, and a scene of n sprites cycling through
// them, each scaled to 32 x scale design units.
Scene* buildScene(int n, float scale = 1.f) {
    std::vector<uint8_t> px(256 * 256 * 4);
    for (size_t i = 0; i < px.size(); i += 4) {
        size_t p = i / 4;
        px[i] = static_cast<uint8_t>(p * 7);
        px[i + 1] = static_cast<uint8_t>(p >> 8);
        px[i + 2] = 200;
        px[i + 3] = (p % 5) ? 255 : 0;
    }
    Texture* atlas = Texture::create(256, 256, std::move(px));
    Scene* scene = Scene::create();
    const Size design = Director::getInstance()->getView()->getDesignResolutionSize();
    for (int i = 0; i < n; ++i) {
        int f = i % 64;
        Sprite* s = Sprite::createWithSpriteFrame(SpriteFrame::create(
            atlas, Rect(static_cast<float>((f % 8) * 32), static_cast<float>((f / 8) * 32), 32, 32)));
        s->setPosition(static_cast<float>((i * 37) % static_cast<int>(design.width)),
                       static_cast<float>((i * 91) % static_cast<int>(design.height)));
        s->setRotation(static_cast<float>(i % 360));
        s->setScale(scale);
        scene->addChild(s);
    }
    return scene;
}

void prepareDirector(Renderer* renderer, const Size& frame) {
    Director* d = Director::getInstance();
    d->reset();
    d->getView()->setFrameSize(frame.width, frame.height);
    d->getView()->setDesignResolutionSize(1080.f, 1920.f, ResolutionPolicy::SHOW_ALL);
    d->setRenderer(renderer);
}

void BM_DesktopSpriteFrame(benchmark::State& state) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);  // a benchmark needs no sound device
    DesktopBackend backend;
    BackendConfig config;  // 540x960, as a player sees it
    std::string error;
    if (!backend.open(config, error)) {
        state.SkipWithError(("no GL context: " + error).c_str());
        return;
    }
    prepareDirector(backend.renderer(), backend.frameSizePixels());
    Director* d = Director::getInstance();
    d->runWithScene(buildScene(static_cast<int>(state.range(0)), static_cast<float>(state.range(1))));
    d->mainLoop(1.f / 60.f);  // uploads and compiles outside the timing
    backend.present();
    for (auto _ : state) {
        d->mainLoop(1.f / 60.f);
        backend.present();
        glFinish();  // an offscreen swap need not wait for the pixels
    }
    state.counters["draw_calls"] = backend.renderer()->lastFrameStats().drawCalls;
    state.counters["sprites"] = static_cast<double>(state.range(0));
    state.counters["sprite_px"] = 16.0 * static_cast<double>(state.range(1));  // on the 540x960 window
    state.counters["frames_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    d->reset();
    d->setRenderer(nullptr);
    backend.close();
}
// {sprites, scale}: small bullets-sized sprites in bulk, and aircraft-sized ones.
BENCHMARK(BM_DesktopSpriteFrame)
    ->Args({500, 1})
    ->Args({1000, 1})
    ->Args({2000, 1})
    ->Args({4000, 1})
    ->Args({8000, 1})
    ->Args({200, 8})
    ->Args({500, 8})
    ->Args({1000, 8})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_NullRendererSpriteFrame(benchmark::State& state) {
    NullRenderer renderer;
    prepareDirector(&renderer, Size(540.f, 960.f));
    Director* d = Director::getInstance();
    d->runWithScene(buildScene(static_cast<int>(state.range(0))));
    d->mainLoop(1.f / 60.f);
    for (auto _ : state) d->mainLoop(1.f / 60.f);
    state.counters["draw_calls"] = renderer.lastFrameStats().drawCalls;
    state.counters["sprites"] = static_cast<double>(state.range(0));
    d->reset();
    d->setRenderer(nullptr);
}
BENCHMARK(BM_NullRendererSpriteFrame)->Arg(500)->Arg(2000)->Arg(8000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
