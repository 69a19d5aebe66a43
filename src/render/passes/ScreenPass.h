#pragma once
// ScreenPass: the set-up every full-screen pass repeats, written once. A pass binds its program
// (constructing the ScreenPass), names its inputs with the texture unit and sampler each is read
// through, sets its uniforms by name, and draws the full-screen triangle into whatever target the
// frame bound, at full or half size:
//
//     gbuffer.start(GBufferType::Bloom, "RGB", false);
//     ScreenPass(*this, manager.glState(), gbuffer, RendererProgram::DeferredBloom)
//         .uniform("Data", glm::vec4(scale, threshold, exposure, 0.0f))
//         .input(0, GBufferType::Lighting, "SceneTexture")
//         .draw(PassSize::half(w, h));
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
class GBuffer;
class GLStateCache;
class Renderer;
enum class GBufferType : unsigned;
enum class RendererProgram : std::uint32_t;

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
    /// Binds `program`; the uniforms set from here on go to it.
    ScreenPass(Renderer& renderer, GLStateCache& cache, GBuffer& gbuffer, RendererProgram program);
    /// Binds `program`, a program outside the renderer's list (a variant of one in it).
    ScreenPass(Renderer& renderer, GLStateCache& cache, GBuffer& gbuffer, ShaderP& program);

    /// Reads the geometry-buffer target `buffer` through `sampler` on texture unit `unit`.
    ScreenPass& input(std::uint32_t unit, GBufferType buffer, const char* sampler);
    /// Reads the 2D texture `texture` (a GL name) through `sampler` on texture unit `unit`.
    ScreenPass& input(std::uint32_t unit, std::uint32_t texture, const char* sampler);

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

    /// Draws the full-screen triangle at `size` into the bound target.
    void draw(PassSize size);

private:
    Renderer& renderer;
    GLStateCache& cache;
    GBuffer& gbuffer;
};

} // namespace Engine::epriv
