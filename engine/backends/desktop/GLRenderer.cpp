/*
 * Gathers triangles and lines given in design units into CPU-side arrays and draws them with
 * OpenGL ES 2.0 in as few calls as state changes allow. beginFrame works out the viewport and
 * projection and clears; the draw calls append to the open batch; flush sends it when texture,
 * program, blend, scissor or kind changes, or when it is full; endFrame sends the rest. Textures
 * and programs get their GL objects on first use and are stamped with a generation, so names from
 * an earlier context are recognised and rebuilt. init needs a current context, and shutdown must
 * run while that context is still current.
 */
#include "engine/backends/desktop/GLRenderer.h"

#include <GLES2/gl2.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <string>
#include <unordered_map>

#include "engine/core/Director.h"
#include "engine/core/Log.h"
#include "engine/core/View.h"
#include "engine/render/Image.h"
#include "engine/render/RenderLimits.h"
#include "engine/render/ShaderProgram.h"
#include "engine/render/Texture.h"

namespace engine {

namespace {

// The release callbacks below are plain functions without a renderer argument, so they learn from
// these two globals whether a GL name may still be deleted.
GLRenderer* g_active = nullptr;
// Goes up by one at every init that finds a context, so a name stamped with a lower number belongs
// to an earlier context.
uint32_t g_generation = 0;

// Locations looked up once per linked program; -1 is GL's answer for a name the program does not
// use. `locations` also keeps the -1 answers, so a missing uniform is not searched for again.
struct ProgramRecord {
    GLint position = -1, color = -1, texCoord = -1;
    GLint projection = -1, sampler = -1;
    uint32_t projectionVersion = 0;
    std::unordered_map<std::string, GLint> locations;
};

// Keyed by GL program name. GL may hand out a deleted name again, so an entry has to go together
// with its program.
std::unordered_map<GLuint, ProgramRecord>& records() {
    static std::unordered_map<GLuint, ProgramRecord> r;
    return r;
}

// With a stale generation the same number may name a different texture in the present context, so
// the request is dropped.
void releaseTexture(uint32_t handle, uint32_t generation) {
    if (!g_active || generation != g_generation) return;
    GLuint h = handle;
    glDeleteTextures(1, &h);
}

void releaseProgram(uint32_t program, uint32_t generation) {
    if (!g_active || generation != g_generation) return;
    records().erase(program);
    glDeleteProgram(program);
}

GLenum factor(BlendFunc::Factor f) {
    switch (f) {
        case BlendFunc::ZERO:
            return GL_ZERO;
        case BlendFunc::ONE:
            return GL_ONE;
        case BlendFunc::SRC_ALPHA:
            return GL_SRC_ALPHA;
        case BlendFunc::ONE_MINUS_SRC_ALPHA:
            return GL_ONE_MINUS_SRC_ALPHA;
        case BlendFunc::DST_COLOR:
            return GL_DST_COLOR;
    }
    // Reached only by a value outside the enum; the switch covers the factors drawn with here.
    return GL_ONE;
}

// Makes a driver's log fit one log line: trailing breaks and spaces are cut, inner breaks become
// spaces. "a\nb\n" gives "a b", so all lines are kept.
std::string firstLine(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
    for (char& c : s)
        if (c == '\n' || c == '\r') c = ' ';
    return s;
}

// Returns 0 with `error` filled on failure, and the shader object is then already deleted.
// Otherwise the caller owns the shader.
GLuint compile(GLenum type, const std::string& source, std::string& error) {
    GLuint shader = glCreateShader(type);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok != GL_TRUE) {
        // A longer log is cut by GL to fit; the zeroed buffer keeps the text terminated even if GL
        // writes nothing.
        char log[1024] = {0};
        glGetShaderInfoLog(shader, sizeof log - 1, nullptr, log);
        error = std::string(type == GL_VERTEX_SHADER ? "vertex" : "fragment") +
                " shader does not compile: " + firstLine(log);
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

// Compiles and links; 0 with the reason on failure.
GLuint link(const std::string& vertexSource, const std::string& fragmentSource, std::string& error) {
    GLuint vs = compile(GL_VERTEX_SHADER, vertexSource, error);
    if (!vs) return 0;
    GLuint fs = compile(GL_FRAGMENT_SHADER, fragmentSource, error);
    if (!fs) {
        glDeleteShader(vs);
        return 0;
    }
    GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    // Fixed attribute slots, so every program reads the same vertex layout.
    glBindAttribLocation(program, 0, "a_position");
    glBindAttribLocation(program, 1, "a_color");
    glBindAttribLocation(program, 2, "a_texCoord");
    // Attribute bindings take effect only at link time, so they must all be made before this call.
    glLinkProgram(program);
    // An attached shader is only marked for deletion here; GL frees it when the program goes, so
    // both success and failure below leave no shader behind.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (ok != GL_TRUE) {
        char log[1024] = {0};
        glGetProgramInfoLog(program, sizeof log - 1, nullptr, log);
        error = "program does not link: " + firstLine(log);
        glDeleteProgram(program);
        return 0;
    }
    return program;
}

}  // namespace

// Makes no GL calls, so the object may exist before any context. The index reserve fits quads: 4
// vertices need 6 indices, which is 3/2 per vertex.
GLRenderer::GLRenderer() {
    vertices_.reserve(kMaxBatchVertices);
    indices_.reserve(kMaxBatchVertices * 3 / 2);
    scissors_.reserve(8);
}

GLRenderer::~GLRenderer() {
    shutdown();
}

bool GLRenderer::init(std::string& error) {
    // GL returns null here when no context is current, which is caught before any object is
    // created.
    const GLubyte* version = glGetString(GL_VERSION);
    if (!version) {
        error = "no current OpenGL context";
        return false;
    }
#if defined(__GLIBC__)
    // Decoded pictures (megabytes each) are freed once uploaded. glibc raises its mmap threshold to the size of
    // the first such block freed and serves the later ones from the heap, whose holes it keeps: tens of MB of
    // resident memory after a stage load. A fixed threshold returns every picture's pages when it goes.
    mallopt(M_MMAP_THRESHOLD, 2 * 1024 * 1024);
#endif
    glGenBuffers(1, &vbo_);
    glGenBuffers(1, &ibo_);
    GLuint white = 0;
    glGenTextures(1, &white);
    whiteTexture_ = white;
    glBindTexture(GL_TEXTURE_2D, white);
    // One white texel stands in for a missing texture: multiplying by white leaves the vertex
    // colour, so lines and plain triangles need no shader of their own.
    const uint8_t px[4] = {255, 255, 255, 255};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, px);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    g_active = this;
    // From here on, handles stamped by an earlier init no longer match and are made again on their
    // next use.
    generation_ = ++g_generation;
    Texture::setGpuReleaser(&releaseTexture);
    ShaderProgram::setGpuReleaser(&releaseProgram);
    // One check covers the calls above, since GL holds an error flag until it is read.
    ready_ = glGetError() == GL_NO_ERROR;
    if (!ready_) error = "OpenGL set-up failed";
    return ready_;
}

// Does nothing unless init succeeded, so calling it twice, or once more from the destructor, does
// no harm.
void GLRenderer::shutdown() {
    if (!ready_) return;
    // Textures and programs that outlive the context keep stale names; forget them
    // here rather than delete them later into no context.
    Texture::setGpuReleaser(nullptr);
    ShaderProgram::setGpuReleaser(nullptr);
    // The records are the only list of linked programs, so they are walked before being cleared.
    // The releasers are already off, so nothing else deletes these names in between.
    for (auto& entry : records()) glDeleteProgram(entry.first);
    records().clear();
    glDeleteBuffers(1, &vbo_);
    glDeleteBuffers(1, &ibo_);
    GLuint white = whiteTexture_;
    glDeleteTextures(1, &white);
    vbo_ = ibo_ = whiteTexture_ = 0;
    if (g_active == this) g_active = nullptr;
    ready_ = false;
}

void GLRenderer::setFramebufferSize(int width, int height) {
    fbWidth_ = width;
    fbHeight_ = height;
}

// Maps the view's viewport from frame pixels to drawable pixels. With a 540x960 frame shown in a
// 1080x1920 content rectangle at (420, 0), kx and ky are 2 and a full-frame viewport becomes (420,
// 0, 1080, 1920). A design width of 360 then gives 3 pixels per unit.
void GLRenderer::computeProjection() {
    const View* view = Director::getInstance()->getView();
    const Size& design = view->getDesignResolutionSize();
    const Rect& vp = view->getViewport();
    // The view's viewport is in its frame's pixels; the frame is the content rectangle of the drawable.
    const Size& frame = view->getFrameSize();
    // An empty content rectangle means the picture takes the whole framebuffer.
    const bool whole = content_.size.width <= 0.f || content_.size.height <= 0.f;
    const Rect content = whole ? Rect(0.f, 0.f, static_cast<float>(fbWidth_), static_cast<float>(fbHeight_)) : content_;
    float kx = frame.width > 0.f ? content.size.width / frame.width : 1.f;
    float ky = frame.height > 0.f ? content.size.height / frame.height : 1.f;
    viewport_ = Rect(content.origin.x + vp.origin.x * kx, content.origin.y + vp.origin.y * ky, vp.size.width * kx,
                     vp.size.height * ky);
    pixelsPerUnitX_ = design.width > 0.f ? viewport_.size.width / design.width : 1.f;
    pixelsPerUnitY_ = design.height > 0.f ? viewport_.size.height / design.height : 1.f;
    float w = design.width > 0.f ? design.width : 1.f, h = design.height > 0.f ? design.height : 1.f;
    // Column-major orthographic matrix with the origin at the lower left: x from 0 to w becomes -1
    // to 1. For w = 640, x = 480 gives 480 * 2 / 640 - 1 = 0.5.
    float p[16] = {2.f / w, 0, 0, 0, 0, 2.f / h, 0, 0, 0, 0, -1.f, 0, -1.f, -1.f, 0, 1.f};
    // The version moves only on a real change, so prepareProgram sends the matrix again only to
    // programs that hold an older one.
    if (!std::equal(p, p + 16, projection_)) {
        std::copy(p, p + 16, projection_);
        ++projectionVersion_;
    }
}

// The batch, the counters and the scissor stack are reset even without a context, so the draw
// calls can still be made and counted; flush then sends nothing to GL.
void GLRenderer::beginFrame(const Color4F& clearColor) {
    clearColor_ = clearColor;
    current_ = RenderStats{};
    batchKind_ = Kind::NONE;
    vertices_.clear();
    indices_.clear();
    scissors_.clear();
    if (!ready_) return;
    computeProjection();
    // glClear obeys the scissor, so one left on would keep the borders from being cleared.
    glDisable(GL_SCISSOR_TEST);
    glViewport(0, 0, fbWidth_, fbHeight_);
    // Borders of a letterboxed view stay black; only the design area gets the clear colour. A view that fills
    // the drawable needs one clear, not two: each is a pass over every pixel for a software rasteriser.
    const Rect visible = frameRect(viewport_);
    const bool fills = visible.origin.x <= 0.f && visible.origin.y <= 0.f &&
                       visible.size.width >= static_cast<float>(fbWidth_) &&
                       visible.size.height >= static_cast<float>(fbHeight_);
    if (fills)
        glClearColor(clearColor.r, clearColor.g, clearColor.b, clearColor.a);
    else
        glClearColor(0.f, 0.f, 0.f, 1.f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    glViewport(static_cast<GLint>(std::lround(viewport_.origin.x)), static_cast<GLint>(std::lround(viewport_.origin.y)),
               static_cast<GLsizei>(std::lround(viewport_.size.width)),
               static_cast<GLsizei>(std::lround(viewport_.size.height)));
    // glClear ignores the viewport, so only a scissor can confine the second clear to the design
    // area.
    if (!fills) {
        glEnable(GL_SCISSOR_TEST);
        glScissor(static_cast<GLint>(visible.origin.x), static_cast<GLint>(visible.origin.y),
                  static_cast<GLsizei>(visible.size.width), static_cast<GLsizei>(visible.size.height));
        glClearColor(clearColor.r, clearColor.g, clearColor.b, clearColor.a);
        glClear(GL_COLOR_BUFFER_BIT);
        glDisable(GL_SCISSOR_TEST);
    }
    glEnable(GL_BLEND);
    blendOn_ = true;
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glEnableVertexAttribArray(2);
    glActiveTexture(GL_TEXTURE0);
    // GL state may have changed between frames, for instance through a texture upload. Zero is not
    // a name GL generates, so the first flush binds its program and texture anew, and blendSet_
    // does the same for the blend function.
    boundTexture_ = 0;
    boundProgram_ = 0;
    blendSet_ = false;
    frameOpen_ = true;
}

// Rounds outwards to whole pixels, then clips to the framebuffer: x 10.4 with width 5.2 covers 10
// to 16, so width 6. A rectangle wholly outside ends with size 0 rather than a negative one, which
// glScissor would reject.
Rect GLRenderer::frameRect(const Rect& r) const {
    float x0 = std::max(0.f, std::floor(r.origin.x)), y0 = std::max(0.f, std::floor(r.origin.y));
    float x1 = std::min(static_cast<float>(fbWidth_), std::ceil(r.origin.x + r.size.width));
    float y1 = std::min(static_cast<float>(fbHeight_), std::ceil(r.origin.y + r.size.height));
    return Rect(x0, y0, std::max(0.f, x1 - x0), std::max(0.f, y1 - y0));
}

// The flush has to come before frameOpen_ is cleared, or the last batch would be thrown away.
// last_ then keeps the finished frame's counters while current_ starts over.
void GLRenderer::endFrame() {
    flush();
    if (ready_) {
        glDisable(GL_SCISSOR_TEST);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }
    frameOpen_ = false;
    last_ = current_;
}

void GLRenderer::drawTriangles(Texture* texture, ShaderProgram* program, BlendFunc blend, const Vertex* vertices,
                               uint32_t vertexCount, const uint16_t* indices, uint32_t indexCount) {
    ++current_.commands;
    // Such a call still counts as a command but draws nothing. A mesh above the batch limit is
    // dropped whole, not split.
    if (!vertices || !indices || vertexCount == 0 || indexCount == 0 || vertexCount > kMaxBatchVertices) return;
    if (!program) program = ShaderProgram::getDefault();
    // Opaque texels at full vertex alpha come out the same blended or not: the ground tiles, which cover the
    // screen, then skip reading back every pixel behind them. Other programs may make their own alpha.
    const bool standard = program == ShaderProgram::getDefault();
    bool opaque = standard && texture && texture->isOpaque() && blend.dst == BlendFunc::ONE_MINUS_SRC_ALPHA &&
                  (blend.src == BlendFunc::SRC_ALPHA || blend.src == BlendFunc::ONE);
    // Vertices of opaque white leave the texel as it is: the batch can skip the colour's multiply per pixel,
    // which is most of what is left to save when sprites are large.
    bool white = standard;
    // Stops at the first vertex that rules out both shortcuts.
    for (uint32_t i = 0; (opaque || white) && i < vertexCount; ++i) {
        const Vertex& v = vertices[i];
        opaque = opaque && v.a == 255;
        // The AND of the four bytes is 255 only if each of them is: 255 & 254 is already 254.
        white = white && (v.r & v.g & v.b & v.a) == 255;
    }
    if (batchKind_ != Kind::TRIANGLES || texture != batchTexture_ || program != batchProgram_ || blend != batchBlend_ ||
        vertices_.size() + vertexCount > kMaxBatchVertices)
        flush();
    // One draw per texture still: a batch is opaque only while all of it is.
    batchOpaque_ = (batchKind_ == Kind::NONE || batchOpaque_) && opaque;
    // The first mesh of a batch sets the flag and later ones can only clear it, so a single tinted
    // vertex puts the whole batch back on the tinting program.
    batchWhite_ = (batchKind_ == Kind::NONE || batchWhite_) && white;
    batchKind_ = Kind::TRIANGLES;
    batchTexture_ = texture;
    batchProgram_ = program;
    batchBlend_ = blend;
    // Indices arrive relative to their own mesh: with 8 vertices already in the batch, 0, 1, 2
    // become 8, 9, 10. The sum must fit 16 bits, which bounds how large kMaxBatchVertices may be.
    auto base = static_cast<uint16_t>(vertices_.size());
    vertices_.insert(vertices_.end(), vertices, vertices + vertexCount);
    for (uint32_t i = 0; i < indexCount; ++i) indices_.push_back(static_cast<uint16_t>(base + indices[i]));
    current_.vertices += vertexCount;
    current_.triangles += indexCount / 3;
}

void GLRenderer::drawLines(const Vertex* vertices, uint32_t vertexCount) {
    ++current_.commands;
    // Each line takes two vertices, so an odd last one is dropped: 5 become 4.
    vertexCount &= ~1u;
    if (!vertices || vertexCount == 0 || vertexCount > kMaxBatchVertices) return;
    // Line batches share one texture, program and blend, so only the kind and the room left can
    // end one.
    if (batchKind_ != Kind::LINES || vertices_.size() + vertexCount > kMaxBatchVertices) flush();
    batchKind_ = Kind::LINES;
    batchTexture_ = nullptr;
    batchProgram_ = ShaderProgram::getDefault();
    batchBlend_ = kBlendAlpha;
    vertices_.insert(vertices_.end(), vertices, vertices + vertexCount);
    current_.vertices += vertexCount;
}

// The scissor is read at flush time, so geometry queued earlier must go out before the stack
// changes. Each entry is stored already cut to its parent: 80 to 150 inside 0 to 100 becomes 80 to
// 100. The top alone is then enough, and popping brings the parent back.
void GLRenderer::pushScissor(const Rect& designRect) {
    flush();
    Rect r = designRect;
    if (!scissors_.empty()) {
        const Rect& p = scissors_.back();
        float x0 = std::max(r.getMinX(), p.getMinX()), y0 = std::max(r.getMinY(), p.getMinY());
        float x1 = std::min(r.getMaxX(), p.getMaxX()), y1 = std::min(r.getMaxY(), p.getMaxY());
        r = Rect(x0, y0, std::max(0.f, x1 - x0), std::max(0.f, y1 - y0));
    }
    scissors_.push_back(r);
}

// Flushes first so that what was queued is still clipped by the rectangle being removed. A pop on
// an empty stack is ignored.
void GLRenderer::popScissor() {
    flush();
    if (!scissors_.empty()) scissors_.pop_back();
}

void GLRenderer::applyScissor() {
    if (scissors_.empty()) {
        glDisable(GL_SCISSOR_TEST);
        return;
    }
    const Rect& d = scissors_.back();
    // Design units to drawable pixels: with the viewport at x 420 and 3 pixels per unit, x 10 and
    // width 50 become 450 and 150.
    Rect px(viewport_.origin.x + d.origin.x * pixelsPerUnitX_, viewport_.origin.y + d.origin.y * pixelsPerUnitY_,
            d.size.width * pixelsPerUnitX_, d.size.height * pixelsPerUnitY_);
    Rect c = frameRect(px);
    glEnable(GL_SCISSOR_TEST);
    glScissor(static_cast<GLint>(c.origin.x), static_cast<GLint>(c.origin.y), static_cast<GLsizei>(c.size.width),
              static_cast<GLsizei>(c.size.height));
}

// Leaves the program in use with its projection and uniforms up to date, linking it first if this
// context has not seen it. Returns false if it cannot be linked.
bool GLRenderer::prepareProgram(ShaderProgram* program) {
    // A failure is remembered, so a broken shader is compiled and logged once and not at every
    // flush.
    if (program->gpuFailed) return false;
    if (!program->gpuProgram || program->gpuGeneration != generation_) {
        std::string error;
        GLuint id = link(program->vertexSource(), program->fragmentSource(), error);
        if (!id) {
            program->gpuFailed = true;
            program->lastError = error;
            Log::warning("shader program '%s' %s; drawing with the default program",
                         program->name().empty() ? "(unnamed)" : program->name().c_str(), error.c_str());
            return false;
        }
        program->gpuProgram = id;
        program->gpuGeneration = generation_;
        // Uniform values live in the GL program object, so a newly linked one has none of the
        // earlier values.
        program->gpuUniformsVersion = 0;
        ProgramRecord rec;
        rec.position = glGetAttribLocation(id, "a_position");
        rec.color = glGetAttribLocation(id, "a_color");
        rec.texCoord = glGetAttribLocation(id, "a_texCoord");
        rec.projection = glGetUniformLocation(id, "u_projection");
        rec.sampler = glGetUniformLocation(id, "u_texture");
        records()[id] = rec;
        glUseProgram(id);
        boundProgram_ = id;
        // Acts on the program in use, hence after glUseProgram. Unit 0 is the one beginFrame makes
        // active.
        if (rec.sampler >= 0) glUniform1i(rec.sampler, 0);
    }
    ProgramRecord& rec = records()[program->gpuProgram];
    if (boundProgram_ != program->gpuProgram) {
        glUseProgram(program->gpuProgram);
        boundProgram_ = program->gpuProgram;
    }
    // Every program holds its own copy of the matrix, so each is compared with the current version
    // separately.
    if (rec.projectionVersion != projectionVersion_) {
        if (rec.projection >= 0) glUniformMatrix4fv(rec.projection, 1, GL_FALSE, projection_);
        rec.projectionVersion = projectionVersion_;
    }
    if (program->gpuUniformsVersion != program->uniformsVersion()) {
        for (const auto& entry : program->uniforms()) {
            auto loc = rec.locations.find(entry.first);
            if (loc == rec.locations.end())
                loc = rec.locations.emplace(entry.first, glGetUniformLocation(program->gpuProgram, entry.first.c_str()))
                          .first;
            if (loc->second < 0) continue;
            const ShaderProgram::Uniform& u = entry.second;
            // `kind` is the number of floats sent.
            if (u.kind == 1) glUniform1f(loc->second, u.v[0]);
            if (u.kind == 2) glUniform2f(loc->second, u.v[0], u.v[1]);
            if (u.kind == 4) glUniform4f(loc->second, u.v[0], u.v[1], u.v[2], u.v[3]);
        }
        program->gpuUniformsVersion = program->uniformsVersion();
    }
    return true;
}

// Returns the GL name to draw with, creating the texture and uploading its pixels when its version
// has moved on. The white texture is returned without being bound, so the caller has to bind it.
uint32_t GLRenderer::textureHandle(Texture* texture) {
    if (!texture || texture->getPixelsWide() <= 0 || texture->getPixelsHigh() <= 0) return whiteTexture_;
    if (texture->gpuHandle && texture->gpuGeneration != generation_) texture->gpuHandle = 0;  // from an old context
    bool fresh = false;
    if (!texture->gpuHandle) {
        GLuint h = 0;
        glGenTextures(1, &h);
        texture->gpuHandle = h;
        texture->gpuGeneration = generation_;
        texture->gpuVersion = 0;
        fresh = true;
    }
    // The parameter and upload calls below act on the bound texture, so this must come first.
    if (boundTexture_ != texture->gpuHandle) {
        glBindTexture(GL_TEXTURE_2D, texture->gpuHandle);
        boundTexture_ = texture->gpuHandle;
    }
    if (fresh) {
        // NPOT textures in ES 2.0: clamp and no mipmaps.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }
    if (texture->gpuVersion != texture->version()) {
        int w = texture->getPixelsWide(), h = texture->getPixelsHigh();
        // A picture whose CPU copy was let go comes back from its file (a new context).
        Image reread;
        const uint8_t* data = texture->pixels().data();
        if (!texture->hasPixels() && !texture->getKey().empty()) {
            std::string error;
            // A file whose size has changed is not used: the upload reads w * h * 4 bytes from
            // `data`. `reread` is declared outside this block so that its pixels last until then.
            if (reread.loadFile(texture->getKey(), error) && reread.width() == w && reread.height() == h)
                data = reread.pixels().data();
        }
        // With neither a CPU copy nor a usable file there is nothing to send: existing storage of
        // the same size keeps its content, otherwise storage is allocated with undefined content.
        if (!texture->hasPixels() && data == texture->pixels().data()) data = nullptr;
        // Storage of the right size is refilled in place; a new texture or a changed size needs
        // fresh storage.
        if (!fresh && w == texture->gpuWidth && h == texture->gpuHeight) {
            if (data) glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, data);
        } else {
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, data);
        }
        texture->gpuWidth = w;
        texture->gpuHeight = h;
        texture->gpuVersion = texture->version();
        // Only after the upload, because `data` may point into these pixels.
        if (texture->releasesPixelsAfterUpload()) texture->releasePixels();
    }
    return texture->gpuHandle;
}

// Uploads ahead of the first draw, so that the cost does not fall into a frame. A texture without
// CPU pixels is left for its first draw, where its file may be read.
void GLRenderer::prepareTexture(Texture* texture) {
    if (!ready_ || !texture || !texture->hasPixels()) return;
    textureHandle(texture);
}

void GLRenderer::flush() {
    if (batchKind_ == Kind::NONE || vertices_.empty()) {
        batchKind_ = Kind::NONE;
        vertices_.clear();
        indices_.clear();
        return;
    }
    // Outside an open frame the batch is discarded, though the counter below still goes up.
    if (ready_ && frameOpen_) {
        ShaderProgram* program = batchProgram_ ? batchProgram_ : ShaderProgram::getDefault();
        // Untinted replaces only the default program, as a custom one may use the vertex colour in
        // its own way.
        if (batchKind_ == Kind::TRIANGLES && batchWhite_ && program == ShaderProgram::getDefault())
            program = ShaderProgram::getUntinted();
        if (!prepareProgram(program)) prepareProgram(ShaderProgram::getDefault());
        uint32_t tex = textureHandle(batchKind_ == Kind::LINES ? nullptr : batchTexture_);
        // Needed for the white texture; for others textureHandle has already done the bind.
        if (boundTexture_ != tex) {
            glBindTexture(GL_TEXTURE_2D, tex);
            boundTexture_ = tex;
        }
        const bool blendOn = !(batchKind_ == Kind::TRIANGLES && batchOpaque_);
        if (blendOn != blendOn_) {
            if (blendOn)
                glEnable(GL_BLEND);
            else
                glDisable(GL_BLEND);
            blendOn_ = blendOn;
        }
        if (!blendSet_ || blend_ != batchBlend_) {
            glBlendFunc(factor(batchBlend_.src), factor(batchBlend_.dst));
            blend_ = batchBlend_;
            blendSet_ = true;
        }
        // pushScissor and popScissor change only the stack; here it reaches GL, once per batch.
        applyScissor();
        // Giving the buffer new contents as a whole lets the driver supply fresh storage instead
        // of waiting for a draw that still reads the old one.
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices_.size() * sizeof(Vertex)), vertices_.data(),
                     GL_STREAM_DRAW);
        const auto stride = static_cast<GLsizei>(sizeof(Vertex));
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(offsetof(Vertex, x)));
        // GL_TRUE scales the bytes to the range 0 to 1, so 255 arrives in the shader as 1.0.
        glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                              reinterpret_cast<const void*>(offsetof(Vertex, r)));
        glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(offsetof(Vertex, u)));
        if (batchKind_ == Kind::TRIANGLES) {
            glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices_.size() * sizeof(uint16_t)),
                         indices_.data(), GL_STREAM_DRAW);
            // With an index buffer bound, the null pointer means offset 0 in that buffer.
            glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(indices_.size()), GL_UNSIGNED_SHORT, nullptr);
        } else {
            glDrawArrays(GL_LINES, 0, static_cast<GLsizei>(vertices_.size()));
        }
    }
    ++current_.drawCalls;
    batchKind_ = Kind::NONE;
    vertices_.clear();
    indices_.clear();
}

// Reads the framebuffer as tightly packed RGBA, top row first. A batch not yet flushed is not in
// the picture, so it belongs after endFrame.
bool GLRenderer::readPixels(std::vector<uint8_t>& rgba, int& width, int& height) {
    if (!ready_ || fbWidth_ <= 0 || fbHeight_ <= 0) return false;
    width = fbWidth_;
    height = fbHeight_;
    const size_t row = static_cast<size_t>(width) * 4;
    rgba.resize(row * height);
    glDisable(GL_SCISSOR_TEST);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    // GL rows run bottom up.
    std::vector<uint8_t> tmp(row);
    // Swaps rows from the outside in: with height 5, rows 0 and 4, then 1 and 3; the middle row
    // stays.
    for (int y = 0; y < height / 2; ++y) {
        uint8_t* a = &rgba[static_cast<size_t>(y) * row];
        uint8_t* b = &rgba[static_cast<size_t>(height - 1 - y) * row];
        std::copy(a, a + row, tmp.data());
        std::copy(b, b + row, a);
        std::copy(tmp.data(), tmp.data() + row, b);
    }
    return glGetError() == GL_NO_ERROR;
}

}  // namespace engine
