#pragma once

#include <string>
#include <unordered_map>

#include "engine/core/Math.h"
#include "engine/core/Ref.h"

namespace engine {

// Vertex and fragment source (GLSL ES 1.00). The standard sprite vertex shader
// provides attributes a_position (design units, already in world space),
// a_color, a_texCoord and the uniform u_projection; fragment shaders read
// varyings v_color and v_texCoord and the sampler u_texture.
// Compilation happens on the renderer's first use; a program that fails to
// compile or link logs one line with the reason and draws with the default program.
class ShaderProgram : public Ref {
public:
    static ShaderProgram* createWithSource(const std::string& vertexSource, const std::string& fragmentSource,
                                           const std::string& name = "");
    // The standard textured, vertex-coloured sprite program (shared instance).
    static ShaderProgram* getDefault();
    // What a renderer may draw the default program's batches with when every vertex is opaque white: the
    // texture alone, without the vertex colour's multiply per pixel (shared instance).
    static ShaderProgram* getUntinted();
    static const std::string& standardVertexSource();
    static const std::string& standardFragmentSource();

    void setUniformFloat(const std::string& name, float v);
    void setUniformVec2(const std::string& name, const Vec2& v);
    void setUniformVec4(const std::string& name, const Color4F& v);

    const std::string& vertexSource() const { return vertexSource_; }
    const std::string& fragmentSource() const { return fragmentSource_; }
    const std::string& name() const { return name_; }

    struct Uniform {
        int kind = 0;  // 1 float, 2 vec2, 4 vec4
        float v[4] = {0, 0, 0, 0};
    };
    const std::unordered_map<std::string, Uniform>& uniforms() const { return uniforms_; }
    uint32_t uniformsVersion() const { return uniformsVersion_; }

    // Renderer-owned GL state.
    uint32_t gpuProgram = 0;
    bool gpuFailed = false;
    std::string lastError;
    uint32_t gpuUniformsVersion = 0;  // the uniforms version last uploaded
    uint32_t gpuGeneration = 0;       // which renderer context made gpuProgram

    // Set by the GL renderer while it has a context; frees a GPU program when a program dies.
    using GpuReleaser = void (*)(uint32_t program, uint32_t generation);
    static void setGpuReleaser(GpuReleaser releaser);

protected:
    ~ShaderProgram() override;

private:
    ShaderProgram() = default;
    void setUniform(const std::string& name, int kind, const float* v);
    std::string vertexSource_, fragmentSource_, name_;
    std::unordered_map<std::string, Uniform> uniforms_;
    uint32_t uniformsVersion_ = 0;
};

}  // namespace engine
