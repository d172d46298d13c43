/*
 * Holds shader sources and uniform values on the CPU side; nothing here compiles or uploads.
 * Setters funnel into setUniform, which raises a version number on a real change, so a renderer
 * can compare it with the version it last uploaded. The two shared programs are built on first use
 * and kept, while createWithSource hands out pooled ones. The destructor gives the GPU program
 * back through a releaser shared by all programs.
 */
#include "engine/render/ShaderProgram.h"

namespace engine {

namespace {
ShaderProgram::GpuReleaser g_releaser = nullptr;
}

const std::string& ShaderProgram::standardVertexSource() {
    static const std::string source = R"(#version 100
precision highp float;
attribute vec2 a_position;
attribute vec4 a_color;
attribute vec2 a_texCoord;
uniform mat4 u_projection;
varying vec4 v_color;
varying vec2 v_texCoord;
void main() {
    gl_Position = u_projection * vec4(a_position, 0.0, 1.0);
    v_color = a_color;
    v_texCoord = a_texCoord;
}
)";
    return source;
}

const std::string& ShaderProgram::standardFragmentSource() {
    static const std::string source = R"(#version 100
precision mediump float;
varying vec4 v_color;
varying vec2 v_texCoord;
uniform sampler2D u_texture;
void main() {
    gl_FragColor = v_color * texture2D(u_texture, v_texCoord);
}
)";
    return source;
}

ShaderProgram* ShaderProgram::getUntinted() {
    // Never freed, like the default program.
    static ShaderProgram* instance = [] {
        auto* p = new ShaderProgram();
        p->vertexSource_ = standardVertexSource();
        // Pairs with the standard vertex shader, which still writes v_color; a varying the
        // fragment shader leaves out is allowed.
        p->fragmentSource_ = R"(#version 100
precision mediump float;
varying vec2 v_texCoord;
uniform sampler2D u_texture;
void main() {
    gl_FragColor = texture2D(u_texture, v_texCoord);
}
)";
        p->name_ = "untinted";
        return p;
    }();
    return instance;
}

ShaderProgram* ShaderProgram::createWithSource(const std::string& vertexSource, const std::string& fragmentSource,
                                               const std::string& name) {
    auto* p = new ShaderProgram();
    p->vertexSource_ = vertexSource;
    p->fragmentSource_ = fragmentSource;
    p->name_ = name;
    // The pool holds the creation reference, so a caller that keeps the program must take its own.
    p->autorelease();
    return p;
}

ShaderProgram* ShaderProgram::getDefault() {
    // Never freed: sprites point at it for the whole run.
    static ShaderProgram* instance = [] {
        auto* p = new ShaderProgram();
        p->vertexSource_ = standardVertexSource();
        p->fragmentSource_ = standardFragmentSource();
        p->name_ = "default";
        return p;
    }();
    return instance;
}

void ShaderProgram::setUniform(const std::string& name, int kind, const float* v) {
    Uniform& u = uniforms_[name];
    // A new entry has kind 0, so the first set of a name counts as a change even when the value is
    // 0.
    bool same = u.kind == kind;
    for (int i = 0; i < kind && same; ++i) same = u.v[i] == v[i];
    if (same) return;
    u.kind = kind;
    // Unused components are zeroed, so a vec4 replaced by a float leaves no old values behind.
    for (int i = 0; i < 4; ++i) u.v[i] = i < kind ? v[i] : 0.f;
    ++uniformsVersion_;
}

void ShaderProgram::setUniformFloat(const std::string& name, float v) {
    setUniform(name, 1, &v);
}

void ShaderProgram::setUniformVec2(const std::string& name, const Vec2& v) {
    float f[2] = {v.x, v.y};
    setUniform(name, 2, f);
}

void ShaderProgram::setUniformVec4(const std::string& name, const Color4F& v) {
    float f[4] = {v.r, v.g, v.b, v.a};
    setUniform(name, 4, f);
}

void ShaderProgram::setGpuReleaser(GpuReleaser releaser) {
    g_releaser = releaser;
}

ShaderProgram::~ShaderProgram() {
    // A zero gpuProgram means there is nothing to free. The generation goes along because the id
    // belongs to the context that made it.
    if (gpuProgram && g_releaser) g_releaser(gpuProgram, gpuGeneration);
}

}  // namespace engine
