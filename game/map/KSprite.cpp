/*
 * Gives a sprite its picture from an atlas frame or an image file and scales it to a wanted
 * height.
 */
#include "game/map/KSprite.h"

#include "engine/render/TextureCache.h"

namespace kavro {

KSprite* KSprite::create() {
    return engine::initAndAutorelease(new KSprite());
}

bool KSprite::initTexture(const std::string& name, float height, const std::string& suffix, KTextureType type) {
    textureName = name;
    textureSuffix = suffix;
    bool found = false;
    if (type == FILE_TEXTURE) {
        engine::Texture* t = engine::TextureCache::getInstance().addImage(name + suffix);
        setTexture(t);
        found = t != nullptr;
    } else {
        found = setSpriteFrame(name + suffix);
    }
    // Must follow the texture, because the scale is worked out from the content size.
    setHeight(height);
    onSizeInited();
    return found;
}

void KSprite::setHeight(float h) {
    float ch = getContentSize().height;
    // An image 1024 tall asked to be 2048 gets scale 2; an empty content size keeps the old scale
    // and avoids a division by zero.
    if (h > 0.f && ch > 0.f) setScale(h / ch);
}

}  // namespace kavro
