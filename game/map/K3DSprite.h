#pragma once

#include <cstdint>
#include <vector>

#include "engine/render/Sprite.h"

namespace kavro {

// A sprite drawn as a grid mesh in perspective, so that it can be shown turned
// about its vertical axis (the helicopter rotor leaning as the body banks).
class K3DSprite : public engine::Sprite {
public:
    // One grid point: position (z stays 0 on screen), opaque white, texture coordinates (v = 0 at the top).
    struct MeshPoint {
        float x = 0.f, y = 0.f, z = 0.f;
        uint8_t r = 255, g = 255, b = 255, a = 255;
        float u = 0.f, v = 0.f;
    };

    static K3DSprite* create(int cols = 1, int rows = 1);

    // Turns the picture by a degrees (kept within maxAngle either way) and rebuilds the mesh.
    void setAng(float a);
    void updatePoly();

    const std::vector<MeshPoint>& getVertices() const { return vertices; }
    const std::vector<uint16_t>& getIndices() const { return indices; }
    int getCols() const { return cols; }
    int getRows() const { return rows; }

    float angle = 0.f;
    float maxAngle = 20.f;

protected:
    K3DSprite(int c, int r) : cols(c), rows(r) {}

    std::vector<MeshPoint> vertices;
    std::vector<uint16_t> indices;
    int cols = 1;
    int rows = 1;
};

}  // namespace kavro
