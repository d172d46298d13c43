/*
 * Draws one of three sprites according to the button's state and keeps an optional Text child as
 * its title. Loading a face or changing the size or press state leads to onPressStateChanged,
 * which picks the sprite, stores it in shown_ and scales it to the content size; draw only visits
 * that choice. sizeFromPicture_ decides whether a new normal picture also resizes the button. The
 * font, size and colour setters store their value and then pass it to the child named "tf",
 * creating it when there is none.
 */
#include "engine/ui/Button.h"

#include "engine/ui/PictureLoader.h"
#include "engine/ui/Text.h"

namespace engine::ui {

Button* Button::create() {
    auto* b = new Button();
    b->init();
    b->autorelease();
    return b;
}

Button* Button::create(const std::string& normal, const std::string& pressed, const std::string& disabled,
                       TextureResType type) {
    Button* b = create();
    b->loadTextures(normal, pressed, disabled, type);
    return b;
}

bool Button::init() {
    if (!Widget::init()) return false;
    setTouchEnabled(true);
    return true;
}

// Once the flag is down, fitToNormalPicture leaves the size alone and new pictures are stretched
// to it.
void Button::setContentSize(const Size& size) {
    sizeFromPicture_ = false;
    Widget::setContentSize(size);
}

void Button::loadTextures(const std::string& normal, const std::string& pressed, const std::string& disabled,
                          TextureResType type) {
    loadTextureNormal(normal, type);
    loadTexturePressed(pressed, type);
    loadTextureDisabled(disabled, type);
}

// Finds the frame and puts it in the face's sprite, which is created on first use. When nothing is
// found the old sprite is dropped, and only an empty name counts as success. The refresh follows
// the reset at once because shown_ may still point at the released sprite.
bool Button::loadFace(RefPtr<Sprite>& face, FaceSource& source, const std::string& name, TextureResType type) {
    source = FaceSource{name, type};
    SpriteFrame* frame = PictureLoader::find(name, type);
    if (!frame) {
        face.reset();
        source.name.clear();
        onPressStateChanged();
        return name.empty();
    }
    if (!face) face = Sprite::create();
    face->setSpriteFrame(frame);
    // A sprite created just above has not yet received the button's opacity and colour, which
    // otherwise arrive through onDisplayedColorChanged.
    face->setOpacity(displayedOpacity_);
    face->setColor(displayedColor_);
    onPressStateChanged();
    return true;
}

bool Button::loadTextureNormal(const std::string& name, TextureResType type) {
    bool ok = loadFace(normal_, normalSource_, name, type);
    fitToNormalPicture();
    return ok;
}

bool Button::loadTexturePressed(const std::string& name, TextureResType type) {
    return loadFace(pressed_, pressedSource_, name, type);
}

bool Button::loadTextureDisabled(const std::string& name, TextureResType type) {
    return loadFace(disabled_, disabledSource_, name, type);
}

void Button::fitToNormalPicture() {
    // setContentSize would clear sizeFromPicture_ and the button would stop following later
    // pictures, so the size goes in through applyContentSize.
    if (sizeFromPicture_ && getSizeType() == SizeType::ABSOLUTE && normal_)
        applyContentSize(normal_->getContentSize());
    else
        onPressStateChanged();
}

Button::Face Button::getCurrentFace() const {
    // Disabled is tested first: a button switched off under a finger does not show its pressed
    // face.
    if (!isEnabled() || !isBright()) return Face::DISABLED;
    if (isHighlighted()) return Face::PRESSED;
    return Face::NORMAL;
}

void Button::onPressStateChanged() {
    Face face = getCurrentFace();
    Sprite* s = normal_.get();
    if (face == Face::PRESSED && pressed_) s = pressed_.get();
    if (face == Face::DISABLED && disabled_) s = disabled_.get();
    shown_ = s;
    if (!s) return;
    // The zoom also applies when the normal picture stands in for a missing pressed one. With a
    // content size of 200 x 100, a 100 x 50 picture and a zoom of 1.1, the scale is 2.2 both ways.
    // A picture side of zero gets the bare zoom, which avoids a division by zero.
    float zoom = face == Face::PRESSED && zoomOnPress_ ? zoomScale_ : 1.f;
    const Size& own = s->getContentSize();
    s->setAnchorPoint(Vec2(0.5f, 0.5f));
    s->setPosition(Vec2(contentSize_.width * 0.5f, contentSize_.height * 0.5f));
    s->setScale(own.width > 0.f ? zoom * contentSize_.width / own.width : zoom,
                own.height > 0.f ? zoom * contentSize_.height / own.height : zoom);
}

void Button::onSizeChanged() {
    onPressStateChanged();
}

void Button::onDisplayedColorChanged() {
    for (Sprite* s : {normal_.get(), pressed_.get(), disabled_.get()}) {
        if (!s) continue;
        s->setOpacity(displayedOpacity_);
        s->setColor(displayedColor_);
    }
}

void Button::draw(Renderer* renderer, const AffineTransform& transform) {
    if (shown_) shown_->visit(renderer, transform);
}

// --- title -------------------------------------------------------------------------

Text* Button::getTitleRenderer() const {
    return dynamic_cast<Text*>(getChildByName("tf"));
}

Text* Button::titleOrCreate() {
    // A child "tf" of another type gives null: the setters then leave it alone, and no second "tf"
    // is added.
    if (Node* existing = getChildByName("tf")) return dynamic_cast<Text*>(existing);
    Text* title = Text::create("", titleFont_, titleFontSize_);
    title->setTextColor(Color4B(titleColor_.r, titleColor_.g, titleColor_.b, 255));
    title->setPositionPercent(Vec2(0.5f, 0.5f));
    addChild(title, 0, "tf");
    // Resolves the percent position against the button's present size, so that the title is
    // centred as soon as it exists.
    title->updateSizeAndPosition(contentSize_);
    return title;
}

void Button::setTitleText(const std::string& text) {
    if (Text* t = titleOrCreate()) t->setString(text);
}

std::string Button::getTitleText() const {
    Text* t = getTitleRenderer();
    return t ? t->getString() : std::string();
}

void Button::setTitleFontSize(float size) {
    titleFontSize_ = size;
    if (Text* t = titleOrCreate()) t->setFontSize(size);
}

float Button::getTitleFontSize() const {
    Text* t = getTitleRenderer();
    return t ? t->getFontSize() : titleFontSize_;
}

void Button::setTitleColor(const Color3B& color) {
    titleColor_ = color;
    if (Text* t = titleOrCreate()) t->setTextColor(Color4B(color.r, color.g, color.b, 255));
}

Color3B Button::getTitleColor() const {
    Text* t = getTitleRenderer();
    if (!t) return titleColor_;
    const Color4B& c = t->getTextColor();
    return Color3B(c.r, c.g, c.b);
}

void Button::setTitleFontName(const std::string& font) {
    titleFont_ = font;
    if (Text* t = titleOrCreate()) t->setFontName(font);
}

// --- clone -------------------------------------------------------------------------

Widget* Button::createCloneInstance() const {
    return Button::create();
}

void Button::copySpecialProperties(const Widget* model) {
    auto* b = dynamic_cast<const Button*>(model);
    if (!b) return;
    // The size is taken before the faces change and put back at the end through applyContentSize,
    // since setContentSize would clear the sizeFromPicture_ just copied.
    Size size = getContentSize();
    sizeFromPicture_ = b->sizeFromPicture_;
    zoomOnPress_ = b->zoomOnPress_;
    zoomScale_ = b->zoomScale_;
    titleFontSize_ = b->titleFontSize_;
    titleColor_ = b->titleColor_;
    titleFont_ = b->titleFont_;
    // Share the model's frames: the picture may have been set from a frame the cache no longer holds.
    auto copyFace = [this](RefPtr<Sprite>& to, FaceSource& toSource, const RefPtr<Sprite>& from,
                           const FaceSource& fromSource) {
        toSource = fromSource;
        to.reset(from ? Sprite::createWithSpriteFrame(from->getSpriteFrame()) : nullptr);
        if (to) {
            to->setOpacity(displayedOpacity_);
            to->setColor(displayedColor_);
        }
    };
    copyFace(normal_, normalSource_, b->normal_, b->normalSource_);
    copyFace(pressed_, pressedSource_, b->pressed_, b->pressedSource_);
    copyFace(disabled_, disabledSource_, b->disabled_, b->disabledSource_);
    applyContentSize(size);
}

}  // namespace engine::ui
