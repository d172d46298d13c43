#pragma once

#include <string>
#include <vector>

#include "engine/core/Node.h"
#include "engine/render/Sprite.h"

namespace engine {

enum class TextHAlignment { LEFT, CENTER, RIGHT };
enum class TextVAlignment { TOP, CENTER, BOTTOM };

// Text rendered with a TrueType font (SDL2_ttf) into a texture. Measurement is
// the font's own, so a headless run lays text out exactly as the desktop does.
// fontFile may be a path or a bare name looked up in the packaged fonts and the
// system font folders; empty means the default font (DejaVu Sans). Anchor (0.5, 0.5).
class Label : public Node {
public:
    static Label* create(const std::string& text, const std::string& fontFile, float fontSize,
                         const Size& dimensions = Size(), TextHAlignment h = TextHAlignment::LEFT,
                         TextVAlignment v = TextVAlignment::TOP);

    void setString(const std::string& text);
    const std::string& getString() const { return text_; }
    void setFontSize(float size);
    float getFontSize() const { return fontSize_; }
    void setFontFile(const std::string& fontFile);
    const std::string& getFontFile() const { return fontFile_; }
    // Zero width: one line per '\n'; otherwise words wrap at the width.
    void setDimensions(const Size& dimensions);
    const Size& getDimensions() const { return dimensions_; }
    void setAlignment(TextHAlignment h, TextVAlignment v);
    TextHAlignment getHorizontalAlignment() const { return hAlign_; }
    TextVAlignment getVerticalAlignment() const { return vAlign_; }
    void setTextColor(const Color4B& color);
    const Color4B& getTextColor() const { return textColor_; }

    // The content size is measured at once by every setter; the texture is
    // rendered before the label is next drawn.
    void visit(Renderer* renderer, const AffineTransform& parentTransform) override;
    void draw(Renderer* renderer, const AffineTransform& transform) override;
    // Renders the texture now (otherwise done lazily before drawing).
    void updateContent();

    // The laid-out lines (after wrapping) and the font's line height in pixels.
    const std::vector<std::string>& getLines() const { return lines_; }
    int getLineHeight() const { return lineHeight_; }
    // The rendered text texture; null before the first draw or for an empty label.
    Texture* getTexture() const { return hasTexture_ && sprite_ ? sprite_->getTexture() : nullptr; }

protected:
    Label() = default;
    ~Label() override;

private:
    void layout();

    std::string text_, fontFile_;
    float fontSize_ = 24.f;
    Size dimensions_;
    TextHAlignment hAlign_ = TextHAlignment::LEFT;
    TextVAlignment vAlign_ = TextVAlignment::TOP;
    Color4B textColor_{255, 255, 255, 255};
    bool dirty_ = true;  // the texture needs rendering
    bool hasTexture_ = false;
    void* fontHandle_ = nullptr;
    int fontPoints_ = 0;  // the size fontHandle_ was opened at; 0: not opened
    std::vector<std::string> lines_;
    std::vector<int> lineWidths_;
    int lineHeight_ = 0;
    RefPtr<Sprite> sprite_;
};

}  // namespace engine
