/*
 * Tallies what drawing would cost without touching any pixels. Submissions between beginFrame and
 * endFrame go into a running count, consecutive ones with matching state share one open batch, and
 * a draw call is counted when that batch closes. endFrame closes the last batch and publishes the
 * totals.
 */
#include "engine/render/NullRenderer.h"

#include "engine/render/RenderLimits.h"
#include "engine/render/ShaderProgram.h"

namespace engine {

void NullRenderer::beginFrame(const Color4F& clearColor) {
    (void)clearColor;
    current_ = RenderStats{};
    batchOpen_ = false;
}

void NullRenderer::endFrame() {
    breakBatch();
    last_ = current_;
}

// Safe to call with no batch open: nothing is counted, and a vertex count left from an earlier
// frame is cleared.
void NullRenderer::breakBatch() {
    if (batchOpen_) ++current_.drawCalls;
    batchOpen_ = false;
    batchVertices_ = 0;
}

// Two quads with the same state give 2 commands, 8 vertices and 4 triangles, but 1 draw call.
void NullRenderer::drawTriangles(Texture* texture, ShaderProgram* program, BlendFunc blend, const Vertex* vertices,
                                 uint32_t vertexCount, const uint16_t* indices, uint32_t indexCount) {
    (void)vertices;
    (void)indices;
    ++current_.commands;
    if (!program) program = ShaderProgram::getDefault();
    if (!batchOpen_ || batchIsLines_ || texture != batchTexture_ || program != batchProgram_ || blend != batchBlend_ ||
        batchVertices_ + vertexCount > kMaxBatchVertices)
        breakBatch();
    batchOpen_ = true;
    batchIsLines_ = false;
    batchTexture_ = texture;
    batchProgram_ = program;
    batchBlend_ = blend;
    batchVertices_ += vertexCount;
    current_.vertices += vertexCount;
    current_.triangles += indexCount / 3;
}

void NullRenderer::drawLines(const Vertex* vertices, uint32_t vertexCount) {
    (void)vertices;
    ++current_.commands;
    if (!batchOpen_ || !batchIsLines_ || batchVertices_ + vertexCount > kMaxBatchVertices) breakBatch();
    batchOpen_ = true;
    batchIsLines_ = true;
    batchVertices_ += vertexCount;
    current_.vertices += vertexCount;
}

void NullRenderer::pushScissor(const Rect& designRect) {
    (void)designRect;
    breakBatch();
}

void NullRenderer::popScissor() {
    breakBatch();
}

}  // namespace engine
