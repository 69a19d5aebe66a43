#pragma once
// RenderManager: the renderer's OpenGL state cache and the Renderer it owns. Every GL state change
// of the engine goes through here so that redundant calls are skipped.

#include "gl/GLStateCache.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Engine {
class Scene;
class ShaderP;
}

namespace Engine::epriv {

class Renderer;

class RenderManager final {
public:
    RenderManager(unsigned width, unsigned height);
    /// Releases the renderer's GL objects (the context must still be current) and zeroes the cache.
    ~RenderManager();
    RenderManager(const RenderManager&) = delete;
    RenderManager& operator=(const RenderManager&) = delete;

    /// A new context exists (window creation or fullscreen switch): forget every cached value
    /// and re-apply the defaults.
    void onContextCreated(unsigned width, unsigned height);
    /// The window changed size.
    void resize(unsigned width, unsigned height);

    /// The OpenGL state cache: every bind and state change of the engine goes through it.
    [[nodiscard]] GLStateCache& glState() { return cache; }

    /// Binds framebuffer `fbo` to both targets unless it already is.
    void bindFramebuffer(std::uint32_t fbo) { cache.bindFramebuffer(fbo); }
    void bindReadFramebuffer(std::uint32_t fbo) { cache.bindReadFramebuffer(fbo); }
    void bindDrawFramebuffer(std::uint32_t fbo) { cache.bindDrawFramebuffer(fbo); }
    void bindRenderbuffer(std::uint32_t rbo) { cache.bindRenderbuffer(rbo); }
    void bindVertexArray(std::uint32_t vao) { cache.bindVertexArray(vao); }
    /// Binds `texture` to `target` on the active texture unit unless it already is.
    void bindTexture(std::uint32_t target, std::uint32_t texture) { cache.bindTexture(target, texture); }
    /// Generates a texture name into `texture` and binds it to `target`.
    void genAndBindTexture(std::uint32_t target, std::uint32_t* texture) {
        *texture = cache.genAndBindTexture(target);
    }
    /// Sets the viewport unless it already has these values.
    void setViewport(int x, int y, int width, int height) { cache.setViewport(x, y, width, height); }
    void setClearColor(float r, float g, float b, float a) { cache.setClearColor(r, g, b, a); }

    /// The program bound last and not unbound since (null when none); kept by ShaderP::bind and
    /// ShaderP::unbind, cleared when a new context is created.
    [[nodiscard]] ShaderP* currentShaderProgram() const { return m_CurrentShaderProgram; }
    void setCurrentShaderProgram(ShaderP* program) { m_CurrentShaderProgram = program; }

    /// Reads the window's back buffer as tightly packed RGBA rows, top row first.
    std::vector<std::uint8_t> readWindowPixels(unsigned width, unsigned height);

    [[nodiscard]] Renderer& renderer() { return *m_Renderer; }

private:
    GLStateCache cache;
    ShaderP* m_CurrentShaderProgram = nullptr;
    std::unique_ptr<Renderer> m_Renderer;
};

} // namespace Engine::epriv
