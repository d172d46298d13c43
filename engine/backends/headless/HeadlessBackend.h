#pragma once

#include <memory>

#include "engine/backends/headless/FrameTimes.h"
#include "engine/backends/headless/TouchScript.h"
#include "engine/platform/Backend.h"

namespace engine {

class NullRenderer;
class HeadlessAudio;

// No window, no pixels, no audio device: a fixed frame time on a virtual
// clock, scripted touches, as fast as the CPU allows.
class HeadlessBackend : public Backend {
public:
    HeadlessBackend();
    ~HeadlessBackend() override;

    const char* name() const override { return "headless"; }
    bool open(const BackendConfig& config, std::string& error) override;
    void close() override;

    Renderer* renderer() override;
    AudioBackend* audio() override;
    Size frameSizePixels() const override { return frameSize_; }

    bool pollEvents() override;
    float waitNextFrame(double animationInterval) override;
    void present() override;
    double now() const override { return clock_; }
    bool isHeadless() const override { return true; }

    TouchScript& touchScript() { return script_; }
    uint64_t frame() const { return frame_; }
    void setFrameSize(const Size& s) { frameSize_ = s; }

private:
    // The texture cache decodes pixels again once this backend is closed.
    void restorePixels();

    std::unique_ptr<NullRenderer> renderer_;
    std::unique_ptr<HeadlessAudio> audio_;
    TouchScript script_;
    FrameTimes frameTimes_;
    Size frameSize_{1080.f, 1920.f};
    float frameTime_ = 1.f / 60.f;
    double clock_ = 0.0;
    uint64_t frame_ = 0;
    bool pixelsOff_ = false, pixelsWereDecoded_ = true;
};

}  // namespace engine
