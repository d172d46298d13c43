/*
 * Gives render tests a known starting state and cheap picture data. The same cleanup runs after
 * the base set-up and before the base teardown, so what one test leaves in the singleton caches
 * does not reach the next. The helpers build RGBA buffers of four bytes a pixel, either saved as a
 * PNG or wrapped straight in a texture.
 */
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/render/Image.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/render/Texture.h"
#include "engine/render/TextureCache.h"
#include "support/EngineFixture.h"
#include "unit/engine/platform/TempDir.h"

namespace render_test {

// Clean director plus empty frame and texture caches, and a scratch folder.
class RenderFixture : public testing_support::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        clearCaches();
    }
    void TearDown() override {
        clearCaches();
        EngineFixture::TearDown();
    }
    static void clearCaches() {
        // Order matters: a decode still running could queue its delivery after the drain. Waiting,
        // then draining, lets pending callbacks finish before both caches are emptied.
        engine::TextureCache::getInstance().waitForWorker();
        engine::Director::getInstance()->mainThreadQueue().drain();
        engine::SpriteFrameCache::getInstance().removeAll();
        engine::TextureCache::getInstance().removeAllTextures();
    }

    // A w x h PNG of one colour, written into the scratch folder.
    std::string writePng(const std::string& name, int w, int h, uint8_t r = 255, uint8_t g = 0, uint8_t b = 0) {
        engine::Image image;
        std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4);
        for (size_t i = 0; i < px.size(); i += 4) {
            px[i] = r;
            px[i + 1] = g;
            px[i + 2] = b;
            px[i + 3] = 255;
        }
        image.assign(w, h, std::move(px));
        std::string path = dir_.file(name);
        std::string error;
        EXPECT_TRUE(image.savePng(path, error)) << error;
        return path;
    }

    static engine::Texture* blankTexture(int w, int h) {
        return engine::Texture::create(w, h, std::vector<uint8_t>(static_cast<size_t>(w) * h * 4, 255));
    }

    testing_support::TempDir dir_;
};

}  // namespace render_test
