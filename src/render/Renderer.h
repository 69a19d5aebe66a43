#pragma once
// Renderer: draws the current scene into the window. Until the deferred pipeline exists a frame
// is the window cleared to the scene background (black).

namespace Engine {
class Scene;
}

namespace Engine::epriv {

class RenderManager;

class Renderer final {
public:
    Renderer(RenderManager& manager, unsigned width, unsigned height);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    /// Renders `scene` (may be null) into the window rectangle (x, y, width, height).
    void render(Scene* scene, int x, int y, unsigned width, unsigned height);
    void resize(unsigned width, unsigned height);

private:
    RenderManager& manager;
    unsigned width;
    unsigned height;
};

} // namespace Engine::epriv
