#pragma once

#include <string>

#include "engine/core/Math.h"

namespace engine {

enum class ResolutionPolicy {
    EXACT_FIT,     // stretch the design area over the whole frame
    NO_BORDER,     // fill the frame, crop the design area
    SHOW_ALL,      // whole design area visible, borders where the aspect differs
    FIXED_HEIGHT,  // design height fills the frame, the design width follows the aspect
    FIXED_WIDTH,   // design width fills the frame, the design height follows the aspect
};

// The drawing surface: its size in pixels and how design units map onto it.
class View {
public:
    void setFrameSize(float widthPx, float heightPx);
    const Size& getFrameSize() const { return frameSize_; }

    void setDesignResolutionSize(float width, float height, ResolutionPolicy policy);
    const Size& getDesignResolutionSize() const { return designSize_; }
    ResolutionPolicy getResolutionPolicy() const { return policy_; }

    Size getVisibleSize() const;
    Vec2 getVisibleOrigin() const;

    // Pixels per design unit.
    float getScaleX() const { return scaleX_; }
    float getScaleY() const { return scaleY_; }
    // The part of the frame (pixels, origin lower left) the design area maps to.
    const Rect& getViewport() const { return viewport_; }

    // A point in window pixels (origin top left, y down) to design units.
    Vec2 frameToDesign(const Vec2& px) const;

    void setTitle(const std::string& title) { title_ = title; }
    const std::string& getTitle() const { return title_; }

private:
    void update();

    Size frameSize_{1080.f, 1920.f};
    Size requestedDesign_{1080.f, 1920.f};
    Size designSize_{1080.f, 1920.f};
    ResolutionPolicy policy_ = ResolutionPolicy::SHOW_ALL;
    float scaleX_ = 1.f, scaleY_ = 1.f;
    Rect viewport_{0.f, 0.f, 1080.f, 1920.f};
    std::string title_;
};

}  // namespace engine
