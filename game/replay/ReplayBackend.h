#pragma once

#include <memory>

#include "engine/platform/Backend.h"

namespace kavro {

class ReplayPlayer;

// Puts a replay between the game and the real backend: the frame time comes from the replay and its touches
// go in where live input would, while the backend below keeps the window, the drawing and the pacing (a
// desktop replay runs at the recorded speed, a headless one as fast as it can).
class ReplayBackend : public engine::Backend {
public:
    ReplayBackend(std::unique_ptr<engine::Backend> inner, ReplayPlayer& player);

    const char* name() const override { return inner_->name(); }
    bool open(const engine::BackendConfig& config, std::string& error) override { return inner_->open(config, error); }
    void close() override { inner_->close(); }
    engine::Renderer* renderer() override { return inner_->renderer(); }
    engine::AudioBackend* audio() override { return inner_->audio(); }
    engine::Size frameSizePixels() const override { return inner_->frameSizePixels(); }
    bool pollEvents() override;
    float waitNextFrame(double animationInterval) override;
    void present() override { inner_->present(); }
    double now() const override { return inner_->now(); }
    bool saveScreenshot(const std::string& path, std::string& error) override {
        return inner_->saveScreenshot(path, error);
    }
    bool isHeadless() const override { return inner_->isHeadless(); }

private:
    std::unique_ptr<engine::Backend> inner_;
    ReplayPlayer& player_;
};

}  // namespace kavro
