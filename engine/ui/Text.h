#pragma once

#include <string>

#include "engine/render/Label.h"
#include "engine/ui/Widget.h"

namespace engine::ui {

// A text widget. Without a text area it is exactly as big as its text; with one
// (setTextAreaSize, or any explicit size) lines wrap at the area's width and the
// alignment places the text inside it.
class Text : public Widget {
public:
    static Text* create();
    static Text* create(const std::string& text, const std::string& fontName, float fontSize);
    bool init() override;

    void setString(const std::string& text);
    const std::string& getString() const;
    void setFontSize(float size);
    float getFontSize() const;
    void setFontName(const std::string& font);
    const std::string& getFontName() const;
    void setTextColor(const Color4B& color);
    const Color4B& getTextColor() const;

    // An empty size goes back to following the text.
    void setTextAreaSize(const Size& size);
    const Size& getTextAreaSize() const { return area_; }
    void setContentSize(const Size& size) override;  // becomes the text area
    void setTextHorizontalAlignment(TextHAlignment h);
    TextHAlignment getTextHorizontalAlignment() const;
    void setTextVerticalAlignment(TextVAlignment v);
    TextVAlignment getTextVerticalAlignment() const;

    Label* getRenderer() const { return label_.get(); }

    void draw(Renderer* renderer, const AffineTransform& transform) override;

protected:
    Text() = default;
    void onSizeChanged() override;
    void onDisplayedColorChanged() override;
    Widget* createCloneInstance() const override;
    void copySpecialProperties(const Widget* model) override;

private:
    // Follows the text's measured size unless an area is fixed.
    void refit();

    RefPtr<Label> label_;
    Size area_;
    bool areaFixed_ = false;
};

}  // namespace engine::ui
