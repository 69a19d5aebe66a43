#pragma once
// ScreenPass: the set-up every full-screen pass repeats, written once. A pass is begun from its
// declaration (PassDeclaration.h: target, state, clears, viewport); a ScreenPass then binds the
// pass's program and its declared inputs, takes the uniforms by name and draws the full-screen
// triangle at the declared viewport's size:
//
//     beginPass(frame, BloomPass::declaration);
//     ScreenPass(frame, BloomPass::declaration, *frame.renderer.program(RendererProgram::DeferredBloom))
//         .uniform("Data", glm::vec4(scale, threshold, exposure, 0.0f))
//         .draw();
//
// Texture bindings go through the render manager's cache. Main thread only, during the frame.

#include "gl/UniformSetters.h"

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include <cstdint>

namespace Engine {
class ShaderP;
} // namespace Engine

namespace Engine::epriv {

class FullscreenTriangle;
class GLStateCache;
struct FrameContext;
struct PassDeclaration;

/// The pixel size a screen pass draws at: the window's, or half of it for the small targets.
struct PassSize {
    unsigned width;
    unsigned height;

    [[nodiscard]] static PassSize full(unsigned w, unsigned h) { return {w, h}; }
    /// The small framebuffer's size: each side times 0.5, truncated as the framebuffer does.
    [[nodiscard]] static PassSize half(unsigned w, unsigned h) {
        return {static_cast<unsigned>(static_cast<float>(w) * 0.5f), static_cast<unsigned>(static_cast<float>(h) * 0.5f)};
    }
};

/**
 * @brief The full-screen draw of every full-screen pass, with the current program: "Model" =
 * identity, "VP" = orthographic over (-w/2, w/2, -h/2, h/2), "screenSizeDivideBy2" = (w/2, h/2)
 * where the program has them; viewport (0, 0, w, h); then `triangle`.
 */
void drawFullscreenTriangle(GLStateCache& cache, FullscreenTriangle& triangle, unsigned w, unsigned h);

class ScreenPass final {
public:
    /// Binds `program` and the inputs `pass` declares; the uniforms set from here on go to it.
    ScreenPass(FrameContext& frame, const PassDeclaration& pass, ShaderP& program);

    /// Sets a uniform of the pass's program by name; one the program lacks is skipped.
    ScreenPass& uniform(const char* name, int value) {
        sendUniform1i(name, value);
        return *this;
    }
    ScreenPass& uniform(const char* name, float value) {
        sendUniform1f(name, value);
        return *this;
    }
    ScreenPass& uniform(const char* name, const glm::vec2& v) {
        sendUniform2f(name, v.x, v.y);
        return *this;
    }
    ScreenPass& uniform(const char* name, const glm::ivec2& v) {
        sendUniform2i(name, v.x, v.y);
        return *this;
    }
    ScreenPass& uniform(const char* name, const glm::vec4& v) {
        sendUniform4f(name, v);
        return *this;
    }
    ScreenPass& uniform(const char* name, const glm::ivec4& v) {
        sendUniform4i(name, v.x, v.y, v.z, v.w);
        return *this;
    }
    ScreenPass& uniform(const char* name, const glm::mat4& m) {
        sendUniformMatrix4(name, m);
        return *this;
    }

    /// The size the pass draws at: its declared viewport (the frame's size, or half of it).
    [[nodiscard]] PassSize size() const { return m_Size; }
    /// Draws the full-screen triangle at `size()` into the pass's target.
    void draw();

private:
    FrameContext& frame;
    PassSize m_Size;
};

} // namespace Engine::epriv
