#include "engine/backends/desktop/WindowFit.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace engine {

namespace WindowFit {

namespace {
// The title bar and the borders: a window as tall as the usable area would push its bottom off the screen.
constexpr float kDecorationW = 16.f, kDecorationH = 48.f;
}  // namespace

Size windowSize(const Size& requested, const Rect& usable) {
    const long w = std::lround(requested.width), h = std::lround(requested.height);
    if (w <= 0 || h <= 0 || usable.size.width <= kDecorationW || usable.size.height <= kDecorationH) return requested;
    const float maxW = usable.size.width - kDecorationW;
    const float maxH = usable.size.height - kDecorationH;
    if (w <= maxW && h <= maxH) return requested;
    const long g = std::gcd(w, h);
    const long stepW = w / g, stepH = h / g;
    const long k = std::min(static_cast<long>(maxW) / stepW, static_cast<long>(maxH) / stepH);
    if (k >= 1) return Size(static_cast<float>(k * stepW), static_cast<float>(k * stepH));
    // A shape with no small whole-number step (541x960): scale and round.
    const float s = std::min(maxW / w, maxH / h);
    return Size(std::max(1.f, std::floor(w * s)), std::max(1.f, std::floor(h * s)));
}

Rect letterbox(const Size& drawable, float aspect) {
    if (drawable.width <= 0.f || drawable.height <= 0.f || !(aspect > 0.f))
        return Rect(0.f, 0.f, drawable.width, drawable.height);
    float w = drawable.width, h = drawable.height;
    if (w / h > aspect)
        w = h * aspect;  // wider than the picture: bars left and right
    else
        h = w / aspect;  // taller: bars above and below
    return Rect((drawable.width - w) * 0.5f, (drawable.height - h) * 0.5f, w, h);
}

}  // namespace WindowFit

}  // namespace engine
