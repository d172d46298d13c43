/*
 * Shows a string through one Label child object and keeps the widget's size and the label's layout
 * box in step. Font, alignment and text changes go to the label and then to refit(), which takes
 * over the measured size. Once an area is fixed the flow reverses: the widget's size is set first
 * and onSizeChanged() hands it to the label as its dimensions. areaFixed_ decides which direction
 * applies, together with the percent size type.
 */
#include "engine/ui/Text.h"

namespace engine::ui {

Text* Text::create() {
    auto* t = new Text();
    t->init();
    t->autorelease();
    return t;
}

Text* Text::create(const std::string& text, const std::string& fontName, float fontSize) {
    Text* t = create();
    t->label_->setFontFile(fontName);
    t->label_->setFontSize(fontSize);
    t->setString(text);
    return t;
}

bool Text::init() {
    if (!Widget::init()) return false;
    label_ = Label::create("", "", 24.f);
    label_->setAnchorPoint(Vec2(0.f, 0.f));
    refit();
    return true;
}

void Text::setString(const std::string& text) {
    if (text == label_->getString()) return;
    label_->setString(text);
    refit();
}

const std::string& Text::getString() const {
    return label_->getString();
}

void Text::setFontSize(float size) {
    label_->setFontSize(size);
    refit();
}

float Text::getFontSize() const {
    return label_->getFontSize();
}

void Text::setFontName(const std::string& font) {
    label_->setFontFile(font);
    refit();
}

const std::string& Text::getFontName() const {
    return label_->getFontFile();
}

void Text::setTextColor(const Color4B& color) {
    label_->setTextColor(color);
}

const Color4B& Text::getTextColor() const {
    return label_->getTextColor();
}

void Text::setTextAreaSize(const Size& size) {
    // One positive side is enough: (200, 0) fixes an area and is stored as given, while (0, 0)
    // clears it.
    areaFixed_ = size.width > 0.f || size.height > 0.f;
    area_ = areaFixed_ ? size : Size();
    // The flag is already set here because this call reaches onSizeChanged(), which reads it. The
    // call is qualified since the override would lead straight back into this method.
    if (areaFixed_)
        Widget::setContentSize(size);
    else
        refit();
}

void Text::setContentSize(const Size& size) {
    setTextAreaSize(size);
}

void Text::setTextHorizontalAlignment(TextHAlignment h) {
    label_->setAlignment(h, label_->getVerticalAlignment());
    refit();
}

TextHAlignment Text::getTextHorizontalAlignment() const {
    return label_->getHorizontalAlignment();
}

void Text::setTextVerticalAlignment(TextVAlignment v) {
    label_->setAlignment(label_->getHorizontalAlignment(), v);
    refit();
}

TextVAlignment Text::getTextVerticalAlignment() const {
    return label_->getVerticalAlignment();
}

void Text::onSizeChanged() {
    // A percent size is an area too.
    if (getSizeType() == SizeType::PERCENT) {
        areaFixed_ = true;
        area_ = contentSize_;
    }
    if (areaFixed_ && label_->getDimensions() != contentSize_) label_->setDimensions(contentSize_);
}

void Text::refit() {
    if (areaFixed_ || getSizeType() == SizeType::PERCENT) return;
    // The old box goes first, so the size read next is not bound to an earlier area.
    if (label_->getDimensions() != Size()) label_->setDimensions(Size());
    applyContentSize(label_->getContentSize());
}

void Text::onDisplayedColorChanged() {
    // label_ stays null until init() has got past Widget::init().
    if (!label_) return;
    label_->setOpacity(displayedOpacity_);
    label_->setColor(displayedColor_);
}

void Text::draw(Renderer* renderer, const AffineTransform& transform) {
    label_->visit(renderer, transform);
}

Widget* Text::createCloneInstance() const {
    return Text::create();
}

void Text::copySpecialProperties(const Widget* model) {
    auto* t = dynamic_cast<const Text*>(model);
    if (!t) return;
    label_->setFontFile(t->getFontName());
    label_->setFontSize(t->getFontSize());
    label_->setAlignment(t->getTextHorizontalAlignment(), t->getTextVerticalAlignment());
    label_->setTextColor(t->getTextColor());
    label_->setString(t->getString());
    areaFixed_ = t->areaFixed_;
    area_ = t->area_;
    // applyContentSize() leaves the size type alone, so a clone of a percent-sized text stays
    // percent-sized.
    if (areaFixed_) {
        label_->setDimensions(area_);
        applyContentSize(area_);
    } else {
        refit();
    }
}

}  // namespace engine::ui
