/*
 * Looks up a widget picture by name, either as a registered atlas frame or as a whole image
 * wrapped in a new frame covering all of it, so callers handle both kinds as a SpriteFrame.
 */
#include "engine/ui/PictureLoader.h"

#include "engine/render/SpriteFrameCache.h"
#include "engine/render/Texture.h"
#include "engine/render/TextureCache.h"

namespace engine::ui {

SpriteFrame* PictureLoader::find(const std::string& name, Widget::TextureResType type) {
    if (name.empty()) return nullptr;
    if (type == Widget::TextureResType::PLIST) return SpriteFrameCache::getInstance().getSpriteFrameByName(name);
    Texture* texture = TextureCache::getInstance().addImage(name);
    if (!texture) return nullptr;
    return SpriteFrame::create(texture,
                               Rect(0.f, 0.f, texture->getContentSize().width, texture->getContentSize().height), false,
                               Vec2(), texture->getContentSize());
}

}  // namespace engine::ui
