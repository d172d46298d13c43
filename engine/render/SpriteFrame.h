#pragma once

#include <string>

#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/render/Texture.h"

namespace engine {

// A region of a texture. rect is in texture pixels (origin top left, as in the
// frame lists) and its size is the upright frame's; when rotated the region is
// stored turned 90 degrees clockwise, so it covers rect.size.height x rect.size.width
// texels. offset (y up) moves the trimmed rect's centre from the centre of
// originalSize, the untrimmed box; an empty originalSize means rect.size.
class SpriteFrame : public Ref {
public:
    static SpriteFrame* create(Texture* texture, const Rect& rect, bool rotated = false, const Vec2& offset = {},
                               const Size& originalSize = {});

    Texture* getTexture() const { return texture_.get(); }
    const Rect& getRect() const { return rect_; }
    bool isRotated() const { return rotated_; }
    const Vec2& getOffset() const { return offset_; }
    const Size& getOriginalSize() const { return originalSize_; }

private:
    SpriteFrame() = default;
    RefPtr<Texture> texture_;
    Rect rect_;
    bool rotated_ = false;
    Vec2 offset_;
    Size originalSize_;
};

}  // namespace engine
