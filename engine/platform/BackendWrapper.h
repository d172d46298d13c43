#pragma once

#include <memory>
#include <string>
#include <utility>

#include "engine/platform/Backend.h"

namespace engine {

// A backend that hands everything to the one it wraps; a wrapper overrides only what it changes (the frame
// time, the input) and keeps the window, the drawing and the pacing of the backend below.
class BackendWrapper : public Backend {
public:
    explicit BackendWrapper(std::unique_ptr<Backend> inner) : inner_(std::move(inner)) {}

    const char* name() const override { return inner_->name(); }
    bool open(const BackendConfig& config, std::string& error) override { return inner_->open(config, error); }
    void close() override { inner_->close(); }
    Renderer* renderer() override { return inner_->renderer(); }
    AudioBackend* audio() override { return inner_->audio(); }
    Size frameSizePixels() const override { return inner_->frameSizePixels(); }
    bool pollEvents() override { return inner_->pollEvents(); }
    float waitNextFrame(double animationInterval) override { return inner_->waitNextFrame(animationInterval); }
    void present() override { inner_->present(); }
    void runFrames(const std::function<bool()>& frame) override { inner_->runFrames(frame); }
    double now() const override { return inner_->now(); }
    bool saveScreenshot(const std::string& path, std::string& error) override {
        return inner_->saveScreenshot(path, error);
    }
    bool isHeadless() const override { return inner_->isHeadless(); }

protected:
    Backend& inner() { return *inner_; }

private:
    std::unique_ptr<Backend> inner_;
};

}  // namespace engine
