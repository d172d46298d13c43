#pragma once

#include <string>
#include <vector>

#include "engine/core/Node.h"
#include "engine/render/Renderer.h"
#include "engine/render/ShaderProgram.h"
#include "engine/render/SpriteFrame.h"

namespace engine {

// A textured quad from a frame or a file, or a caller-supplied triangle mesh.
// Anchor (0.5, 0.5) by default; content size is the frame's original size.
class Sprite : public Node {
public:
    static Sprite* create();                             // empty: nothing drawn until a frame is set
    static Sprite* create(const std::string& filePath);  // through the texture cache; null if missing
    static Sprite* createWithSpriteFrameName(const std::string& frameName);  // null if unknown
    static Sprite* createWithSpriteFrame(SpriteFrame* frame);
    static Sprite* createWithTexture(Texture* texture);

    bool init() override;

    void setSpriteFrame(SpriteFrame* frame);
    // False (and the frame unchanged) when the name is unknown.
    bool setSpriteFrame(const std::string& frameName);
    SpriteFrame* getSpriteFrame() const { return frame_.get(); }
    Texture* getTexture() const;
    void setTexture(Texture* texture);  // whole texture as the frame

    void setFlippedX(bool flipped);
    bool isFlippedX() const { return flippedX_; }
    void setFlippedY(bool flipped);
    bool isFlippedY() const { return flippedY_; }

    // Null restores the default program.
    void setProgram(ShaderProgram* program);
    ShaderProgram* getProgram() const { return program_.get(); }
    void setBlendFunc(const BlendFunc& blend) { blend_ = blend; }
    const BlendFunc& getBlendFunc() const { return blend_; }

    // Draw this triangle list (positions in the node's own space, uv in 0..1 of the
    // upright frame's region, v = 0 at its top) instead of the quad. An empty list
    // goes back to the quad; so does a list with an index past its vertices.
    // Flipping mirrors the uv.
    struct MeshVertex {
        Vec2 position;
        Vec2 uv;
    };
    void setMesh(std::vector<MeshVertex> vertices, std::vector<uint16_t> indices);
    bool hasMesh() const { return !meshIndices_.empty(); }

    void draw(Renderer* renderer, const AffineTransform& transform) override;
    // The vertices draw() submits, in the given space (tests and custom nodes).
    const std::vector<Vertex>& buildVertices(const AffineTransform& transform);

protected:
    Sprite() = default;
    void onDisplayedColorChanged() override {}
    // (u, v) in the upright frame (v = 0 at the top) to texture coordinates.
    Vec2 frameUvToTexture(float u, float v) const;

    RefPtr<SpriteFrame> frame_;
    RefPtr<ShaderProgram> program_;
    BlendFunc blend_ = kBlendAlpha;
    bool flippedX_ = false, flippedY_ = false;
    std::vector<MeshVertex> meshVertices_;
    std::vector<uint16_t> meshIndices_;
    std::vector<Vertex> scratch_;  // reused every frame
};

}  // namespace engine
