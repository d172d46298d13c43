#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/backends/headless/FrameTimes.h"
#include "engine/platform/Backend.h"

struct SDL_Window;
union SDL_Event;

namespace engine {

class GLRenderer;
class DesktopAudio;

// An SDL2 window with an OpenGL ES 2.0 context (a desktop compatibility
// context when ES is not offered), SDL2_mixer audio, mouse and finger input as
// touches and SDL text input for text fields.
class DesktopBackend : public Backend {
public:
    DesktopBackend();
    ~DesktopBackend() override;

    const char* name() const override { return "desktop"; }
    bool open(const BackendConfig& config, std::string& error) override;
    void close() override;

    Renderer* renderer() override;
    AudioBackend* audio() override;
    Size frameSizePixels() const override { return frameSize_; }

    bool pollEvents() override;
    float waitNextFrame(double animationInterval) override;
    void present() override;
    double now() const override;

    bool saveScreenshot(const std::string& path, std::string& error) override;

    // True when the context is OpenGL ES (false: desktop compatibility fallback).
    bool isGLES() const { return gles_; }
    // Handles one SDL event as pollEvents would; false for a quit request.
    bool handleEvent(const SDL_Event& event);

private:
    void updateFrameSize();
    Vec2 windowToFramePixels(float x, float y) const;
    void syncTextInput();
    // Minimised (or the OS took the app away) and back; each notice once.
    void enterBackground();
    void enterForeground();

    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    std::unique_ptr<GLRenderer> renderer_;
    FrameTimes frameTimes_;
    std::unique_ptr<DesktopAudio> audio_;
    bool audioOpen_ = false;
    bool gles_ = false;
    bool ownsVideo_ = false;
    Size frameSize_{540.f, 960.f};
    uint64_t openedAt_ = 0;
    uint64_t lastFrame_ = 0;
    bool textInputOn_ = false;
    bool mouseDown_ = false;
    bool minimised_ = false;
};

}  // namespace engine
