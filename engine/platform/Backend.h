#pragma once

#include <cstdint>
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
    float fixedFrameTime = 1.f / 60.f;  // headless frame time
    SurfaceAttributes surface;
    std::string touchScriptPath;  // headless: scripted touches, empty for none
};

// A platform under the engine: window or none, renderer, audio device, input and clock.
// The game never names one; app/main.cpp asks the factory for a backend by kind.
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
    // Seconds since open() on the backend's clock (virtual on headless).
    virtual double now() const = 0;

    // Writes the last presented frame as a PNG; false with a reason where impossible.
    virtual bool saveScreenshot(const std::string& path, std::string& error);

    virtual bool isHeadless() const { return false; }
};

// kind: "desktop" or "headless". Null for an unknown kind.
std::unique_ptr<Backend> createBackend(const std::string& kind);

}  // namespace engine
