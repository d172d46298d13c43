#pragma once

#include <string>

#include "engine/render/SpriteFrame.h"
#include "engine/ui/Widget.h"

namespace engine::ui {

// Where widget pictures come from: a frame of an atlas already registered with the
// sprite-frame cache (PLIST), or a whole image file through the texture cache (LOCAL).
class PictureLoader {
public:
    // Null when the picture is not available (unknown frame, unreadable file, empty name).
    static SpriteFrame* find(const std::string& name, Widget::TextureResType type);
};

}  // namespace engine::ui
