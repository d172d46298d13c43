#pragma once

#include <string>

#include "engine/render/Sprite.h"
#include "engine/ui/Widget.h"

namespace engine::ui {

class Text;

// A touchable picture with three faces: normal, pressed (while a finger is on it)
// and disabled. Its title is the child named "tf": setTitleText creates a centred
// Text there when there is none. Without an explicit size the button is as big as
// its normal picture; with one, the pictures are stretched to it.
class Button : public Widget {
public:
    static Button* create();
    static Button* create(const std::string& normal, const std::string& pressed = "", const std::string& disabled = "",
                          TextureResType type = TextureResType::LOCAL);
    bool init() override;

    // An explicit size stops the button from following its normal picture's size.
    void setContentSize(const Size& size) override;

    // An empty name clears that face; a picture that cannot be found leaves it empty.
    void loadTextures(const std::string& normal, const std::string& pressed, const std::string& disabled,
                      TextureResType type = TextureResType::LOCAL);
    bool loadTextureNormal(const std::string& name, TextureResType type = TextureResType::LOCAL);
    bool loadTexturePressed(const std::string& name, TextureResType type = TextureResType::LOCAL);
    bool loadTextureDisabled(const std::string& name, TextureResType type = TextureResType::LOCAL);

    void setTitleText(const std::string& text);
    // "" when the button has no Text title.
    std::string getTitleText() const;
    void setTitleFontSize(float size);
    float getTitleFontSize() const;
    void setTitleColor(const Color3B& color);
    Color3B getTitleColor() const;
    void setTitleFontName(const std::string& font);
    // The child "tf" when it is a Text, else null.
    Text* getTitleRenderer() const;

    // The pictures grow by the zoom scale while pressed.
    void setZoomOnPress(bool on) {
        zoomOnPress_ = on;
        onPressStateChanged();
    }
    bool isZoomOnPress() const { return zoomOnPress_; }
    void setZoomScale(float scale) {
        zoomScale_ = scale;
        onPressStateChanged();
    }
    float getZoomScale() const { return zoomScale_; }

    enum class Face { NORMAL, PRESSED, DISABLED };
    // The face the button is in now, and the picture drawn for it (null when that face has
    // none and the normal picture stands in for it is missing too).
    Face getCurrentFace() const;
    Sprite* getShownRenderer() const { return shown_; }
    Sprite* getNormalRenderer() const { return normal_.get(); }
    Sprite* getPressedRenderer() const { return pressed_.get(); }
    Sprite* getDisabledRenderer() const { return disabled_.get(); }

    void draw(Renderer* renderer, const AffineTransform& transform) override;

protected:
    Button() = default;
    void onPressStateChanged() override;
    void onSizeChanged() override;
    void onDisplayedColorChanged() override;
    Widget* createCloneInstance() const override;
    void copySpecialProperties(const Widget* model) override;

private:
    struct FaceSource {
        std::string name;
        TextureResType type = TextureResType::LOCAL;
    };
    bool loadFace(RefPtr<Sprite>& face, FaceSource& source, const std::string& name, TextureResType type);
    void fitToNormalPicture();
    Text* titleOrCreate();

    RefPtr<Sprite> normal_, pressed_, disabled_;
    FaceSource normalSource_, pressedSource_, disabledSource_;
    Sprite* shown_ = nullptr;
    bool zoomOnPress_ = false;
    float zoomScale_ = 1.1f;
    bool sizeFromPicture_ = true;
    float titleFontSize_ = 24.f;
    Color3B titleColor_ = Color3B::WHITE;
    std::string titleFont_;
};

}  // namespace engine::ui
