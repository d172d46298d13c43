#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/core/Math.h"

namespace engine {

class Renderer;
class AudioBackend;

// What the game asks of the drawing surface before it exists.
struct SurfaceAttributes {
    int red = 8, green = 8, blue = 8, alpha = 8;
    int depth = 24, stencil = 8;
    int multisampleSamples = 0;
};

struct BackendConfig {
    std::string title = "brontel";
    int windowWidth = 540;  // pixels; portrait by default
    int windowHeight = 960;
    bool resizable = true;
    bool fullscreen = false;  // desktop: start in a borderless fullscreen window
    // Desktop: shrink the window (keeping its shape) until it fits the display's usable area.
    bool fitToDisplay = true;
    bool vsync = true;                  // desktop: wait for the display's refresh (adaptive where offered)
    std::string iconFile;               // desktop: the window's icon, a PNG path (empty or unreadable: none)
    float fixedFrameTime = 1.f / 60.f;  // headless frame time
    SurfaceAttributes surface;
    std::string touchScriptPath;  // headless: scripted touches, empty for none
};

// A platform under the engine: window or none, renderer, audio device, input and clock.
// Neither the game nor the engine core names one: the executable picks it (app/BackendChoice.h).
class Backend {
public:
    virtual ~Backend() = default;

    virtual const char* name() const = 0;
    // Opens the window/context. On failure returns false with a one-line reason.
    virtual bool open(const BackendConfig& config, std::string& error) = 0;
    virtual void close() = 0;

    virtual Renderer* renderer() = 0;
    virtual AudioBackend* audio() = 0;
    virtual Size frameSizePixels() const = 0;

    // Feeds pending input to the event dispatcher; false once the user asked to quit.
    virtual bool pollEvents() = 0;
    // Blocks until the next frame is due and returns its frame time in seconds.
    virtual float waitNextFrame(double animationInterval) = 0;
    // Shows the frame the renderer has finished.
    virtual void present() = 0;
    // Calls `frame` once per frame until it returns false. A backend whose host owns the loop (a browser page)
    // keeps a copy and calls it from the host's frame callback instead, and does not return; the caller's
    // locals are gone by then, so `frame` must hold what it needs.
    virtual void runFrames(const std::function<bool()>& frame) {
        while (frame()) {
        }
    }
    // Seconds since open() on the backend's clock (virtual on headless).
    virtual double now() const = 0;

    // Writes the last presented frame as a PNG; false with a reason where impossible.
    virtual bool saveScreenshot(const std::string& path, std::string& error);

    virtual bool isHeadless() const { return false; }
};

}  // namespace engine
