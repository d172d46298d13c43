#pragma once

#include <string>

#include "engine/render/Renderer.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Widget.h"

namespace engine::ui {

// A container widget with an optional background (colour, gradient, picture) and
// optional clipping of its children to its rectangle. Anchor (0, 0); takes no
// touches unless asked to.
class Layout : public Widget {
public:
    enum class BackGroundColorType { NONE, SOLID, GRADIENT };

    static Layout* create();
    bool init() override;

    void setBackGroundColorType(BackGroundColorType type) { colorType_ = type; }
    BackGroundColorType getBackGroundColorType() const { return colorType_; }
    void setBackGroundColor(const Color3B& color) { color_ = color; }
    // Gradient from `top` down to `bottom`.
    void setBackGroundColor(const Color3B& top, const Color3B& bottom);
    const Color3B& getBackGroundColor() const { return color_; }
    const Color3B& getBackGroundStartColor() const { return startColor_; }
    const Color3B& getBackGroundEndColor() const { return endColor_; }
    // The background's own opacity, on top of the node's opacity; children are not affected.
    void setBackGroundColorOpacity(uint8_t opacity) { bgOpacity_ = opacity; }
    uint8_t getBackGroundColorOpacity() const { return bgOpacity_; }

    // Stretched to the layout's size. False (and no picture) when it is not available.
    bool setBackGroundImage(const std::string& name, TextureResType type = TextureResType::LOCAL);
    void removeBackGroundImage();
    Sprite* getBackGroundImageRenderer() const { return bgImage_.get(); }

    void setClippingEnabled(bool on) { clipping_ = on; }
    bool isClippingEnabled() const { return clipping_; }
    // The layout's rectangle in design space (axis-aligned bounds when rotated).
    Rect getClippingRect() const;

    void visit(Renderer* renderer, const AffineTransform& parentTransform) override;

protected:
    Layout() = default;
    bool clipsChildren() const override { return clipping_; }
    void onSizeChanged() override;
    void onDisplayedColorChanged() override;
    Widget* createCloneInstance() const override;
    void copySpecialProperties(const Widget* model) override;
    void drawBackground(Renderer* renderer, const AffineTransform& world);

private:
    BackGroundColorType colorType_ = BackGroundColorType::NONE;
    Color3B color_ = Color3B::WHITE;
    Color3B startColor_ = Color3B::WHITE, endColor_ = Color3B::WHITE;
    uint8_t bgOpacity_ = 255;
    bool clipping_ = false;
    RefPtr<Sprite> bgImage_;
    std::string bgImageName_;
    TextureResType bgImageType_ = TextureResType::LOCAL;
};

}  // namespace engine::ui
