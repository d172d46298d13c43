/*
 * Shows one sprite inside a widget's rectangle. loadTexture finds the frame, tints the sprite and
 * then either resizes the widget to the picture or fits the picture to the widget, depending on
 * sizeFromPicture_. Later size changes come back through onSizeChanged to fit, which centres the
 * sprite and sets its scale.
 */
#include "engine/ui/ImageView.h"

#include "engine/ui/PictureLoader.h"

namespace engine::ui {

ImageView* ImageView::create() {
    auto* v = new ImageView();
    v->init();
    v->autorelease();
    return v;
}

ImageView* ImageView::create(const std::string& name, TextureResType type) {
    ImageView* v = create();
    v->loadTexture(name, type);
    return v;
}

bool ImageView::init() {
    return Widget::init();
}

bool ImageView::loadTexture(const std::string& name, TextureResType type) {
    SpriteFrame* frame = PictureLoader::find(name, type);
    if (!frame) {
        // A failed load drops the old picture and its name, but the widget keeps its size.
        sprite_.reset();
        textureName_.clear();
        return false;
    }
    if (!sprite_) sprite_ = Sprite::create();
    sprite_->setSpriteFrame(frame);
    textureName_ = name;
    textureType_ = type;
    onDisplayedColorChanged();
    // applyContentSize is used because setContentSize would clear sizeFromPicture_ and end the
    // following of later pictures.
    if (sizeFromPicture_ && getSizeType() == SizeType::ABSOLUTE)
        applyContentSize(sprite_->getContentSize());
    else
        fit();
    return true;
}

Size ImageView::getPictureSize() const {
    return sprite_ ? sprite_->getContentSize() : Size();
}

void ImageView::setScaleToSize(bool on) {
    scaleToSize_ = on;
    fit();
}

void ImageView::setContentSize(const Size& size) {
    sizeFromPicture_ = false;
    Widget::setContentSize(size);
}

void ImageView::onSizeChanged() {
    fit();
}

void ImageView::fit() {
    if (!sprite_) return;
    const Size& own = sprite_->getContentSize();
    sprite_->setAnchorPoint(Vec2(0.5f, 0.5f));
    sprite_->setPosition(Vec2(contentSize_.width * 0.5f, contentSize_.height * 0.5f));
    // With a content size of 200 x 100 and a 100 x 100 picture the scale is 2 by 1. When
    // stretching is off the scale goes back to 1, which undoes an earlier stretch.
    if (scaleToSize_)
        sprite_->setScale(own.width > 0.f ? contentSize_.width / own.width : 1.f,
                          own.height > 0.f ? contentSize_.height / own.height : 1.f);
    else
        sprite_->setScale(1.f);
}

void ImageView::onDisplayedColorChanged() {
    if (!sprite_) return;
    sprite_->setOpacity(displayedOpacity_);
    sprite_->setColor(displayedColor_);
}

void ImageView::draw(Renderer* renderer, const AffineTransform& transform) {
    if (sprite_) sprite_->visit(renderer, transform);
}

Widget* ImageView::createCloneInstance() const {
    return ImageView::create();
}

void ImageView::copySpecialProperties(const Widget* model) {
    auto* v = dynamic_cast<const ImageView*>(model);
    if (!v) return;
    Size size = getContentSize();
    scaleToSize_ = v->scaleToSize_;
    sizeFromPicture_ = v->sizeFromPicture_;
    textureName_ = v->textureName_;
    textureType_ = v->textureType_;
    sprite_.reset(v->sprite_ ? Sprite::createWithSpriteFrame(v->sprite_->getSpriteFrame()) : nullptr);
    onDisplayedColorChanged();
    applyContentSize(size);
    // Places the new sprite by the copied scaleToSize_, whether or not applying the size has
    // already done so.
    fit();
}

}  // namespace engine::ui
