#pragma once
// Test helpers of the shader library tests: converting built-in texts, compiling and linking
// them with plain GL calls (so that the full info logs are visible, warnings included), and a
// full-screen pass into a small float target that is read back.
//
// Every GL name is owned by a small RAII holder so that a failing test leaks nothing.

#include "render/GLSLConversion.h"
#include "render/shaders/ShaderLibrary.h"
#include "support/GLContext.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace Engine::test::shaderlib {

/// One GL name and the call that deletes it. Move-only.
class GLName {
public:
    using Deleter = void (*)(GLuint);
    GLName() = default;
    GLName(GLuint name, Deleter deleter) : name(name), deleter(deleter) {}
    ~GLName() {
        if (name != 0 && deleter != nullptr) deleter(name);
    }
    GLName(const GLName&) = delete; // a GL name has exactly one owner
    GLName& operator=(const GLName&) = delete;
    GLName(GLName&& other) noexcept : name(std::exchange(other.name, 0u)), deleter(other.deleter) {}
    GLName& operator=(GLName&& other) noexcept {
        if (this != &other) {
            if (name != 0 && deleter != nullptr) deleter(name);
            name = std::exchange(other.name, 0u);
            deleter = other.deleter;
        }
        return *this;
    }
    [[nodiscard]] GLuint get() const { return name; }

private:
    GLuint name = 0;
    Deleter deleter = nullptr;
};

inline void deleteShader(GLuint n) {
    glDeleteShader(n);
}
inline void deleteProgram(GLuint n) {
    glDeleteProgram(n);
}
inline void deleteTexture(GLuint n) {
    glDeleteTextures(1, &n);
}
inline void deleteFramebuffer(GLuint n) {
    glDeleteFramebuffers(1, &n);
}
inline void deleteBuffer(GLuint n) {
    glDeleteBuffers(1, &n);
}
inline void deleteVertexArray(GLuint n) {
    glDeleteVertexArrays(1, &n);
}

/// The info log of a shader or program object, empty when it has none.
inline std::string infoLog(GLuint object, bool isProgram) {
    GLint length = 0;
    if (isProgram)
        glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length);
    else
        glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
    if (length <= 1) return {};
    std::string log(std::size_t(length), '\0');
    if (isProgram)
        glGetProgramInfoLog(object, length, nullptr, log.data());
    else
        glGetShaderInfoLog(object, length, nullptr, log.data());
    while (!log.empty() && (log.back() == '\0' || log.back() == '\n' || log.back() == ' '))
        log.pop_back();
    return log;
}

/// A source as the engine hands it to the driver: converted for `version`.
inline std::string converted(const std::string& text, bool isVertex, int version = 330) {
    const auto result = epriv::convertShaderCode(
        text, isVertex ? ShaderType::Vertex : ShaderType::Fragment, version, 0);
    EXPECT_TRUE(result.ok) << result.error;
    return result.code;
}

inline std::string converted(epriv::shaders::BuiltinShader id, int version = 330) {
    const auto& info = epriv::shaders::builtinShaderTable()[std::size_t(id)];
    return converted(epriv::shaders::assembleShader(id), info.isVertex, version);
}

struct CompileResult {
    GLName shader;
    bool ok = false;
    std::string log;
};

inline CompileResult compileStage(const std::string& code, bool isVertex) {
    CompileResult r;
    r.shader =
        GLName(glCreateShader(isVertex ? GL_VERTEX_SHADER : GL_FRAGMENT_SHADER), deleteShader);
    const char* text = code.c_str();
    glShaderSource(r.shader.get(), 1, &text, nullptr);
    glCompileShader(r.shader.get());
    GLint status = GL_FALSE;
    glGetShaderiv(r.shader.get(), GL_COMPILE_STATUS, &status);
    r.ok = status == GL_TRUE;
    r.log = infoLog(r.shader.get(), false);
    return r;
}

struct LinkResult {
    GLName program;
    bool ok = false;
    std::string log;
};

/// Links two compiled stages. Sources converted for 330 declare their "FRAG_COL_i" outputs
/// with explicit locations, so nothing is bound here; the program loader's own binding (needed
/// below 330) is tested on ShaderP.
inline LinkResult linkStages(GLuint vertex, GLuint fragment) {
    LinkResult r;
    r.program = GLName(glCreateProgram(), deleteProgram);
    glAttachShader(r.program.get(), vertex);
    glAttachShader(r.program.get(), fragment);
    glLinkProgram(r.program.get());
    glDetachShader(r.program.get(), vertex);
    glDetachShader(r.program.get(), fragment);
    GLint status = GL_FALSE;
    glGetProgramiv(r.program.get(), GL_LINK_STATUS, &status);
    r.ok = status == GL_TRUE;
    r.log = infoLog(r.program.get(), true);
    return r;
}

/// Converts, compiles and links; failures are reported as test failures with the logs.
inline GLName buildProgram(const std::string& vertexText, const std::string& fragmentText) {
    const std::string vs = converted(vertexText, true);
    const std::string fs = converted(fragmentText, false);
    CompileResult v = compileStage(vs, true);
    CompileResult f = compileStage(fs, false);
    EXPECT_TRUE(v.ok) << v.log << "\n--- source ---\n" << vs;
    EXPECT_TRUE(f.ok) << f.log << "\n--- source ---\n" << fs;
    LinkResult l = linkStages(v.shader.get(), f.shader.get());
    EXPECT_TRUE(l.ok) << l.log;
    return std::move(l.program);
}

/// A width x height texture of RGBA floats (row 0 first, null for none), clamped to the edge and
/// point-sampled unless `filter` says otherwise.
inline GLName makeFloatTexture(int width, int height, const std::vector<float>& rgba,
                               GLint filter = GL_NEAREST) {
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, width, height, 0, GL_RGBA, GL_FLOAT,
                 rgba.empty() ? nullptr : rgba.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindTexture(GL_TEXTURE_2D, 0);
    return GLName(name, deleteTexture);
}

/// A texture of one constant RGBA value.
inline GLName makeConstantTexture(int width, int height, float r, float g, float b, float a) {
    std::vector<float> texels;
    for (int i = 0; i < width * height; ++i) texels.insert(texels.end(), {r, g, b, a});
    return makeFloatTexture(width, height, texels);
}

/// A texture bound for a pass: unit, sampler uniform name, GL name.
struct TextureInput {
    int unit;
    const char* sampler;
    GLuint texture;
};

/**
 * Draws one full-screen triangle with `program` into `target` (an existing width x height
 * RGBA32F texture), after clearing it to `clear`, and returns its texels (RGBA, row 0 first).
 * The program must take the fullscreen vertex source's uniforms; they are set so that the
 * triangle covers the target with texcoords 0..1.
 */
inline std::vector<float> renderFullscreenInto(GLuint target, GLuint program, int width, int height,
                                               const std::vector<TextureInput>& inputs,
                                               const std::function<void(GLuint)>& setUniforms,
                                               float clear = 0.0f) {
    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    GLName fboName(fbo, deleteFramebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target, 0);
    EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
    const GLenum drawBuffer = GL_COLOR_ATTACHMENT0;
    glDrawBuffers(1, &drawBuffer);

    // A triangle whose inside covers [-1, 1]^2 with uv 0..1 there.
    const float vertices[] = {-1.0f, -1.0f, 0.0f, 0.0f, 0.0f, //
                              3.0f,  -1.0f, 0.0f, 2.0f, 0.0f, //
                              -1.0f, 3.0f,  0.0f, 0.0f, 2.0f};
    GLuint vao = 0;
    GLuint vbo = 0;
    glGenVertexArrays(1, &vao);
    GLName vaoName(vao, deleteVertexArray);
    glGenBuffers(1, &vbo);
    GLName vboName(vbo, deleteBuffer);
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferData(GL_ARRAY_BUFFER, sizeof(vertices), vertices, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 5 * sizeof(float), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 5 * sizeof(float),
                          reinterpret_cast<const void*>(3 * sizeof(float)));

    glUseProgram(program);
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    glUniformMatrix4fv(glGetUniformLocation(program, "Model"), 1, GL_FALSE, identity);
    glUniformMatrix4fv(glGetUniformLocation(program, "VP"), 1, GL_FALSE, identity);
    glUniform2f(glGetUniformLocation(program, "screenSizeDivideBy2"), 1.0f, 1.0f);
    for (const TextureInput& in : inputs) {
        glActiveTexture(GLenum(GL_TEXTURE0 + in.unit));
        glBindTexture(GL_TEXTURE_2D, in.texture);
        glUniform1i(glGetUniformLocation(program, in.sampler), in.unit);
    }
    if (setUniforms) setUniforms(program);

    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_CULL_FACE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glViewport(0, 0, width, height);
    glClearColor(clear, clear, clear, clear);
    glClear(GL_COLOR_BUFFER_BIT);
    glDrawArrays(GL_TRIANGLES, 0, 3);

    std::vector<float> texels(std::size_t(width * height * 4));
    glReadPixels(0, 0, width, height, GL_RGBA, GL_FLOAT, texels.data());
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

    glUseProgram(0);
    glBindVertexArray(0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    for (const TextureInput& in : inputs) {
        glActiveTexture(GLenum(GL_TEXTURE0 + in.unit));
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    glActiveTexture(GL_TEXTURE0);
    return texels;
}

/// renderFullscreenInto a fresh target cleared to -7, so that any texel not drawn stands out.
inline std::vector<float> renderFullscreen(GLuint program, int width, int height,
                                           const std::vector<TextureInput>& inputs,
                                           const std::function<void(GLuint)>& setUniforms) {
    GLName target = makeFloatTexture(width, height, {});
    return renderFullscreenInto(target.get(), program, width, height, inputs, setUniforms, -7.0f);
}

} // namespace Engine::test::shaderlib
