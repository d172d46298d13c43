/*
 * Works out how design units map onto the frame's pixels. Both setters store their input and run
 * update(), which derives the scales, the effective design size and the centred viewport that the
 * other methods read. The requested size is kept apart because two policies overwrite one side of
 * the effective size, and each update has to start from what was asked for.
 */
#include "engine/core/View.h"

#include <algorithm>

namespace engine {

void View::setFrameSize(float widthPx, float heightPx) {
    frameSize_ = Size(widthPx, heightPx);
    update();
}

void View::setDesignResolutionSize(float width, float height, ResolutionPolicy policy) {
    requestedDesign_ = Size(width, height);
    policy_ = policy;
    update();
}

void View::update() {
    designSize_ = requestedDesign_;
    // An empty size leaves the last scales and viewport in place, so no scale becomes zero and
    // later divisions hold.
    if (designSize_.width <= 0.f || designSize_.height <= 0.f || frameSize_.width <= 0.f || frameSize_.height <= 0.f)
        return;
    float sx = frameSize_.width / designSize_.width;
    float sy = frameSize_.height / designSize_.height;
    switch (policy_) {
        case ResolutionPolicy::EXACT_FIT:
            break;
        case ResolutionPolicy::NO_BORDER:
            sx = sy = std::max(sx, sy);
            break;
        case ResolutionPolicy::SHOW_ALL:
            sx = sy = std::min(sx, sy);
            break;
        case ResolutionPolicy::FIXED_HEIGHT:
            sx = sy;
            designSize_.width = frameSize_.width / sx;
            break;
        case ResolutionPolicy::FIXED_WIDTH:
            sy = sx;
            designSize_.height = frameSize_.height / sy;
            break;
    }
    scaleX_ = sx;
    scaleY_ = sy;
    float vw = designSize_.width * sx;
    float vh = designSize_.height * sy;
    // The origin goes negative where the design area overhangs: 1000x1000 with NO_BORDER on a
    // 1080x1920 frame scales by 1.92, so vw is 1920 and x is -420.
    viewport_ = Rect((frameSize_.width - vw) * 0.5f, (frameSize_.height - vh) * 0.5f, vw, vh);
}

Size View::getVisibleSize() const {
    if (policy_ == ResolutionPolicy::NO_BORDER) return Size(frameSize_.width / scaleX_, frameSize_.height / scaleY_);
    return designSize_;
}

Vec2 View::getVisibleOrigin() const {
    if (policy_ == ResolutionPolicy::NO_BORDER) {
        Size vis = getVisibleSize();
        return Vec2((designSize_.width - vis.width) * 0.5f, (designSize_.height - vis.height) * 0.5f);
    }
    return Vec2();
}

Vec2 View::frameToDesign(const Vec2& px) const {
    float yUp = frameSize_.height - px.y;
    return Vec2((px.x - viewport_.origin.x) / scaleX_, (yUp - viewport_.origin.y) / scaleY_);
}

}  // namespace engine
