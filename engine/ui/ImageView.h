#pragma once

#include <string>

#include "engine/render/Sprite.h"
#include "engine/ui/Widget.h"

namespace engine::ui {

// A picture that is a widget. Without an explicit size it is as big as its picture;
// with one, the picture is drawn at its own size in the middle, or stretched to the
// size when scale-to-size is on.
class ImageView : public Widget {
public:
    static ImageView* create();
    static ImageView* create(const std::string& name, TextureResType type = TextureResType::LOCAL);
    bool init() override;

    // False (and no picture) when it is not available.
    bool loadTexture(const std::string& name, TextureResType type = TextureResType::LOCAL);
    const std::string& getTextureName() const { return textureName_; }
    bool hasPicture() const { return sprite_ != nullptr; }
    // The picture's own size (zero without one).
    Size getPictureSize() const;

    void setScaleToSize(bool on);
    bool isScaleToSize() const { return scaleToSize_; }
    void setContentSize(const Size& size) override;

    Sprite* getRenderer() const { return sprite_.get(); }
    void draw(Renderer* renderer, const AffineTransform& transform) override;

protected:
    ImageView() = default;
    void onSizeChanged() override;
    void onDisplayedColorChanged() override;
    Widget* createCloneInstance() const override;
    void copySpecialProperties(const Widget* model) override;

private:
    void fit();

    RefPtr<Sprite> sprite_;
    std::string textureName_;
    TextureResType textureType_ = TextureResType::LOCAL;
    bool scaleToSize_ = false;
    bool sizeFromPicture_ = true;
};

}  // namespace engine::ui
