#include "render/Renderer.h"

#include "render/RenderManager.h"

#include <GL/glew.h>

namespace Engine::epriv {

Renderer::Renderer(RenderManager& renderManager, unsigned w, unsigned h)
    : manager(renderManager), width(w), height(h) {}

Renderer::~Renderer() = default;

void Renderer::render(Scene*, int x, int y, unsigned w, unsigned h) {
    manager.bindFramebuffer(0);
    manager.setViewport(x, y, static_cast<int>(w), static_cast<int>(h));
    manager.setClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void Renderer::resize(unsigned w, unsigned h) {
    width = w;
    height = h;
}

} // namespace Engine::epriv
