// Frame cost of sprite scenes: on the desktop backend in an offscreen GL context
// (the real renderer, Mesa llvmpipe here), through the null renderer (CPU side only), and the same
// sprites drawn by SDL2's own SDL_Renderer (opengles2 driver, batching on) in the same run, so the
// two renderers are compared on the same machine, context kind and pixels.
#include <GLES2/gl2.h>
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <sys/resource.h>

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

// A 256x256 atlas of 64 frames of 32x32 (one pixel in five transparent).
std::vector<uint8_t> atlasPixels() {
    std::vector<uint8_t> px(256 * 256 * 4);
    for (size_t i = 0; i < px.size(); i += 4) {
        size_t p = i / 4;
        px[i] = static_cast<uint8_t>(p * 7);
        px[i + 1] = static_cast<uint8_t>(p >> 8);
        px[i + 2] = 200;
        px[i + 3] = (p % 5) ? 255 : 0;
    }
    return px;
}

// Processor time of the whole process, every thread (the rasteriser's included), in ms: steadier than
// wall time on a machine shared with other work.
double processCpuMs() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

// Where sprite i sits on the 540x960 window and how it is turned; both renderers use these.
float spriteX(int i) {
    return static_cast<float>((i * 37) % 1080) * 0.5f;
}
float spriteY(int i) {
    return static_cast<float>((i * 91) % 1920) * 0.5f;
}
float spriteAngle(int i) {
    return static_cast<float>(i % 360);
}

// A scene of n sprites cycling through the atlas frames, each scaled to 32 x scale design units.
Scene* buildScene(int n, float scale = 1.f) {
    Texture* atlas = Texture::create(256, 256, atlasPixels());
    Scene* scene = Scene::create();
    for (int i = 0; i < n; ++i) {
        int f = i % 64;
        Sprite* s = Sprite::createWithSpriteFrame(SpriteFrame::create(
            atlas, Rect(static_cast<float>((f % 8) * 32), static_cast<float>((f / 8) * 32), 32, 32)));
        s->setPosition(spriteX(i) * 2.f, spriteY(i) * 2.f);  // the 1080x1920 design on a 540x960 window
        s->setRotation(spriteAngle(i));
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

// Our renderer on the desktop backend in an offscreen GL context (540x960, as a player sees it), showing a
// scene of n sprites whose first frame (uploads, shader compiles) is drawn before any timing.
class OffscreenSprites {
public:
    // False, with the benchmark skipped, when there is no GL context.
    bool open(benchmark::State& state, int n, float scale) {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);  // a benchmark needs no sound device
        BackendConfig config;
        std::string error;
        if (!backend_.open(config, error)) {
            state.SkipWithError(("no GL context: " + error).c_str());
            return false;
        }
        open_ = true;
        prepareDirector(backend_.renderer(), backend_.frameSizePixels());
        Director* d = Director::getInstance();
        d->runWithScene(buildScene(n, scale));
        d->mainLoop(1.f / 60.f);
        backend_.present();
        return true;
    }
    void frame() {
        Director::getInstance()->mainLoop(1.f / 60.f);
        backend_.present();
        glFinish();  // an offscreen swap need not wait for the pixels
    }
    uint32_t drawCalls() { return backend_.renderer()->lastFrameStats().drawCalls; }

    ~OffscreenSprites() {
        if (!open_) return;
        Director* d = Director::getInstance();
        d->reset();
        d->setRenderer(nullptr);
        backend_.close();
    }

private:
    DesktopBackend backend_;
    bool open_ = false;
};

void BM_DesktopSpriteFrame(benchmark::State& state) {
    OffscreenSprites sprites;
    if (!sprites.open(state, static_cast<int>(state.range(0)), static_cast<float>(state.range(1)))) return;
    for (auto _ : state) sprites.frame();
    state.counters["draw_calls"] = sprites.drawCalls();
    state.counters["sprites"] = static_cast<double>(state.range(0));
    state.counters["sprite_px"] = 16.0 * static_cast<double>(state.range(1));  // on the 540x960 window
    state.counters["frames_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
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
// Sprite throughput by size on the window (16, 32, 64 and 128 px): {sprites, px}. The counts keep a
// frame in the tens of milliseconds on llvmpipe at every size, so fill and vertex work both show.
#define SPRITE_SIZES Args({4000, 16})->Args({2000, 32})->Args({1000, 64})->Args({300, 128})

void BM_EngineSprites(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    OffscreenSprites sprites;
    if (!sprites.open(state, n, static_cast<float>(state.range(1)) / 16.f)) return;
    const double cpu0 = processCpuMs();
    for (auto _ : state) sprites.frame();
    state.counters["cpu_ms"] = (processCpuMs() - cpu0) / static_cast<double>(state.iterations());
    state.counters["draw_calls"] = sprites.drawCalls();
    state.counters["sprites_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * n, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_EngineSprites)->SPRITE_SIZES->Unit(benchmark::kMillisecond)->UseRealTime();

// The same sprites through SDL_Renderer: same atlas, frames, positions, angles, sizes and filtering
// (linear, as ours), alpha blending, one window of 540x960 in an offscreen GLES2 context.
void BM_SDLRendererSprites(benchmark::State& state) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "opengles2");
    SDL_SetHint(SDL_HINT_RENDER_BATCHING, "1");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        state.SkipWithError(SDL_GetError());
        return;
    }
    SDL_Window* window = SDL_CreateWindow("sdl_renderer", 0, 0, 540, 960, SDL_WINDOW_OPENGL);
    SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED) : nullptr;
    SDL_RendererInfo info{};
    if (!renderer || SDL_GetRendererInfo(renderer, &info) != 0 || std::string(info.name) != "opengles2") {
        state.SkipWithError(renderer ? "SDL chose another render driver than opengles2" : SDL_GetError());
        if (renderer) SDL_DestroyRenderer(renderer);
        if (window) SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return;
    }
    SDL_Texture* atlas = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC, 256, 256);
    const std::vector<uint8_t> px = atlasPixels();
    SDL_UpdateTexture(atlas, nullptr, px.data(), 256 * 4);
    SDL_SetTextureBlendMode(atlas, SDL_BLENDMODE_BLEND);
    const int n = static_cast<int>(state.range(0));
    const float size = static_cast<float>(state.range(1));
    std::vector<SDL_Rect> src(static_cast<size_t>(n));
    std::vector<SDL_FRect> dst(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        int f = i % 64;
        src[static_cast<size_t>(i)] = SDL_Rect{(f % 8) * 32, (f / 8) * 32, 32, 32};
        // Our y runs up from the bottom of the window, SDL's down from the top.
        dst[static_cast<size_t>(i)] = SDL_FRect{spriteX(i) - size * 0.5f, 960.f - spriteY(i) - size * 0.5f, size, size};
    }
    auto frame = [&] {
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        for (int i = 0; i < n; ++i)
            SDL_RenderCopyExF(renderer, atlas, &src[static_cast<size_t>(i)], &dst[static_cast<size_t>(i)],
                              spriteAngle(i), nullptr, SDL_FLIP_NONE);
        SDL_RenderPresent(renderer);
        SDL_RenderFlush(renderer);
        glFinish();
    };
    frame();
    const double cpu0 = processCpuMs();
    for (auto _ : state) frame();
    state.counters["cpu_ms"] = (processCpuMs() - cpu0) / static_cast<double>(state.iterations());
    state.counters["sprites_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * n, benchmark::Counter::kIsRate);
    SDL_DestroyTexture(atlas);
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}
BENCHMARK(BM_SDLRendererSprites)->SPRITE_SIZES->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK(BM_NullRendererSpriteFrame)->Arg(500)->Arg(2000)->Arg(8000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
