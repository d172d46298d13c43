/*
 * Gives widget tests a prepared engine, touch gestures and a renderer that records. The fixture
 * registers opaque atlas frames in the shared cache before a test and removes them afterwards, and
 * its gesture helpers feed the shared event dispatcher directly, with the touch id tying the steps
 * of one gesture together. The recording renderer stands apart from the fixture: it keeps the draw
 * calls and scissor rectangles of the latest frame for a test to inspect.
 */
#pragma once

#include <string>
#include <vector>

#include "engine/core/AutoreleasePool.h"
#include "engine/input/EventDispatcher.h"
#include "engine/input/TextInput.h"
#include "engine/platform/FileUtils.h"
#include "engine/render/Renderer.h"
#include "engine/render/SpriteFrame.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/render/Texture.h"
#include "support/EngineFixture.h"

namespace ui_test {

// Engine fixture plus what widgets touch: a few atlas frames of known sizes, the
// keyboard focus and the asset search paths (pointed at tests/data).
class UiFixture : public testing_support::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        engine::FileUtils::getInstance().setSearchPaths({std::string(BRONTEL_TEST_SOURCE_DIR) + "/tests/data"});
        addFrame("test/btn_normal.png", 200, 80);
        addFrame("test/btn_pressed.png", 200, 80);
        addFrame("test/btn_disabled.png", 200, 80);
        addFrame("test/icon.png", 64, 32);
    }
    void TearDown() override {
        // Ends an entry that a test left open, so that no field keeps the keyboard focus into the
        // next test. This and the cache clean-up come before the base class takes the engine down.
        engine::TextInput::submit();
        for (const std::string& name : frames_) engine::SpriteFrameCache::getInstance().removeSpriteFrameByName(name);
        frames_.clear();
        engine::FileUtils::getInstance().reset();
        EngineFixture::TearDown();
    }

    // Makes an opaque white RGBA texture, four bytes a pixel (200x80 takes 64000 bytes), with one
    // frame covering all of it. The name is noted in frames_ so that TearDown can take the frame
    // out of the shared cache again.
    void addFrame(const std::string& name, int w, int h) {
        engine::Texture* t = engine::Texture::create(w, h, std::vector<uint8_t>(static_cast<size_t>(w * h * 4), 255));
        engine::SpriteFrame* f =
            engine::SpriteFrame::create(t, engine::Rect(0.f, 0.f, static_cast<float>(w), static_cast<float>(h)));
        engine::SpriteFrameCache::getInstance().addSpriteFrame(f, name);
        frames_.push_back(name);
    }

    // Sends no move between the two steps, so a listener sees a begin and an end at the same
    // point.
    static void tap(const engine::Vec2& p, int id = 1) {
        auto& ed = engine::EventDispatcher::getInstance();
        ed.touchBegan(id, p);
        ed.touchEnded(id, p);
    }
    static void press(const engine::Vec2& p, int id = 1) { engine::EventDispatcher::getInstance().touchBegan(id, p); }
    static void drag(const engine::Vec2& p, int id = 1) { engine::EventDispatcher::getInstance().touchMoved(id, p); }
    static void release(const engine::Vec2& p, int id = 1) { engine::EventDispatcher::getInstance().touchEnded(id, p); }

private:
    std::vector<std::string> frames_;
};

// Keeps what the scene graph submits, for checks on colours and clipping.
class RecordingRenderer : public engine::Renderer {
public:
    // One draw call. The vertices are copied and outlast the caller's array; the texture is a bare
    // pointer and is not kept alive.
    struct Quad {
        engine::Texture* texture;
        std::vector<engine::Vertex> vertices;
    };
    void beginFrame(const engine::Color4F&) override {
        quads.clear();
        scissors.clear();
        depth = 0;
    }
    void endFrame() override {}
    void drawTriangles(engine::Texture* texture, engine::ShaderProgram*, engine::BlendFunc,
                       const engine::Vertex* vertices, uint32_t vertexCount, const uint16_t*, uint32_t) override {
        quads.push_back(Quad{texture, std::vector<engine::Vertex>(vertices, vertices + vertexCount)});
        ++stats_.commands;
    }
    void drawLines(const engine::Vertex*, uint32_t) override {}
    // A popped rectangle stays in the list, so a test can still read it after the frame; depth is
    // back at 0 when pushes and pops balance.
    void pushScissor(const engine::Rect& r) override {
        scissors.push_back(r);
        ++depth;
    }
    void popScissor() override { --depth; }
    const engine::RenderStats& lastFrameStats() const override { return stats_; }

    // Untextured submissions only (layout backgrounds).
    std::vector<Quad> solidQuads() const {
        std::vector<Quad> out;
        for (const Quad& q : quads)
            if (!q.texture) out.push_back(q);
        return out;
    }

    std::vector<Quad> quads;
    std::vector<engine::Rect> scissors;
    int depth = 0;

private:
    engine::RenderStats stats_;
};

}  // namespace ui_test
