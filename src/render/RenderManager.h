#pragma once
// RenderManager: the renderer's OpenGL state cache and the Renderer it owns. Every GL state change
// of the engine goes through here so that redundant calls are skipped.

#include <cstdint>
#include <memory>
#include <vector>

namespace Engine {
class Scene;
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

    /// Binds framebuffer `fbo` to both targets unless it already is.
    void bindFramebuffer(std::uint32_t fbo);
    /// Sets the viewport unless it already has these values.
    void setViewport(int x, int y, int width, int height);
    void setClearColor(float r, float g, float b, float a);

    /// Reads the window's back buffer as tightly packed RGBA rows, top row first.
    std::vector<std::uint8_t> readWindowPixels(unsigned width, unsigned height);

    [[nodiscard]] Renderer& renderer() { return *m_Renderer; }

private:
    struct StateCache {
        std::uint32_t framebuffer = 0;
        int viewport[4] = {0, 0, 0, 0};
        float clearColor[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        bool valid = false;
    };

    StateCache cache;
    std::unique_ptr<Renderer> m_Renderer;
};

} // namespace Engine::epriv
