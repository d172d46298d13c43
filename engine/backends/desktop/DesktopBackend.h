#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/backends/desktop/FramePacer.h"
#include "engine/backends/desktop/VirtualFinger.h"
#include "engine/backends/headless/FrameTimes.h"
#include "engine/platform/Backend.h"

struct SDL_Window;
union SDL_Event;
struct _SDL_GameController;

namespace engine {

class GLRenderer;
class DesktopAudio;

// An SDL2 window with an OpenGL ES 2.0 context (a desktop compatibility
// context when ES is not offered), SDL2_mixer audio, mouse and finger input as
// touches and SDL text input for text fields. The keyboard and gamepads play a
// finger of their own (VirtualFinger); the picture keeps the shape the window
// opened with, centred between black bars, whatever the window becomes.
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

    // Where the keyboard and gamepad finger may go; null (the default) leaves it off.
    void setFingerPlaces(FingerPlaces* places) { finger_.setPlaces(places); }
    const VirtualFinger& virtualFinger() const { return finger_; }

    // F11 and Alt+Enter: a borderless window over the whole display, and back.
    void toggleFullscreen();
    bool isFullscreen() const;
    // Where the picture sits in the drawable: pixels, origin lower left.
    const Rect& contentRect() const { return content_; }
    // The swap waits for the display's refresh, and frame times come in whole refresh periods.
    bool hasVsync() const { return vsync_; }

private:
    void updateFrameSize();
    Vec2 windowToFramePixels(float x, float y) const;
    void syncTextInput();
    void enableVsync(bool wanted);
    void setIcon(const std::string& path);
    void onKey(const SDL_Event& e, bool down);
    void onPadButton(uint8_t button, bool down);
    void onFocusLost();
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
    Size drawable_;
    Rect content_;
    float aspect_ = 0.f;  // width / height the window opened with
    VirtualFinger finger_;
    _SDL_GameController* pad_ = nullptr;
    bool ownsPads_ = false;
    uint64_t lastPoll_ = 0;
    FramePacer pacer_;
    bool vsync_ = false;
    int unpacedFrames_ = 0;  // frames in a row shorter than the refresh: a swap that does not wait
    uint64_t openedAt_ = 0;
    uint64_t lastFrame_ = 0;
    bool textInputOn_ = false;
    bool mouseDown_ = false;
    bool minimised_ = false;
};

}  // namespace engine
