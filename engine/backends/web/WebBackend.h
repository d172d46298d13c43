#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/platform/BackendWrapper.h"

namespace engine {

class DesktopBackend;
class Scene;

// The game in a browser page: the desktop backend's SDL window is the page's canvas (WebGL 1 through the same
// GL ES 2.0 renderer), sized to the browser window with the portrait picture letterboxed. The page owns the
// frame loop: frames run from its animation callback, one thread, and the game pauses while the page is
// hidden. The save folder is IndexedDB (see web-pre.js): copied out after commits and when the page hides.
class WebBackend : public BackendWrapper {
public:
    WebBackend();
    ~WebBackend() override;

    const char* name() const override { return "web"; }
    bool open(const BackendConfig& config, std::string& error) override;
    void close() override;
    float waitNextFrame(double animationInterval) override;
    void present() override;
    double now() const override;
    void runFrames(const std::function<bool()>& frame) override;

    // The SDL window and its input: keys and pads steer here too.
    DesktopBackend& desktop() { return *desktop_; }

    // Called by the page (visibilitychange).
    void setPageHidden(bool hidden);
    bool isPageHidden() const { return hidden_; }

    // The frame time handed to the game: the time since the last frame, never more than this (a tab that
    // was in the background comes back to one ordinary step, not a leap).
    static constexpr double MAX_FRAME_TIME = 0.1;
    static double frameTimeFor(double elapsedSeconds);

private:
    void flushSavesIfChanged();
    void reportScene();

    DesktopBackend* desktop_;
    std::function<bool()> frame_;
    double openedAt_ = 0.0;
    double lastFrame_ = 0.0;
    uint64_t flushedCommits_ = 0;
    const Scene* reportedScene_ = nullptr;
    bool hidden_ = false;
    bool open_ = false;
};

}  // namespace engine
