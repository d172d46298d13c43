/*
 * Keeps the typed text apart from what the label draws, and manages the field's hold on the
 * keyboard. Setters store a value and call refresh(), which picks placeholder, mask or plain text
 * and then settles the size. A finished tap leads to attachWithIME(); from then on insertText()
 * and deleteBackward() edit text_, redraw and notify the listener. Both ignore input while
 * attached_ is false.
 */
#include "engine/ui/TextField.h"

#include <algorithm>

#include "engine/core/Utf8.h"

namespace engine::ui {

namespace {

// The first `count` characters of `s`.
std::string firstCodePoints(const std::string& s, size_t count) {
    size_t i = 0;
    // Steps over whole characters, so the cut never splits one: for "héllo" and a count of 2, i
    // goes 0, 1, 3 and the result is the three bytes of "hé".
    for (size_t n = 0; i < s.size() && n < count; ++n) i = utf8::next(s, i);
    return s.substr(0, i);
}

}  // namespace

TextField* TextField::create() {
    auto* t = new TextField();
    t->init();
    t->autorelease();
    return t;
}

TextField* TextField::create(const std::string& placeholder, const std::string& fontName, float fontSize) {
    TextField* t = create();
    t->label_->setFontFile(fontName);
    t->label_->setFontSize(fontSize);
    t->setPlaceHolder(placeholder);
    return t;
}

TextField::~TextField() {
    // Goes to TextInput directly, because detachWithIME() would hand the event callback a field
    // that is being destroyed.
    TextInput::detach(this);
}

bool TextField::init() {
    if (!Widget::init()) return false;
    label_ = Label::create("", "", 24.f);
    label_->setAnchorPoint(Vec2(0.f, 0.f));
    setTouchEnabled(true);
    refresh();
    return true;
}

void TextField::setString(const std::string& text) {
    text_ = maxLength_ > 0 ? firstCodePoints(text, static_cast<size_t>(maxLength_)) : text;
    refresh();
}

void TextField::setPlaceHolder(const std::string& text) {
    placeholder_ = text;
    refresh();
}

void TextField::setPlaceHolderColor(const Color4B& color) {
    placeholderColor_ = color;
    refresh();
}

void TextField::setTextColor(const Color4B& color) {
    textColor_ = color;
    refresh();
}

void TextField::setFontSize(float size) {
    label_->setFontSize(size);
    refresh();
}

void TextField::setFontName(const std::string& font) {
    label_->setFontFile(font);
    refresh();
}

void TextField::setTextHorizontalAlignment(TextHAlignment h) {
    label_->setAlignment(h, label_->getVerticalAlignment());
    refresh();
}

void TextField::setTextVerticalAlignment(TextVAlignment v) {
    label_->setAlignment(label_->getHorizontalAlignment(), v);
    refresh();
}

void TextField::setContentSize(const Size& size) {
    // Set before the base call, which reaches onSizeChanged() and its test of this flag. An empty
    // size clears it, and refresh() then fits the field to its label again.
    areaFixed_ = size.width > 0.f || size.height > 0.f;
    Widget::setContentSize(size);
    refresh();
}

void TextField::setMaxLength(int length) {
    maxLength_ = length > 0 ? length : 0;
    // Applies the new limit to text already held: "abcdef" with a limit of 4 becomes "abcd".
    // Raising the limit later does not bring the rest back.
    setString(text_);
}

void TextField::setPasswordEnabled(bool on) {
    password_ = on;
    refresh();
}

void TextField::setPasswordStyleText(const std::string& symbol) {
    // Reduced to one character so the mask is as long as the text; an empty symbol falls back to
    // the star.
    passwordSymbol_ = symbol.empty() ? "*" : firstCodePoints(symbol, 1);
    refresh();
}

void TextField::refresh() {
    if (!label_) return;
    std::string shown;
    // The placeholder is shown unmasked even in password mode.
    if (text_.empty()) {
        shown = placeholder_;
        label_->setTextColor(placeholderColor_);
    } else {
        label_->setTextColor(textColor_);
        if (password_) {
            // Counts characters, not bytes: "né" takes three bytes but is drawn as two symbols.
            for (size_t i = 0, n = utf8::length(text_); i < n; ++i) shown += passwordSymbol_;
        } else {
            shown = text_;
        }
    }
    label_->setString(shown);
    if (areaFixed_ || getSizeType() == SizeType::PERCENT) {
        if (label_->getDimensions() != contentSize_) label_->setDimensions(contentSize_);
    } else {
        if (label_->getDimensions() != Size()) label_->setDimensions(Size());
        applyContentSize(label_->getContentSize());
    }
}

void TextField::onSizeChanged() {
    // Does nothing while the field follows its label, so the applyContentSize() call in refresh()
    // does not set dimensions again.
    if ((areaFixed_ || getSizeType() == SizeType::PERCENT) && label_ && label_->getDimensions() != contentSize_)
        label_->setDimensions(contentSize_);
}

void TextField::onDisplayedColorChanged() {
    if (!label_) return;
    label_->setOpacity(displayedOpacity_);
    label_->setColor(displayedColor_);
}

void TextField::draw(Renderer* renderer, const AffineTransform& transform) {
    label_->visit(renderer, transform);
}

// --- keyboard ---------------------------------------------------------------------

void TextField::onTouchEvent(TouchEventType type) {
    // ENDED means the finger was lifted inside; a drag that ends outside arrives as CANCELED and
    // leaves the focus as it was.
    if (type == TouchEventType::ENDED) attachWithIME();
}

void TextField::attachWithIME() {
    if (attached_) return;
    // Set before the callback runs, so a listener that calls attachWithIME() again returns at
    // once.
    attached_ = true;
    TextInput::attach(this);
    notify(EventType::ATTACH_WITH_IME);
}

void TextField::detachWithIME() {
    TextInput::detach(this);
    if (!attached_) return;
    // Cleared before notifying, so a detach from within the callback does not report the event a
    // second time.
    attached_ = false;
    notify(EventType::DETACH_WITH_IME);
}

void TextField::insertText(const std::string& typed) {
    if (!attached_) return;
    // The INSERT_TEXT callback may drop the last reference, yet detachWithIME() can still follow
    // below.
    RefPtr<TextField> keep(this);
    bool changed = false;
    bool submit = false;
    size_t count = utf8::length(text_);
    // The header has no step because utf8::decode() moves i past each character it reads.
    for (size_t i = 0; i < typed.size();) {
        // A line break is not stored and ends the input: "ab\ncd" adds "ab", then gives up the
        // focus.
        if (typed[i] == '\n' || typed[i] == '\r') {
            submit = true;
            break;
        }
        // Checked per character, so input that is too long is taken in part: "ab" with a limit of
        // 3 and "cd" typed becomes "abc".
        if (maxLength_ > 0 && count >= static_cast<size_t>(maxLength_)) break;
        // What was typed is kept well-formed: a broken piece becomes U+FFFD.
        utf8::append(text_, utf8::decode(typed, i));
        ++count;
        changed = true;
    }
    if (changed) {
        refresh();
        notify(EventType::INSERT_TEXT);
    }
    if (submit) detachWithIME();
}

void TextField::deleteBackward() {
    if (!attached_ || text_.empty()) return;
    // Erases from the start of the last character to the end, so a multi-byte character goes as a
    // whole.
    text_.erase(utf8::previous(text_, text_.size()));
    refresh();
    notify(EventType::DELETE_BACKWARD);
}

void TextField::notify(EventType type) {
    if (!eventCallback_) return;
    // Calls a copy, since the callback may install another listener and so destroy the function
    // being run.
    EventCallback cb = eventCallback_;
    cb(this, type);
}

void TextField::onExit() {
    // Comes before the base call, so DETACH_WITH_IME is reported before the widget itself is taken
    // out.
    detachWithIME();
    Widget::onExit();
}

// --- clone ------------------------------------------------------------------------

Widget* TextField::createCloneInstance() const {
    return TextField::create();
}

void TextField::copySpecialProperties(const Widget* model) {
    auto* t = dynamic_cast<const TextField*>(model);
    if (!t) return;
    label_->setFontFile(t->getFontName());
    label_->setFontSize(t->getFontSize());
    label_->setAlignment(t->label_->getHorizontalAlignment(), t->label_->getVerticalAlignment());
    // Fields are written directly and drawn by the single refresh() at the end. The focus state
    // and the event callback are left out, so a clone starts unattached and without a listener.
    text_ = t->text_;
    placeholder_ = t->placeholder_;
    passwordSymbol_ = t->passwordSymbol_;
    textColor_ = t->textColor_;
    placeholderColor_ = t->placeholderColor_;
    maxLength_ = t->maxLength_;
    password_ = t->password_;
    areaFixed_ = t->areaFixed_;
    if (areaFixed_) applyContentSize(t->getContentSize());
    refresh();
}

}  // namespace engine::ui
