#pragma once

#include "engine/render/Renderer.h"

namespace engine {

// Draws nothing but batches exactly like the GL renderer, so its statistics
// (draw calls, triangles) match a desktop run of the same scene. It reads no
// vertices, so nodes hand it counts and build none.
class NullRenderer : public Renderer {
public:
    void beginFrame(const Color4F& clearColor) override;
    void endFrame() override;
    bool buildsVertices() const override { return false; }
    // On by default, so a scene visited by hand is counted; a headless run turns it off.
    bool drawsFrames() const override { return drawsFrames_; }
    void setDrawsFrames(bool draws) { drawsFrames_ = draws; }
    void drawTriangles(Texture* texture, ShaderProgram* program, BlendFunc blend, const Vertex* vertices,
                       uint32_t vertexCount, const uint16_t* indices, uint32_t indexCount) override;
    void drawLines(const Vertex* vertices, uint32_t vertexCount) override;
    void pushScissor(const Rect& designRect) override;
    void popScissor() override;
    const RenderStats& lastFrameStats() const override { return last_; }

private:
    void breakBatch();

    RenderStats current_, last_;
    Texture* batchTexture_ = nullptr;
    ShaderProgram* batchProgram_ = nullptr;
    BlendFunc batchBlend_;
    bool batchOpen_ = false;
    bool batchIsLines_ = false;
    uint32_t batchVertices_ = 0;
    bool drawsFrames_ = true;
};

}  // namespace engine
