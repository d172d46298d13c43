#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

class Texture;
class ShaderProgram;

// One vertex of a sprite batch, already in design space.
struct Vertex {
    float x = 0.f, y = 0.f;
    uint8_t r = 255, g = 255, b = 255, a = 255;
    float u = 0.f, v = 0.f;
};

struct BlendFunc {
    enum Factor : uint8_t { ZERO, ONE, SRC_ALPHA, ONE_MINUS_SRC_ALPHA, DST_COLOR };
    Factor src = SRC_ALPHA;
    Factor dst = ONE_MINUS_SRC_ALPHA;
    constexpr bool operator==(const BlendFunc& o) const { return src == o.src && dst == o.dst; }
    constexpr bool operator!=(const BlendFunc& o) const { return !(*this == o); }
};
inline constexpr BlendFunc kBlendAlpha{BlendFunc::SRC_ALPHA, BlendFunc::ONE_MINUS_SRC_ALPHA};
inline constexpr BlendFunc kBlendPremultiplied{BlendFunc::ONE, BlendFunc::ONE_MINUS_SRC_ALPHA};
inline constexpr BlendFunc kBlendAdditive{BlendFunc::SRC_ALPHA, BlendFunc::ONE};

struct RenderStats {
    uint32_t drawCalls = 0;
    uint32_t triangles = 0;
    uint32_t vertices = 0;
    uint32_t commands = 0;  // submissions before batching
};

// The scene graph submits geometry in design space; an implementation batches
// consecutive submissions that share texture, program and blend state.
class Renderer {
public:
    virtual ~Renderer() = default;

    virtual void beginFrame(const Color4F& clearColor) = 0;
    virtual void endFrame() = 0;

    // False for a renderer that only counts (headless): callers may then pass null
    // vertices and indices with their counts, and skip building them.
    virtual bool buildsVertices() const { return true; }

    // False for a renderer nobody looks at (a headless run): the director then skips drawing the scene
    // altogether. Drawing never changes what is simulated, so a run plays the same either way.
    virtual bool drawsFrames() const { return true; }

    // A texture just loaded: a renderer with a GPU may upload it now rather than
    // at the first frame that draws it.
    virtual void prepareTexture(Texture* texture) { (void)texture; }

    // texture may be null (solid colour); program null means the default sprite program.
    virtual void drawTriangles(Texture* texture, ShaderProgram* program, BlendFunc blend, const Vertex* vertices,
                               uint32_t vertexCount, const uint16_t* indices, uint32_t indexCount) = 0;
    // Line segments: vertices taken in pairs, colour from the vertices, no texture.
    virtual void drawLines(const Vertex* vertices, uint32_t vertexCount) = 0;

    // Clip to a rectangle in design space until the matching pop.
    virtual void pushScissor(const Rect& designRect) = 0;
    virtual void popScissor() = 0;

    // Statistics of the last finished frame.
    virtual const RenderStats& lastFrameStats() const = 0;

    // Reads back the last finished frame as RGBA rows, top row first. False where
    // the renderer has no pixels (headless).
    virtual bool readPixels(std::vector<uint8_t>& rgba, int& width, int& height) {
        (void)rgba;
        (void)width;
        (void)height;
        return false;
    }
};

}  // namespace engine
