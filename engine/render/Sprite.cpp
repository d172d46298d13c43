/*
 * Turns a sprite frame or a mesh into coloured, textured vertices and submits them to a renderer.
 * The create functions all start from the empty sprite and then give it a frame, and a whole
 * texture is wrapped in a frame too, so drawing has a single source for texture and region. draw
 * either passes bare counts to a renderer that builds no vertices, or has buildVertices fill a
 * reused buffer and submits that.
 */
#include "engine/render/Sprite.h"

#include "engine/render/SpriteFrameCache.h"
#include "engine/render/Texture.h"
#include "engine/render/TextureCache.h"

namespace engine {

namespace {

// Two triangles sharing the diagonal from corner 0 to corner 2; the corner order is the one
// buildVertices emits.
const uint16_t kQuadIndices[6] = {0, 1, 2, 2, 3, 0};

// Runs the given step on an empty sprite and returns null if the step reports failure. The sprite
// is already autoreleased by then, so it must not be deleted here.
template <typename F>
Sprite* make(F&& initialise) {
    Sprite* s = Sprite::create();
    if (!initialise(s)) return nullptr;  // the pool frees it
    return s;
}

}  // namespace

Sprite* Sprite::create() {
    auto* s = new Sprite();
    s->init();
    s->autorelease();
    return s;
}

Sprite* Sprite::create(const std::string& filePath) {
    return make([&](Sprite* s) {
        Texture* t = TextureCache::getInstance().addImage(filePath);
        if (!t) return false;
        s->setTexture(t);
        return true;
    });
}

Sprite* Sprite::createWithSpriteFrameName(const std::string& frameName) {
    return make([&](Sprite* s) { return s->setSpriteFrame(frameName); });
}

Sprite* Sprite::createWithSpriteFrame(SpriteFrame* frame) {
    return make([&](Sprite* s) {
        if (!frame) return false;
        s->setSpriteFrame(frame);
        return true;
    });
}

Sprite* Sprite::createWithTexture(Texture* texture) {
    return make([&](Sprite* s) {
        if (!texture) return false;
        s->setTexture(texture);
        return true;
    });
}

bool Sprite::init() {
    setAnchorPoint(Vec2(0.5f, 0.5f));
    program_ = ShaderProgram::getDefault();
    scratch_.reserve(4);
    return true;
}

// A null frame stops drawing but leaves the content size as it was. Mesh, program, blend and flips
// are kept whichever frame is set.
void Sprite::setSpriteFrame(SpriteFrame* frame) {
    frame_ = frame;
    if (frame) setContentSize(frame->getOriginalSize());
}

bool Sprite::setSpriteFrame(const std::string& frameName) {
    SpriteFrame* f = SpriteFrameCache::getInstance().getSpriteFrameByName(frameName);
    if (!f) return false;
    setSpriteFrame(f);
    return true;
}

Texture* Sprite::getTexture() const {
    return frame_ ? frame_->getTexture() : nullptr;
}

void Sprite::setTexture(Texture* texture) {
    if (!texture) {
        frame_.reset();
        return;
    }
    Size s = texture->getContentSize();
    // The frame is unrotated and untrimmed: its rect covers the whole texture, its offset is zero
    // and its original size equals the rect's.
    setSpriteFrame(SpriteFrame::create(texture, Rect(Vec2(), s), false, Vec2(), s));
}

void Sprite::setFlippedX(bool flipped) {
    flippedX_ = flipped;
}
void Sprite::setFlippedY(bool flipped) {
    flippedY_ = flipped;
}

void Sprite::setProgram(ShaderProgram* program) {
    program_ = program ? program : ShaderProgram::getDefault();
}

void Sprite::setMesh(std::vector<MeshVertex> vertices, std::vector<uint16_t> indices) {
    meshVertices_ = std::move(vertices);
    meshIndices_ = std::move(indices);
    // Indices that point past the vertices would read garbage on the GPU.
    for (uint16_t i : meshIndices_)
        if (i >= meshVertices_.size()) {
            // Empty indices make hasMesh false, which brings the quad back. The loop must stop
            // here, since clearing the vector invalidates its iterators.
            meshIndices_.clear();
            break;
        }
    if (meshVertices_.empty()) meshIndices_.clear();
    scratch_.reserve(meshVertices_.size() > 4 ? meshVertices_.size() : 4);
}

// Needs a frame. The rect's size is the upright one, so a rotated frame covers height by width
// texels. With origin (10, 20), size 30 x 50 and rotation, (0, 0) maps to pixel (60, 20) and (1,
// 1) to (10, 50); in a 100 x 100 texture those become (0.6, 0.2) and (0.1, 0.5).
Vec2 Sprite::frameUvToTexture(float u, float v) const {
    const Rect& r = frame_->getRect();
    Texture* t = frame_->getTexture();
    // A missing or zero-sized texture divides by 1 instead of 0.
    float tw = t && t->getPixelsWide() > 0 ? static_cast<float>(t->getPixelsWide()) : 1.f;
    float th = t && t->getPixelsHigh() > 0 ? static_cast<float>(t->getPixelsHigh()) : 1.f;
    float px, py;
    if (frame_->isRotated()) {
        // Stored turned clockwise: the upright left edge runs along the stored top.
        px = r.origin.x + r.size.height * (1.f - v);
        py = r.origin.y + r.size.width * u;
    } else {
        px = r.origin.x + r.size.width * u;
        py = r.origin.y + r.size.height * v;
    }
    return Vec2(px / tw, py / th);
}

// The result refers to scratch_, so it holds only until the next call. It is empty without a
// frame, even if a mesh is set, because uv needs the frame's region.
const std::vector<Vertex>& Sprite::buildVertices(const AffineTransform& transform) {
    scratch_.clear();
    if (!frame_) return scratch_;
    Color3B c = getDisplayedColor();
    uint8_t a = getDisplayedOpacity();
    auto emit = [&](const Vec2& local, float u, float v) {
        Vertex out;
        Vec2 w = transform.apply(local);
        out.x = w.x;
        out.y = w.y;
        out.r = c.r;
        out.g = c.g;
        out.b = c.b;
        out.a = a;
        Vec2 uv = frameUvToTexture(u, v);
        out.u = uv.x;
        out.v = uv.y;
        scratch_.push_back(out);
    };
    scratch_.clear();
    if (hasMesh()) {
        // One vertex comes out per mesh vertex, in order, so meshIndices_ can be submitted
        // unchanged. Flips alter only the uv here; positions stay put.
        for (const MeshVertex& m : meshVertices_) {
            float u = flippedX_ ? 1.f - m.uv.x : m.uv.x;
            float v = flippedY_ ? 1.f - m.uv.y : m.uv.y;
            emit(m.position, u, v);
        }
        return scratch_;
    }
    if (!frame_) return scratch_;
    const Rect& r = frame_->getRect();
    const Size& orig = frame_->getOriginalSize();
    const Vec2& off = frame_->getOffset();
    // The trimmed rect sits at its offset from the centre of the untrimmed box.
    float x0 = (orig.width - r.size.width) * 0.5f + off.x;
    float y0 = (orig.height - r.size.height) * 0.5f + off.y;
    float x1 = x0 + r.size.width, y1 = y0 + r.size.height;
    const Size& cs = getContentSize();
    // The quad flips by mirroring positions within the content box, so trimmed margins change
    // sides too: at width 100, x from 25 to 85 becomes 75 to 15. The uv stays with its corner,
    // which reverses the winding when one axis is flipped.
    auto fx = [&](float x) { return flippedX_ ? cs.width - x : x; };
    auto fy = [&](float y) { return flippedY_ ? cs.height - y : y; };
    // Bottom left, bottom right, top right, top left; v grows downwards in the texture.
    emit(Vec2(fx(x0), fy(y0)), 0.f, 1.f);
    emit(Vec2(fx(x1), fy(y0)), 1.f, 1.f);
    emit(Vec2(fx(x1), fy(y1)), 1.f, 0.f);
    emit(Vec2(fx(x0), fy(y1)), 0.f, 0.f);
    return scratch_;
}

void Sprite::draw(Renderer* renderer, const AffineTransform& transform) {
    if (!renderer || !frame_) return;
    // The counts must equal those of the drawing path below, 4 and 6 for a quad or the mesh's own,
    // or the statistics would differ between renderers.
    if (!renderer->buildsVertices()) {
        if (hasMesh())
            renderer->drawTriangles(frame_->getTexture(), program_.get(), blend_, nullptr,
                                    static_cast<uint32_t>(meshVertices_.size()), nullptr,
                                    static_cast<uint32_t>(meshIndices_.size()));
        else
            renderer->drawTriangles(frame_->getTexture(), program_.get(), blend_, nullptr, 4, nullptr, 6);
        return;
    }
    buildVertices(transform);
    if (hasMesh())
        renderer->drawTriangles(frame_->getTexture(), program_.get(), blend_, scratch_.data(),
                                static_cast<uint32_t>(scratch_.size()), meshIndices_.data(),
                                static_cast<uint32_t>(meshIndices_.size()));
    else
        renderer->drawTriangles(frame_->getTexture(), program_.get(), blend_, scratch_.data(), 4, kQuadIndices, 6);
}

}  // namespace engine
