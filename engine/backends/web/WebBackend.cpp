#include "engine/backends/web/WebBackend.h"

#include <SDL.h>
#include <cxxabi.h>
#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <typeinfo>

#include "engine/backends/desktop/DesktopBackend.h"
#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "engine/input/EventDispatcher.h"
#include "engine/platform/Application.h"
#include "engine/platform/KeyValueStore.h"

// web-pre.js copies the save folder to IndexedDB, one copy at a time, another after it if asked meanwhile.
EM_JS(void, flushSaveFolder, (), {
    if (Module.brontelFlushSaves) Module.brontelFlushSaves();
});

namespace engine {

namespace {

WebBackend* g_page = nullptr;

EM_BOOL onVisibility(int, const EmscriptenVisibilityChangeEvent* e, void*) {
    if (g_page) g_page->setPageHidden(e->hidden != 0);
    return EM_FALSE;
}

void stepFrame(void* arg) {
    std::function<bool()>& frame = *static_cast<std::function<bool()>*>(arg);
    if (!frame()) emscripten_cancel_main_loop();
}

}  // namespace

WebBackend::WebBackend() : BackendWrapper(std::make_unique<DesktopBackend>()) {
    desktop_ = static_cast<DesktopBackend*>(&inner());
}

WebBackend::~WebBackend() {
    close();
}

double WebBackend::frameTimeFor(double elapsedSeconds) {
    return std::min(std::max(elapsedSeconds, 0.0), MAX_FRAME_TIME);
}

bool WebBackend::open(const BackendConfig& requested, std::string& error) {
    // A touch is a touch and a click a click: neither comes in a second time dressed as the other.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    // The page's CSS sizes the canvas to the browser window; SDL follows it (a resizable window) and the
    // picture keeps the portrait shape asked for, between bars.
    BackendConfig config = requested;
    config.resizable = true;
    config.fullscreen = false;
    config.fitToDisplay = false;
    // The browser paces frames to the display: no swap interval to ask for, no sleeping.
    config.vsync = false;
    if (!BackendWrapper::open(config, error)) return false;
    open_ = true;
    g_page = this;
    emscripten_set_visibilitychange_callback(nullptr, EM_FALSE, onVisibility);
    openedAt_ = emscripten_get_now() / 1000.0;
    lastFrame_ = 0.0;
    flushedCommits_ = KeyValueStore::getInstance().commits();
    return true;
}

void WebBackend::close() {
    if (!open_) return;
    open_ = false;
    emscripten_set_visibilitychange_callback(nullptr, EM_FALSE, nullptr);
    if (g_page == this) g_page = nullptr;
    flushSavesIfChanged();
    BackendWrapper::close();
}

void WebBackend::setPageHidden(bool hidden) {
    if (hidden == hidden_) return;
    hidden_ = hidden;
    Application* app = Application::getInstance();
    if (hidden) {
        // Fingers lifted while the page was away never come back up.
        EventDispatcher::getInstance().cancelAllTouches();
        if (app) app->applicationDidEnterBackground();
        flushSavesIfChanged();
    } else {
        lastFrame_ = 0.0;
        if (app) app->applicationWillEnterForeground();
    }
}

float WebBackend::waitNextFrame(double animationInterval) {
    const double t = emscripten_get_now() / 1000.0;
    const double elapsed = lastFrame_ > 0.0 ? t - lastFrame_ : animationInterval;
    lastFrame_ = t;
    return static_cast<float>(frameTimeFor(elapsed));
}

void WebBackend::present() {
    BackendWrapper::present();
    flushSavesIfChanged();
    reportScene();
}

double WebBackend::now() const {
    return open_ ? emscripten_get_now() / 1000.0 - openedAt_ : 0.0;
}

void WebBackend::runFrames(const std::function<bool()>& frame) {
    // The page calls each frame from its animation callback. Leaving here unwinds the stack to main(), whose
    // locals stay; the frame is kept here.
    frame_ = frame;
    emscripten_set_main_loop_arg(stepFrame, &frame_, 0, EM_TRUE);
}

void WebBackend::flushSavesIfChanged() {
    const uint64_t commits = KeyValueStore::getInstance().commits();
    if (commits == flushedCommits_) return;
    flushedCommits_ = commits;
    flushSaveFolder();
}

void WebBackend::reportScene() {
    // The page says which scene shows, so that whoever drives it (a test, a person at the console) knows
    // where the game is.
    const Scene* scene = Director::getInstance()->getRunningScene();
    if (scene == reportedScene_ || !scene) return;
    reportedScene_ = scene;
    int status = 0;
    char* name = abi::__cxa_demangle(typeid(*scene).name(), nullptr, nullptr, &status);
    std::printf("brontel: scene %s\n", status == 0 && name ? name : typeid(*scene).name());
    std::fflush(stdout);
    std::free(name);
}

}  // namespace engine
