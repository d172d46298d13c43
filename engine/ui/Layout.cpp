/*
 * Draws a container's background and limits drawing to its rectangle when clipping is on. visit
 * pushes the clip, draws the colour quad and the picture, lets Widget::visit draw the rest and
 * then pops the clip. The clip rectangles sit on one stack shared by the layouts, so pushes and
 * pops have to pair up within a visit. The picture's scale and tint are kept up to date by the
 * size and colour callbacks, not worked out while drawing.
 */
#include "engine/ui/Layout.h"

#include <algorithm>
#include <vector>

#include "engine/ui/PictureLoader.h"

namespace engine::ui {

namespace {

// Nested clipping layouts clip to the intersection of their rectangles.
std::vector<Rect>& clipStack() {
    static std::vector<Rect> stack = [] {
        std::vector<Rect> s;
        s.reserve(16);
        return s;
    }();
    return stack;
}

// Rectangles at (0, 0) and (80, 50), both 100 x 100, give (80, 50) with size 20 x 50. Without an
// overlap the difference would be negative, so it is raised to 0 and the result is an empty
// rectangle.
Rect intersect(const Rect& a, const Rect& b) {
    float x0 = std::max(a.getMinX(), b.getMinX()), y0 = std::max(a.getMinY(), b.getMinY());
    float x1 = std::min(a.getMaxX(), b.getMaxX()), y1 = std::min(a.getMaxY(), b.getMaxY());
    return Rect(x0, y0, std::max(0.f, x1 - x0), std::max(0.f, y1 - y0));
}

// Multiplies two channels where 255 stands for 1: 128 and 128 give 16384 / 255 = 64, rounded down,
// and 255 leaves the other value unchanged.
uint8_t mul(uint8_t a, uint8_t b) {
    return static_cast<uint8_t>(a * b / 255);
}

}  // namespace

Layout* Layout::create() {
    auto* l = new Layout();
    l->init();
    l->autorelease();
    return l;
}

bool Layout::init() {
    if (!Widget::init()) return false;
    setAnchorPoint(Vec2(0.f, 0.f));
    return true;
}

void Layout::setBackGroundColor(const Color3B& top, const Color3B& bottom) {
    startColor_ = top;
    endColor_ = bottom;
}

bool Layout::setBackGroundImage(const std::string& name, TextureResType type) {
    SpriteFrame* frame = PictureLoader::find(name, type);
    if (!frame) {
        removeBackGroundImage();
        return false;
    }
    if (!bgImage_) bgImage_ = Sprite::create();
    bgImage_->setSpriteFrame(frame);
    bgImageName_ = name;
    bgImageType_ = type;
    // The new frame may differ in size from the last one, and a sprite created just above has no
    // tint yet, so both callbacks are run by hand.
    onSizeChanged();
    onDisplayedColorChanged();
    return true;
}

void Layout::removeBackGroundImage() {
    bgImage_.reset();
    bgImageName_.clear();
}

void Layout::onSizeChanged() {
    if (!bgImage_) return;
    const Size& own = bgImage_->getContentSize();
    bgImage_->setAnchorPoint(Vec2(0.f, 0.f));
    bgImage_->setPosition(Vec2(0.f, 0.f));
    bgImage_->setScale(own.width > 0.f ? contentSize_.width / own.width : 1.f,
                       own.height > 0.f ? contentSize_.height / own.height : 1.f);
}

void Layout::onDisplayedColorChanged() {
    if (!bgImage_) return;
    bgImage_->setOpacity(displayedOpacity_);
    bgImage_->setColor(displayedColor_);
}

// Covers this layout alone; the clips of layouts around it are applied only in visit.
Rect Layout::getClippingRect() const {
    return transformedBounds(getNodeToWorldTransform(), contentSize_);
}

void Layout::visit(Renderer* renderer, const AffineTransform& parentTransform) {
    if (!visible_) return;
    // Decided once, so that the pop below matches the push even if clipping_ changes while the
    // children are visited. Without a renderer there is no clip and no background, but the
    // children are still visited.
    bool clip = clipping_ && renderer;
    if (clip) {
        Rect r = transformedBounds(parentTransform * getNodeToParentTransform(), contentSize_);
        auto& stack = clipStack();
        // The stored rectangles are already intersected, so the innermost one carries the limits
        // of all the layouts around it.
        if (!stack.empty()) r = intersect(stack.back(), r);
        stack.push_back(r);
        renderer->pushScissor(r);
    }
    // Comes after the scissor, so the background is clipped too, and before Widget::visit, so it
    // lies beneath the children.
    if (renderer) drawBackground(renderer, parentTransform * getNodeToParentTransform());
    Widget::visit(renderer, parentTransform);
    if (clip) {
        renderer->popScissor();
        clipStack().pop_back();
    }
}

void Layout::drawBackground(Renderer* renderer, const AffineTransform& world) {
    if (colorType_ != BackGroundColorType::NONE && bgOpacity_ > 0) {
        uint8_t alpha = mul(bgOpacity_, displayedOpacity_);
        Color3B top = colorType_ == BackGroundColorType::SOLID ? color_ : startColor_;
        Color3B bottom = colorType_ == BackGroundColorType::SOLID ? color_ : endColor_;
        auto vertex = [&](float x, float y, const Color3B& c) {
            Vec2 p = world.apply({x, y});
            Vertex v;
            v.x = p.x;
            v.y = p.y;
            v.r = mul(c.r, displayedColor_.r);
            v.g = mul(c.g, displayedColor_.g);
            v.b = mul(c.b, displayedColor_.b);
            v.a = alpha;
            return v;
        };
        const float w = contentSize_.width, h = contentSize_.height;
        // The corners run from (0, 0) along the bottom edge and back along the top, so the
        // gradient's bottom colour goes with y = 0. The two triangles share the diagonal from
        // corner 0 to corner 2.
        const Vertex quad[4] = {vertex(0.f, 0.f, bottom), vertex(w, 0.f, bottom), vertex(w, h, top),
                                vertex(0.f, h, top)};
        static const uint16_t kIndices[6] = {0, 1, 2, 0, 2, 3};
        renderer->drawTriangles(nullptr, nullptr, kBlendAlpha, quad, 4, kIndices, 6);
    }
    // The picture follows the node's displayed opacity only; bgOpacity_ acts on the colour quad.
    if (bgImage_) bgImage_->visit(renderer, world);
}

Widget* Layout::createCloneInstance() const {
    return Layout::create();
}

void Layout::copySpecialProperties(const Widget* model) {
    auto* l = dynamic_cast<const Layout*>(model);
    if (!l) return;
    colorType_ = l->colorType_;
    color_ = l->color_;
    startColor_ = l->startColor_;
    endColor_ = l->endColor_;
    bgOpacity_ = l->bgOpacity_;
    clipping_ = l->clipping_;
    if (l->bgImage_) {
        bgImage_ = Sprite::createWithSpriteFrame(l->bgImage_->getSpriteFrame());
        bgImageName_ = l->bgImageName_;
        bgImageType_ = l->bgImageType_;
        onSizeChanged();
        onDisplayedColorChanged();
    }
}

}  // namespace engine::ui
