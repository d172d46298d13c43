#pragma once

#include <functional>
#include <string>

#include "engine/input/TextInput.h"
#include "engine/render/Label.h"
#include "engine/ui/Widget.h"

namespace engine::ui {

// One line of text entry. A tap on it takes the keyboard focus (engine::TextInput);
// typed text arrives through TextInputReceiver. Enter, a touch on another widget,
// or the field leaving the scene gives the focus back.
class TextField : public Widget, public TextInputReceiver {
public:
    enum class EventType { ATTACH_WITH_IME, DETACH_WITH_IME, INSERT_TEXT, DELETE_BACKWARD };
    using EventCallback = std::function<void(Ref*, EventType)>;

    static TextField* create();
    static TextField* create(const std::string& placeholder, const std::string& fontName, float fontSize);
    bool init() override;

    // Cut to the maximum length.
    void setString(const std::string& text);
    const std::string& getString() const { return text_; }
    void setPlaceHolder(const std::string& text);
    const std::string& getPlaceHolder() const { return placeholder_; }
    void setPlaceHolderColor(const Color4B& color);
    const Color4B& getPlaceHolderColor() const { return placeholderColor_; }
    void setTextColor(const Color4B& color);
    const Color4B& getTextColor() const { return textColor_; }
    void setFontSize(float size);
    float getFontSize() const { return label_->getFontSize(); }
    void setFontName(const std::string& font);
    const std::string& getFontName() const { return label_->getFontFile(); }
    void setTextHorizontalAlignment(TextHAlignment h);
    void setTextVerticalAlignment(TextVAlignment v);
    // Without an explicit size the field is as big as what it shows.
    void setContentSize(const Size& size) override;

    // In characters (UTF-8 code points); 0 = no limit.
    void setMaxLength(int length);
    int getMaxLength() const { return maxLength_; }
    void setMaxLengthEnabled(bool on) {
        if (!on) setMaxLength(0);
    }
    bool isMaxLengthEnabled() const { return maxLength_ > 0; }
    void setPasswordEnabled(bool on);
    bool isPasswordEnabled() const { return password_; }
    void setPasswordStyleText(const std::string& symbol);

    void addEventListener(EventCallback callback) { eventCallback_ = std::move(callback); }

    // Takes the keyboard focus.
    void attachWithIME();
    bool isAttachedWithIME() const { return attached_; }
    // What is drawn: the text, its password mask, or the placeholder.
    const std::string& getDisplayedText() const { return label_->getString(); }
    Label* getRenderer() const { return label_.get(); }

    // TextInputReceiver
    void insertText(const std::string& utf8) override;
    void deleteBackward() override;
    void detachWithIME() override;

    void onExit() override;
    void draw(Renderer* renderer, const AffineTransform& transform) override;

protected:
    TextField() = default;
    ~TextField() override;
    void onTouchEvent(TouchEventType type) override;
    void onSizeChanged() override;
    void onDisplayedColorChanged() override;
    Widget* createCloneInstance() const override;
    void copySpecialProperties(const Widget* model) override;

private:
    void refresh();
    void notify(EventType type);

    RefPtr<Label> label_;
    std::string text_, placeholder_;
    std::string passwordSymbol_ = "*";
    Color4B textColor_{255, 255, 255, 255};
    Color4B placeholderColor_{160, 160, 160, 255};
    int maxLength_ = 0;
    bool password_ = false;
    bool attached_ = false;
    bool areaFixed_ = false;
    EventCallback eventCallback_;
};

}  // namespace engine::ui
