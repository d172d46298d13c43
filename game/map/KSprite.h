#pragma once

#include <string>

#include "engine/render/Sprite.h"

namespace kavro {

// Where a KSprite takes its picture from.
enum KTextureType : int32_t {
    FRAME_TEXTURE = 0,  // a frame of the loaded atlases
    FILE_TEXTURE = 1,   // an image file, loaded as a texture
};

// A sprite textured from an atlas frame or its own image file and drawn at a
// chosen height (the map tiles are these).
class KSprite : public engine::Sprite {
public:
    static KSprite* create();

    // False (and nothing drawn) when the frame or file is missing.
    bool initTexture(const std::string& name, float height, const std::string& suffix, KTextureType type);
    // Scales uniformly so the sprite is drawn h tall; h <= 0 keeps the scale.
    void setHeight(float h);

    const std::string& getTextureName() const { return textureName; }
    const std::string& getTextureSuffix() const { return textureSuffix; }

protected:
    KSprite() = default;
    // Runs once the texture and height are set.
    virtual void onSizeInited() {}

    std::string textureName;
    std::string textureSuffix;
};

}  // namespace kavro
