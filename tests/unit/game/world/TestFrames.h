#pragma once

#include <string>
#include <vector>

#include "engine/render/SpriteFrame.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/render/Texture.h"

namespace testing_support {

// Registers plain frames of chosen sizes in the frame cache and takes them out again when it goes.
class TestFrames {
public:
    TestFrames() = default;
    TestFrames(const TestFrames&) = delete;
    TestFrames& operator=(const TestFrames&) = delete;
    ~TestFrames() {
        for (const std::string& n : names_) engine::SpriteFrameCache::getInstance().removeSpriteFrameByName(n);
    }

    void add(const std::string& name, int w, int h) {
        engine::Texture* tex = engine::Texture::create(w, h, std::vector<uint8_t>(static_cast<size_t>(w * h * 4), 255));
        engine::SpriteFrameCache::getInstance().addSpriteFrame(
            engine::SpriteFrame::create(tex, engine::Rect(0.f, 0.f, static_cast<float>(w), static_cast<float>(h))),
            name);
        names_.push_back(name);
    }
    // prefix + k + suffix for k = 0 .. count - 1.
    void addSequence(const std::string& prefix, int count, int w, int h, const std::string& suffix = ".png") {
        for (int k = 0; k < count; ++k) add(prefix + std::to_string(k) + suffix, w, h);
    }

private:
    std::vector<std::string> names_;
};

}  // namespace testing_support
