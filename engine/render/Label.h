#pragma once

#include <string>
#include <vector>

#include "engine/core/Node.h"
#include "engine/render/GlyphAtlas.h"
#include "engine/render/Renderer.h"
#include "engine/render/Sprite.h"

namespace engine {

enum class TextHAlignment { LEFT, CENTER, RIGHT };
enum class TextVAlignment { TOP, CENTER, BOTTOM };

// Text in a TrueType font (SDL2_ttf), drawn as glyph quads from the font's atlas. Measurement is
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

    // The content size is measured at once by every setter; the glyphs are placed
    // (and, for a renderer that draws, rasterised into the font's atlas) before the
    // label is next drawn, and only again when the text or its box changes.
    void visit(Renderer* renderer, const AffineTransform& parentTransform) override;
    void draw(Renderer* renderer, const AffineTransform& transform) override;
    // Places and rasterises the glyphs now (otherwise done lazily before drawing).
    void updateContent();

    // The laid-out lines (after wrapping) and the font's line height in pixels.
    const std::vector<std::string>& getLines() const { return lines_; }
    int getLineHeight() const { return lineHeight_; }
    // The glyph atlas the label draws from; null before the first draw or for a label with no ink.
    Texture* getTexture() const;

    // One glyph's quad: its box in the label's pixels (top-left origin, y down), the part
    // of it inside the label's box, and where its texels sit in the atlas.
    struct GlyphQuad {
        uint32_t codepoint = 0;
        int x = 0, y = 0;
        int boxX = 0, boxY = 0, boxW = 0, boxH = 0;  // relative to the pen on the line's top
        int clipX0 = 0, clipY0 = 0, clipX1 = 0, clipY1 = 0;
        GlyphAtlas::Slot slot;
    };
    const std::vector<GlyphQuad>& getGlyphQuads() const { return quads_; }

protected:
    Label() = default;
    ~Label() override;

private:
    void layout();
    void placeGlyphs(bool rasterise);

    std::string text_, fontFile_;
    float fontSize_ = 24.f;
    Size dimensions_;
    TextHAlignment hAlign_ = TextHAlignment::LEFT;
    TextVAlignment vAlign_ = TextVAlignment::TOP;
    Color4B textColor_{255, 255, 255, 255};
    void* fontHandle_ = nullptr;
    int fontPoints_ = 0;  // the size fontHandle_ was opened at; 0: not opened
    std::vector<std::string> lines_;
    std::vector<int> lineWidths_;
    int lineHeight_ = 0;
    bool glyphsPlaced_ = false;
    bool rasterised_ = false;
    GlyphAtlas* atlas_ = nullptr;  // owned by the font cache
    std::vector<GlyphQuad> quads_;
    std::vector<Vertex> vertices_;  // reused every frame
};

}  // namespace engine
