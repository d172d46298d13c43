#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/render/Renderer.h"

namespace engine {

class View;

// OpenGL ES 2.0 renderer (the same calls serve Android). Submissions are
// appended to one streamed vertex buffer; a batch ends only when the texture,
// program, blend state, primitive kind or scissor changes, or at the 16-bit
// index limit. Needs a current GL context for every call after init().
class GLRenderer : public Renderer {
public:
    GLRenderer();
    ~GLRenderer() override;

    // Call once the context is current. False with a reason when the context
    // lacks what we need.
    bool init(std::string& error);
    // Frees GL objects while the context is still current.
    void shutdown();

    // The pixel size of the drawable; the projection comes from the director's view.
    void setFramebufferSize(int width, int height);

    void beginFrame(const Color4F& clearColor) override;
    void endFrame() override;
    void prepareTexture(Texture* texture) override;
    void drawTriangles(Texture* texture, ShaderProgram* program, BlendFunc blend, const Vertex* vertices,
                       uint32_t vertexCount, const uint16_t* indices, uint32_t indexCount) override;
    void drawLines(const Vertex* vertices, uint32_t vertexCount) override;
    void pushScissor(const Rect& designRect) override;
    void popScissor() override;
    const RenderStats& lastFrameStats() const override { return last_; }
    bool readPixels(std::vector<uint8_t>& rgba, int& width, int& height) override;

    // The clear colour of the last frame begun (a redraw for a screenshot reuses it).
    const Color4F& lastClearColor() const { return clearColor_; }
    void restoreStats(const RenderStats& stats) { last_ = stats; }
    bool isReady() const { return ready_; }

    // Where the view's frame sits in the drawable (pixels, origin lower left): a letterboxed window draws the
    // picture in the middle and leaves the bars black. An empty rectangle means the whole drawable.
    void setContentRect(const Rect& pixels) { content_ = pixels; }

    int framebufferWidth() const { return fbWidth_; }
    int framebufferHeight() const { return fbHeight_; }

private:
    struct GpuProgram;
    enum class Kind { NONE, TRIANGLES, LINES };

    void flush();
    void applyScissor();
    // Clipped to the drawable, whole pixels.
    Rect frameRect(const Rect& pixels) const;
    bool prepareProgram(ShaderProgram* program);
    uint32_t textureHandle(Texture* texture);
    void computeProjection();

    bool ready_ = false;
    int fbWidth_ = 0, fbHeight_ = 0;
    Rect content_;
    float projection_[16] = {};
    uint32_t projectionVersion_ = 1;
    Rect viewport_;  // drawable pixels, origin lower left
    float pixelsPerUnitX_ = 1.f, pixelsPerUnitY_ = 1.f;
    uint32_t generation_ = 0;  // one per context, so stale GPU names are made again
    uint32_t boundTexture_ = 0, boundProgram_ = 0;
    BlendFunc blend_;
    bool blendSet_ = false;

    uint32_t vbo_ = 0, ibo_ = 0;
    uint32_t whiteTexture_ = 0;
    std::vector<Vertex> vertices_;
    std::vector<uint16_t> indices_;

    Kind batchKind_ = Kind::NONE;
    Texture* batchTexture_ = nullptr;
    ShaderProgram* batchProgram_ = nullptr;
    BlendFunc batchBlend_;
    bool batchOpaque_ = false;  // every texel and vertex of the batch at full alpha: blending changes nothing
    bool batchWhite_ = false;   // the default program and every vertex opaque white: the colour changes nothing
    bool blendOn_ = true;

    std::vector<Rect> scissors_;  // design space, each already clipped by its parent
    RenderStats current_, last_;
    bool frameOpen_ = false;
    Color4F clearColor_{0.f, 0.f, 0.f, 1.f};
};

}  // namespace engine
