#include "engine/backends/desktop/DesktopBackend.h"

#include <GLES2/gl2.h>
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "engine/backends/desktop/DesktopAudio.h"
#include "engine/backends/desktop/GLRenderer.h"
#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "engine/input/EventDispatcher.h"
#include "engine/input/TextInput.h"
#include "engine/platform/Application.h"
#include "engine/render/Image.h"

namespace engine {

namespace {

const char* const kNoDisplay = "no display available; run with --headless (or set SDL_VIDEODRIVER=offscreen)";

void requestAttributes(const SurfaceAttributes& s, bool gles) {
    SDL_GL_ResetAttributes();
    if (gles) {
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    } else {
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    }
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, s.red);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, s.green);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, s.blue);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, s.alpha);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, s.depth);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, s.stencil);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, s.multisampleSamples > 0 ? 1 : 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, s.multisampleSamples);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
}

int touchIdFor(SDL_FingerID finger) {
    // Mouse touches use id 0; fingers start at 1.
    return static_cast<int>(static_cast<uint64_t>(finger) & 0x3fffffff) + 1;
}

}  // namespace

DesktopBackend::DesktopBackend() = default;

DesktopBackend::~DesktopBackend() {
    close();
}

bool DesktopBackend::open(const BackendConfig& config, std::string& error) {
    if (window_) return true;
    if (!SDL_WasInit(SDL_INIT_VIDEO)) {
        // A busy X server now and then refuses the first connection; one more try.
        bool up = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
        if (!up) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            up = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
        }
        if (!up) {
            error = kNoDisplay;
            return false;
        }
        ownsVideo_ = true;
        // SDL falls back to its offscreen driver when no display answers. A player would get an
        // invisible game, so that fallback only counts when it was asked for by name.
        const char* driver = SDL_GetCurrentVideoDriver();
        const char* requested = std::getenv("SDL_VIDEODRIVER");
        if (driver && std::strcmp(driver, "offscreen") == 0 &&
            (!requested || std::strcmp(requested, "offscreen") != 0)) {
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
            ownsVideo_ = false;
            error = kNoDisplay;
            return false;
        }
    }
    int w = config.windowWidth > 0 ? config.windowWidth : 540;
    int h = config.windowHeight > 0 ? config.windowHeight : 960;
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI | (config.resizable ? SDL_WINDOW_RESIZABLE : 0);
    std::string title = config.title.empty() ? "brontel" : config.title;

    // OpenGL ES 2.0 first; the desktop compatibility context is the fallback.
    for (int attempt = 0; attempt < 2 && !context_; ++attempt) {
        bool gles = attempt == 0;
        requestAttributes(config.surface, gles);
        if (!window_)
            window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, flags);
        if (!window_) {
            error = std::string("cannot create the window: ") + SDL_GetError();
            continue;
        }
        context_ = SDL_GL_CreateContext(window_);
        if (!context_) {
            error = std::string("cannot create an OpenGL context: ") + SDL_GetError();
            // Some drivers tie the window to the first attempt's configuration.
            SDL_DestroyWindow(window_);
            window_ = nullptr;
            continue;
        }
        gles_ = gles;
    }
    if (!context_) {
        // The dummy driver starts but has neither windows nor GL: no display either.
        const char* driver = SDL_GetCurrentVideoDriver();
        if (driver && std::strcmp(driver, "dummy") == 0) error = kNoDisplay;
        if (window_) SDL_DestroyWindow(window_);
        window_ = nullptr;
        if (ownsVideo_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
        ownsVideo_ = false;
        return false;
    }
    SDL_GL_MakeCurrent(window_, context_);
    SDL_GL_SetSwapInterval(0);  // waitNextFrame paces the loop
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    if (version) gles_ = std::strncmp(version, "OpenGL ES", 9) == 0;

    renderer_ = std::make_unique<GLRenderer>();
    if (!renderer_->init(error)) {
        error = "OpenGL: " + error;
        close();
        return false;
    }
    updateFrameSize();

    audio_ = std::make_unique<DesktopAudio>();
    std::string audioError;
    audioOpen_ = audio_->open(audioError);
    if (!audioOpen_) std::fprintf(stderr, "brontel: no sound: %s\n", audioError.c_str());

    openedAt_ = SDL_GetPerformanceCounter();
    lastFrame_ = 0;
    SDL_StopTextInput();
    textInputOn_ = false;
    return true;
}

void DesktopBackend::close() {
    frameTimes_.write();
    if (audio_) {
        audio_->shutdown();
        audio_.reset();
    }
    audioOpen_ = false;
    if (renderer_) {
        if (context_) SDL_GL_MakeCurrent(window_, context_);
        renderer_->shutdown();
        renderer_.reset();
    }
    if (context_) SDL_GL_DeleteContext(context_);
    context_ = nullptr;
    if (window_) SDL_DestroyWindow(window_);
    window_ = nullptr;
    if (ownsVideo_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    ownsVideo_ = false;
}

Renderer* DesktopBackend::renderer() {
    return renderer_.get();
}

AudioBackend* DesktopBackend::audio() {
    return audioOpen_ ? audio_.get() : nullptr;
}

void DesktopBackend::updateFrameSize() {
    if (!window_) return;
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    if (w <= 0 || h <= 0) SDL_GetWindowSize(window_, &w, &h);
    frameSize_ = Size(static_cast<float>(w), static_cast<float>(h));
    if (renderer_) renderer_->setFramebufferSize(w, h);
}

Vec2 DesktopBackend::windowToFramePixels(float x, float y) const {
    int ww = 0, wh = 0;
    SDL_GetWindowSize(window_, &ww, &wh);
    float kx = ww > 0 ? frameSize_.width / ww : 1.f, ky = wh > 0 ? frameSize_.height / wh : 1.f;
    return Vec2(x * kx, y * ky);
}

void DesktopBackend::syncTextInput() {
    bool want = TextInput::isActive();
    if (want == textInputOn_) return;
    if (want)
        SDL_StartTextInput();
    else
        SDL_StopTextInput();
    textInputOn_ = want;
}

void DesktopBackend::enterBackground() {
    if (minimised_) return;
    minimised_ = true;
    EventDispatcher::getInstance().cancelAllTouches();
    mouseDown_ = false;
    if (Application* app = Application::getInstance()) app->applicationDidEnterBackground();
}

void DesktopBackend::enterForeground() {
    if (!minimised_) return;
    minimised_ = false;
    updateFrameSize();
    if (Application* app = Application::getInstance()) app->applicationWillEnterForeground();
}

bool DesktopBackend::handleEvent(const SDL_Event& e) {
    EventDispatcher& ed = EventDispatcher::getInstance();
    View* view = Director::getInstance()->getView();
    switch (e.type) {
        case SDL_QUIT:
            return false;
        case SDL_MOUSEBUTTONDOWN:
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
            mouseDown_ = true;
            ed.touchBegan(0, view->frameToDesign(windowToFramePixels(e.button.x, e.button.y)));
            break;
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID || !mouseDown_) break;
            ed.touchMoved(0, view->frameToDesign(windowToFramePixels(e.motion.x, e.motion.y)));
            break;
        case SDL_MOUSEBUTTONUP:
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT || !mouseDown_) break;
            mouseDown_ = false;
            ed.touchEnded(0, view->frameToDesign(windowToFramePixels(e.button.x, e.button.y)));
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            // Finger positions are 0..1 of the window.
            Vec2 p = view->frameToDesign(Vec2(e.tfinger.x * frameSize_.width, e.tfinger.y * frameSize_.height));
            int id = touchIdFor(e.tfinger.fingerId);
            if (e.type == SDL_FINGERDOWN) ed.touchBegan(id, p);
            if (e.type == SDL_FINGERMOTION) ed.touchMoved(id, p);
            if (e.type == SDL_FINGERUP) ed.touchEnded(id, p);
            break;
        }
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                case SDL_WINDOWEVENT_RESIZED:
                    updateFrameSize();
                    break;
                case SDL_WINDOWEVENT_MINIMIZED:
                    enterBackground();
                    break;
                case SDL_WINDOWEVENT_RESTORED:
                case SDL_WINDOWEVENT_SHOWN:
                case SDL_WINDOWEVENT_EXPOSED:
                    enterForeground();
                    break;
                default:
                    break;
            }
            break;
        case SDL_APP_WILLENTERBACKGROUND:
            enterBackground();
            break;
        case SDL_APP_DIDENTERFOREGROUND:
            enterForeground();
            break;
        case SDL_TEXTINPUT:
            if (TextInput::isActive()) TextInput::insertText(e.text.text);
            break;
        case SDL_KEYDOWN:
            if (!TextInput::isActive()) break;
            if (e.key.keysym.sym == SDLK_BACKSPACE) TextInput::deleteBackward();
            if (e.key.keysym.sym == SDLK_RETURN || e.key.keysym.sym == SDLK_KP_ENTER) TextInput::submit();
            break;
        default:
            break;
    }
    return true;
}

bool DesktopBackend::pollEvents() {
    if (!window_) return false;
    bool keepRunning = true;
    SDL_Event e;
    while (SDL_PollEvent(&e))
        if (!handleEvent(e)) keepRunning = false;
    syncTextInput();
    return keepRunning;
}

float DesktopBackend::waitNextFrame(double animationInterval) {
    const double freq = static_cast<double>(SDL_GetPerformanceFrequency());
    uint64_t nowTicks = SDL_GetPerformanceCounter();
    // The frame's own cost is timed from here: the wait below is not part of it.
    frameTimes_.beginFrame();
    if (lastFrame_ == 0) {
        lastFrame_ = nowTicks;
        return static_cast<float>(std::min(std::max(animationInterval, 0.0), 0.1));
    }
    double elapsed = (nowTicks - lastFrame_) / freq;
    if (animationInterval > 0.0 && elapsed < animationInterval) {
        std::this_thread::sleep_for(std::chrono::duration<double>(animationInterval - elapsed));
        nowTicks = SDL_GetPerformanceCounter();
        elapsed = (nowTicks - lastFrame_) / freq;
        frameTimes_.beginFrame();
    }
    lastFrame_ = nowTicks;
    return static_cast<float>(std::min(elapsed, 0.1));
}

void DesktopBackend::present() {
    if (window_ && context_) SDL_GL_SwapWindow(window_);
    if (frameTimes_.enabled()) {
        glFinish();  // an offscreen swap need not wait for the pixels
        frameTimes_.endFrame(Director::getInstance()->getRunningScene());
    }
}

double DesktopBackend::now() const {
    if (!openedAt_) return 0.0;
    return (SDL_GetPerformanceCounter() - openedAt_) / static_cast<double>(SDL_GetPerformanceFrequency());
}

bool DesktopBackend::saveScreenshot(const std::string& path, std::string& error) {
    if (!renderer_ || !context_) {
        error = "cannot write '" + path + "': no window is open";
        return false;
    }
    // The back buffer is undefined after a swap, so draw the scene once more
    // into it: nothing has changed since the last frame was presented.
    Director* director = Director::getInstance();
    RenderStats stats = renderer_->lastFrameStats();
    renderer_->beginFrame(renderer_->lastClearColor());
    if (Scene* scene = director->getRunningScene()) scene->visit(renderer_.get(), AffineTransform::identity());
    renderer_->endFrame();
    renderer_->restoreStats(stats);
    std::vector<uint8_t> rgba;
    int w = 0, h = 0;
    if (!renderer_->readPixels(rgba, w, h)) {
        error = "cannot write '" + path + "': reading the frame back failed";
        return false;
    }
    // The surface has alpha; a screenshot is opaque.
    for (size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
    Image image;
    image.assign(w, h, std::move(rgba));
    return image.savePng(path, error);
}

}  // namespace engine
