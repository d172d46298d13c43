/*
 * Runs the engine on SDL2: it opens the window, GL context, renderer, sound and gamepad support,
 * turns SDL events into touches, and paces and shows frames. Mouse and touch events go straight to
 * the EventDispatcher, while keys and pad only change the state of finger_, which pollEvents()
 * then moves once per poll. waitNextFrame() starts the timing of a frame and present() ends it.
 * updateFrameSize() keeps drawable_, content_ and the renderer in step, and the mapping of touches
 * depends on them.
 */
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
#include "engine/backends/desktop/FingerPlaces.h"
#include "engine/backends/desktop/GLRenderer.h"
#include "engine/backends/desktop/WindowFit.h"
#include "engine/core/Director.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/input/EventDispatcher.h"
#include "engine/input/TextInput.h"
#include "engine/platform/Application.h"
#include "engine/render/Image.h"

namespace engine {

namespace {

const char* const kNoDisplay = "no display available; run with --headless (or set SDL_VIDEODRIVER=offscreen)";

// SDL reads these when the window and context are created, so they must be set before. The reset
// clears what an earlier attempt asked for.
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
    // SDL wants the switch and the count apart: 4 samples set 1 and 4, none sets 0 and 0.
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, s.multisampleSamples > 0 ? 1 : 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, s.multisampleSamples);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
}

// Drivers with no screen to fit or to wait for: tests and headless screenshots.
bool isScreenless() {
    // Null until the video subsystem is up, which counts as having a screen.
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
}

// Scancodes name the place of a key, not its letter, so the WASD block keeps its shape on other
// keyboard layouts. 0 means the key does not steer.
uint8_t directionOfScancode(SDL_Scancode code) {
    switch (code) {
        case SDL_SCANCODE_LEFT:
        case SDL_SCANCODE_A:
            return VirtualFinger::LEFT;
        case SDL_SCANCODE_RIGHT:
        case SDL_SCANCODE_D:
            return VirtualFinger::RIGHT;
        case SDL_SCANCODE_UP:
        case SDL_SCANCODE_W:
            return VirtualFinger::UP;
        case SDL_SCANCODE_DOWN:
        case SDL_SCANCODE_S:
            return VirtualFinger::DOWN;
        default:
            return 0;
    }
}

// The mask keeps 30 bits, so the result lies between 1 and 2^30: it fits a positive int and cannot
// be the mouse's 0. Finger 0 becomes 1.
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
    // An open window is kept as it is; the new config is not applied.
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
        // Only a subsystem started here is shut down again by close().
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
    // A missing width or height falls back on its own: 540 by 960 gives an aspect of 0.5625.
    int w = config.windowWidth > 0 ? config.windowWidth : 540;
    int h = config.windowHeight > 0 ? config.windowHeight : 960;
    // The picture keeps the shape asked for, in a window of any size or fullscreen.
    aspect_ = static_cast<float>(w) / static_cast<float>(h);
    SDL_Rect usable{};
    // aspect_ is already fixed from the size asked for, so rounding the fitted size to whole
    // pixels does not change the picture's shape.
    if (config.fitToDisplay && !isScreenless() && SDL_GetDisplayUsableBounds(0, &usable) == 0) {
        const Size fit = WindowFit::windowSize(Size(static_cast<float>(w), static_cast<float>(h)),
                                               Rect(static_cast<float>(usable.x), static_cast<float>(usable.y),
                                                    static_cast<float>(usable.w), static_cast<float>(usable.h)));
        w = static_cast<int>(fit.width);
        h = static_cast<int>(fit.height);
    }
    // With high DPI allowed, the drawable may have more pixels than the window has units, so
    // events need the conversion in windowToFramePixels().
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI | (config.resizable ? SDL_WINDOW_RESIZABLE : 0) |
                   (config.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    std::string title = config.title.empty() ? "brontel" : config.title;

    // OpenGL ES 2.0 first; the desktop compatibility context is the fallback.
    for (int attempt = 0; attempt < 2 && !context_; ++attempt) {
        bool gles = attempt == 0;
        requestAttributes(config.surface, gles);
        if (!window_)
            window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, flags);
        // A failed window leaves window_ null, and the next attempt creates one with its own
        // attributes.
        if (!window_) {
            error = std::string("cannot create the window: ") + SDL_GetError();
            continue;
        }
        context_ = SDL_GL_CreateContext(window_);
        if (!context_) {
            // Read before the window is destroyed, as a later SDL call could replace the message.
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
    // The swap interval, the version string and the renderer's set-up below all work on the
    // current context.
    SDL_GL_MakeCurrent(window_, context_);
    enableVsync(config.vsync && !isScreenless());
    setIcon(config.iconFile);
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    // The driver may hand out another kind of context than the one requested, so the version
    // string has the last word: ES versions start with "OpenGL ES", desktop ones with the number.
    if (version) gles_ = std::strncmp(version, "OpenGL ES", 9) == 0;

    renderer_ = std::make_unique<GLRenderer>();
    // close() copes with a backend that is only partly open, so it serves as the clean-up here
    // too.
    if (!renderer_->init(error)) {
        error = "OpenGL: " + error;
        close();
        return false;
    }
    // Comes after the renderer exists, because it also passes the sizes on to it.
    updateFrameSize();

    audio_ = std::make_unique<DesktopAudio>();
    std::string audioError;
    // Missing sound does not fail open(); audio() returns null from then on.
    audioOpen_ = audio_->open(audioError);
    if (!audioOpen_) Log::warning("no sound: %s", audioError.c_str());

    // Gamepads are welcome, not needed: connected ones arrive as device-added events.
    if (!SDL_WasInit(SDL_INIT_GAMECONTROLLER)) ownsPads_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;

    openedAt_ = SDL_GetPerformanceCounter();
    // 0 means no earlier frame or poll, so the first one does not measure the time spent loading.
    lastFrame_ = 0;
    lastPoll_ = 0;
    // SDL can start with text input on. Turning it off makes the real state match textInputOn_,
    // which syncTextInput() compares against.
    SDL_StopTextInput();
    textInputOn_ = false;
    return true;
}

// Releases things in the reverse order of their need: the renderer while its context lives, the
// context before its window, the video subsystem last. Each handle is cleared as it goes, so a
// later call, such as the one from the destructor, finds nothing to release twice.
void DesktopBackend::close() {
    frameTimes_.write();
    finger_.forget();
    finger_.releaseAll();
    if (pad_) SDL_GameControllerClose(pad_);
    pad_ = nullptr;
    if (ownsPads_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    ownsPads_ = false;
    if (audio_) {
        audio_->shutdown();
        audio_.reset();
    }
    audioOpen_ = false;
    if (renderer_) {
        // Deleting GL objects acts on the current context, so it must be this one.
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
    // The object exists even when the device failed to open, so the flag decides and not the
    // pointer.
    return audioOpen_ ? audio_.get() : nullptr;
}

// Must run after each change of the window's size. It measures in pixels rather than window units,
// and fits the picture's shape into that area, with bars over the rest.
void DesktopBackend::updateFrameSize() {
    if (!window_) return;
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    // Falls back to window units if no drawable size is reported.
    if (w <= 0 || h <= 0) SDL_GetWindowSize(window_, &w, &h);
    drawable_ = Size(static_cast<float>(w), static_cast<float>(h));
    content_ = WindowFit::letterbox(drawable_, aspect_);
    frameSize_ = content_.size;
    if (renderer_) {
        renderer_->setFramebufferSize(w, h);
        renderer_->setContentRect(content_);
    }
}

// Turns a mouse position in window units into pixels of the picture, counted from its top left
// corner.
Vec2 DesktopBackend::windowToFramePixels(float x, float y) const {
    int ww = 0, wh = 0;
    SDL_GetWindowSize(window_, &ww, &wh);
    float kx = ww > 0 ? drawable_.width / ww : 1.f, ky = wh > 0 ? drawable_.height / wh : 1.f;
    // Window y runs down: the bar above the picture is what the content leaves over its top.
    const float top = drawable_.height - content_.origin.y - content_.size.height;
    // With a window 800 wide, a drawable 1600 wide and a picture starting at 460, x = 400 becomes
    // 800 - 460 = 340. Positions over the bars come out negative or beyond the picture.
    return Vec2(x * kx - content_.origin.x, y * ky - top);
}

void DesktopBackend::setIcon(const std::string& path) {
    if (path.empty() || !window_) return;
    Image icon;
    std::string error;
    if (!icon.loadFile(path, error)) return;  // a window without an icon still plays
    // The surface borrows the pixels, so icon must outlive it. A row is width * 4 bytes, one each
    // for red, green, blue and alpha.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(icon.pixels().data(), icon.width(), icon.height(), 32,
                                                              icon.width() * 4, SDL_PIXELFORMAT_RGBA32);
    if (!surface) return;
    SDL_SetWindowIcon(window_, surface);
    // SDL has made its own copy for the window by now.
    SDL_FreeSurface(surface);
}

// Starts from the unsynchronised state, so that a driver refusing both intervals leaves the loop
// pacing itself. It can be called again at any time while the context is current.
void DesktopBackend::enableVsync(bool wanted) {
    vsync_ = false;
    unpacedFrames_ = 0;
    pacer_.setRefreshRate(0.0);
    // Adaptive first: a late frame tears instead of waiting a whole refresh more.
    if (wanted && (SDL_GL_SetSwapInterval(-1) == 0 || SDL_GL_SetSwapInterval(1) == 0)) {
        SDL_DisplayMode mode{};
        const int display = window_ ? SDL_GetWindowDisplayIndex(window_) : 0;
        // A display may report 0 for an unknown rate, and 60 Hz is assumed then. The pacer needs a
        // real period, since 0 switches its part in waitNextFrame() off.
        const int hz = SDL_GetCurrentDisplayMode(display < 0 ? 0 : display, &mode) == 0 ? mode.refresh_rate : 0;
        pacer_.setRefreshRate(hz > 0 ? hz : 60);
        vsync_ = true;
        return;
    }
    SDL_GL_SetSwapInterval(0);  // waitNextFrame paces the loop
}

void DesktopBackend::toggleFullscreen() {
    if (!window_) return;
    SDL_SetWindowFullscreen(window_, isFullscreen() ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    updateFrameSize();
    // Another display, another refresh rate.
    if (vsync_) enableVsync(true);
}

bool DesktopBackend::isFullscreen() const {
    // The desktop flag contains the bit of plain fullscreen, so either kind gives a nonzero
    // result.
    return window_ && (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
}

void DesktopBackend::onFocusLost() {
    // Key-ups and the button-up are lost with the keyboard and the mouse: nothing may stay held.
    EventDispatcher::getInstance().cancelAllTouches();
    finger_.forget();
    finger_.releaseAll();
    // A button-up that still arrives later is then ignored, since its touch has already been
    // cancelled.
    mouseDown_ = false;
    if (FingerPlaces* places = finger_.places()) places->pause(true);
}

void DesktopBackend::onKey(const SDL_Event& e, bool down) {
    const SDL_Scancode code = e.key.keysym.scancode;
    const SDL_Keycode sym = e.key.keysym.sym;
    // Comes before the checks below because a steering key needs its release as well. With left
    // and up held, releasing left clears only its own bit and up stays.
    if (const uint8_t dir = directionOfScancode(code)) {
        finger_.setKeys(down ? (finger_.keys() | dir) : (finger_.keys() & ~dir));
        return;
    }
    // Everything from here on acts once per press, so releases and the keyboard's auto-repeat are
    // dropped.
    if (!down || e.key.repeat) return;
    const bool alt = (e.key.keysym.mod & KMOD_ALT) != 0;
    if (sym == SDLK_F11 || (alt && (sym == SDLK_RETURN || sym == SDLK_KP_ENTER))) {
        toggleFullscreen();
    } else if (sym == SDLK_ESCAPE || sym == SDLK_AC_BACK || sym == SDLK_p) {
        finger_.cancel();
        if (FingerPlaces* places = finger_.places()) places->pause(false);
    } else if (code == SDL_SCANCODE_SPACE || code == SDL_SCANCODE_LSHIFT || code == SDL_SCANCODE_RSHIFT) {
        finger_.toggleLift();
    } else if (code >= SDL_SCANCODE_1 && code <= SDL_SCANCODE_3) {
        // The scancodes of 1, 2 and 3 follow one another, so the difference is slot 0, 1 or 2.
        finger_.pickSlot(code - SDL_SCANCODE_1);
    }
}

void DesktopBackend::onPadButton(uint8_t button, bool down) {
    uint8_t dir = 0;
    switch (button) {
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
            dir = VirtualFinger::LEFT;
            break;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
            dir = VirtualFinger::RIGHT;
            break;
        case SDL_CONTROLLER_BUTTON_DPAD_UP:
            dir = VirtualFinger::UP;
            break;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
            dir = VirtualFinger::DOWN;
            break;
        default:
            break;
    }
    if (dir) {
        // Pad directions have a mask apart from the keys', so letting go on one device does not
        // release a direction held on the other.
        finger_.setPadButtons(down ? (finger_.padButtons() | dir) : (finger_.padButtons() & ~dir));
        return;
    }
    if (!down) return;
    switch (button) {
        case SDL_CONTROLLER_BUTTON_A:
            finger_.toggleLift();
            break;
        case SDL_CONTROLLER_BUTTON_X:
            finger_.pickSlot(0);
            break;
        case SDL_CONTROLLER_BUTTON_Y:
            finger_.pickSlot(1);
            break;
        case SDL_CONTROLLER_BUTTON_B:
            finger_.pickSlot(2);
            break;
        case SDL_CONTROLLER_BUTTON_START:
        case SDL_CONTROLLER_BUTTON_BACK:
            finger_.cancel();
            if (FingerPlaces* places = finger_.places()) places->pause(false);
            break;
        default:
            break;
    }
}

// Runs once per poll and calls SDL only when the state has changed, since the game may open or
// close a text field at any moment.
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
    // A minimised window and the system's own background event can both lead here; the flag lets
    // the application hear of it once.
    if (minimised_) return;
    minimised_ = true;
    EventDispatcher::getInstance().cancelAllTouches();
    mouseDown_ = false;
    if (Application* app = Application::getInstance()) app->applicationDidEnterBackground();
}

void DesktopBackend::enterForeground() {
    // Shown, restored and exposed events all come here, also when the window was never minimised,
    // and those do nothing.
    if (!minimised_) return;
    minimised_ = false;
    // Done before the application is told, so it wakes up with the current size.
    updateFrameSize();
    if (Application* app = Application::getInstance()) app->applicationWillEnterForeground();
}

// Returns false for a quit request alone; anything unknown is ignored.
bool DesktopBackend::handleEvent(const SDL_Event& e) {
    EventDispatcher& ed = EventDispatcher::getInstance();
    View* view = Director::getInstance()->getView();
    switch (e.type) {
        case SDL_QUIT:
            return false;
        case SDL_MOUSEBUTTONDOWN:
            // SDL also reports touches as mouse events under this id. Without the check one tap
            // would arrive twice, as a finger and as touch 0.
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
            mouseDown_ = true;
            ed.touchBegan(0, view->frameToDesign(windowToFramePixels(e.button.x, e.button.y)));
            break;
        case SDL_MOUSEMOTION:
            // Motion counts only while the left button is held, as a finger has no hovering.
            if (e.motion.which == SDL_TOUCH_MOUSEID || !mouseDown_) break;
            ed.touchMoved(0, view->frameToDesign(windowToFramePixels(e.motion.x, e.motion.y)));
            break;
        case SDL_MOUSEBUTTONUP:
            // mouseDown_ is false if losing the focus or going to the background cancelled the
            // touch, so a late release does not end it again.
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT || !mouseDown_) break;
            mouseDown_ = false;
            ed.touchEnded(0, view->frameToDesign(windowToFramePixels(e.button.x, e.button.y)));
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            // Finger positions are 0..1 of the window, bars included.
            const float top = drawable_.height - content_.origin.y - content_.size.height;
            Vec2 p = view->frameToDesign(
                Vec2(e.tfinger.x * drawable_.width - content_.origin.x, e.tfinger.y * drawable_.height - top));
            int id = touchIdFor(e.tfinger.fingerId);
            if (e.type == SDL_FINGERDOWN) ed.touchBegan(id, p);
            if (e.type == SDL_FINGERMOTION) ed.touchMoved(id, p);
            if (e.type == SDL_FINGERUP) ed.touchEnded(id, p);
            break;
        }
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
                // One resize may send both events; the second just works out the same sizes again.
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                case SDL_WINDOWEVENT_RESIZED:
                    updateFrameSize();
                    break;
                case SDL_WINDOWEVENT_MINIMIZED:
                    enterBackground();
                    break;
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    onFocusLost();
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
            // While a text field is active, keys edit the text and do not steer or trigger
            // shortcuts.
            if (!TextInput::isActive()) {
                onKey(e, true);
                break;
            }
            if (e.key.keysym.sym == SDLK_BACKSPACE) TextInput::deleteBackward();
            if (e.key.keysym.sym == SDLK_RETURN || e.key.keysym.sym == SDLK_KP_ENTER) TextInput::submit();
            break;
        case SDL_KEYUP:
            // Always: a key held into a text field must not steer on for ever.
            onKey(e, false);
            break;
        case SDL_CONTROLLERDEVICEADDED:
            // One pad steers; the first one plugged in.
            if (!pad_) pad_ = SDL_GameControllerOpen(e.cdevice.which);
            break;
        case SDL_CONTROLLERDEVICEREMOVED:
            // A removal event carries the instance id, while the added event above carries a
            // device index, so the ids are compared here and the index is used only for opening.
            if (pad_ && SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad_)) == e.cdevice.which) {
                SDL_GameControllerClose(pad_);
                pad_ = nullptr;
                // No release events come from a pad that is gone, so a held direction would steer
                // on without this.
                finger_.setStick(0.f, 0.f);
                finger_.setPadButtons(0);
            }
            break;
        case SDL_CONTROLLERAXISMOTION: {
            // Full right, 32767, gives 1. Each event reports one axis, so the other keeps its
            // stored value.
            const float v = e.caxis.value / 32767.f;
            if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX) finger_.setStick(v, finger_.stickY());
            if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY) finger_.setStick(finger_.stickX(), v);
            break;
        }
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            onPadButton(e.cbutton.button, e.type == SDL_CONTROLLERBUTTONDOWN);
            break;
        default:
            break;
    }
    return true;
}

bool DesktopBackend::pollEvents() {
    if (!window_) return false;
    // A quit request does not end the loop: the rest of the queue is still handled, and the caller
    // learns of it at the end.
    bool keepRunning = true;
    SDL_Event e;
    while (SDL_PollEvent(&e))
        if (!handleEvent(e)) keepRunning = false;
    syncTextInput();
    // The finger moves by real time: steering keeps its pace in slow motion, as a hand does.
    const uint64_t nowTicks = SDL_GetPerformanceCounter();
    // The first poll after open() has no predecessor and counts as 0 seconds.
    const double realDt = lastPoll_ ? (nowTicks - lastPoll_) / static_cast<double>(SDL_GetPerformanceFrequency()) : 0.0;
    lastPoll_ = nowTicks;
    if (finger_.places()) {
        const View* view = Director::getInstance()->getView();
        // The step is capped, so a long stall does not throw the finger across the screen.
        finger_.step(static_cast<float>(std::min(realDt, FramePacer::MAX_FRAME_TIME)),
                     Rect(view->getVisibleOrigin(), view->getVisibleSize()));
    }
    return keepRunning;
}

// Waits as long as needed and returns the seconds the game should advance. Either the display's
// swap sets the pace or this method sleeps for the rest of the interval.
float DesktopBackend::waitNextFrame(double animationInterval) {
    const double freq = static_cast<double>(SDL_GetPerformanceFrequency());
    uint64_t nowTicks = SDL_GetPerformanceCounter();
    // The frame's own cost is timed from here: the wait below is not part of it.
    frameTimes_.beginFrame();
    if (lastFrame_ == 0) {
        lastFrame_ = nowTicks;
        // Nothing to measure yet, so the first frame gets the nominal interval, held between 0 and
        // 0.1 s.
        return static_cast<float>(std::min(std::max(animationInterval, 0.0), 0.1));
    }
    double elapsed = (nowTicks - lastFrame_) / freq;
    if (vsync_) {
        // The swap waited for the display; a driver that accepts the interval and then ignores it shows as
        // frames far shorter than the refresh, and the loop goes back to pacing itself.
        unpacedFrames_ = elapsed < 0.5 * pacer_.refreshPeriod() ? unpacedFrames_ + 1 : 0;
        // At 60 Hz a frame under 8.3 ms counts as unpaced. Ten in a row are needed, and one of
        // normal length sets the count back to 0.
        if (unpacedFrames_ >= 10) enableVsync(false);
    }
    // Tested again because the call above may just have switched synchronisation off; such a frame
    // goes on to the sleep below.
    if (vsync_) {
        // Stored before the sleep, so the time slept is part of the next frame's elapsed time.
        lastFrame_ = nowTicks;
        const double dt = pacer_.frameTime(elapsed);
        // A display much faster than the game's frame rate (120, 144 Hz) shows each frame for two refreshes or
        // more: most of the interval is slept away here, and the swap then lands on the refresh nearest it.
        const double period = pacer_.refreshPeriod();
        // At 144 Hz the period is 6.9 ms, below 0.75 * 16.7 = 12.5, so it sleeps 16.7 - 3.5 = 13.2
        // ms. At 60 Hz the period is 16.7 ms and there is no sleep.
        if (period > 0.0 && animationInterval > 0.0 && period < 0.75 * animationInterval) {
            std::this_thread::sleep_for(std::chrono::duration<double>(animationInterval - 0.5 * period));
            frameTimes_.beginFrame();
        }
        return static_cast<float>(dt);
    }
    // If 5 ms of a 16.7 ms interval have passed, this sleeps the other 11.7. An interval of 0 runs
    // without waiting.
    if (animationInterval > 0.0 && elapsed < animationInterval) {
        std::this_thread::sleep_for(std::chrono::duration<double>(animationInterval - elapsed));
        // Read again because a sleep may run over; the game then advances by the time that really
        // passed.
        nowTicks = SDL_GetPerformanceCounter();
        elapsed = (nowTicks - lastFrame_) / freq;
        frameTimes_.beginFrame();
    }
    lastFrame_ = nowTicks;
    // After a stall of 2 s the game moves on by only 0.1 s.
    return static_cast<float>(std::min(elapsed, 0.1));
}

void DesktopBackend::present() {
    if (window_ && context_) SDL_GL_SwapWindow(window_);
    // glFinish holds up the processor until the drawing is done, so it is paid for only while
    // frame times are recorded.
    if (frameTimes_.enabled()) {
        glFinish();  // an offscreen swap need not wait for the pixels
        frameTimes_.endFrame(Director::getInstance()->getRunningScene());
    }
}

// Seconds since open(), or 0 if the backend has not been opened yet.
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
    // The extra draw would replace the figures of the last real frame, so they are saved here and
    // put back after it.
    RenderStats stats = renderer_->lastFrameStats();
    renderer_->beginFrame(renderer_->lastClearColor());
    if (Scene* scene = director->getRunningScene()) scene->visit(renderer_.get(), AffineTransform::identity());
    renderer_->endFrame();
    renderer_->restoreStats(stats);
    std::vector<uint8_t> rgba;
    int w = 0, h = 0;
    // Must come before the next swap, after which the back buffer's content can no longer be
    // relied on.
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
