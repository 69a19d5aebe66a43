#include "render/RenderManager.h"

#include "core/EngineGlobals.h"
#include "render/Renderer.h"

#include <GL/glew.h>

#include <cstring>

namespace Engine::epriv {

RenderManager::RenderManager(unsigned width, unsigned height)
    : m_Renderer(std::make_unique<Renderer>(*this, width, height)) {
    Core::renderManager = this;
    Core::renderer = m_Renderer.get();
}

RenderManager::~RenderManager() {
    m_Renderer.reset();
    cache = StateCache{};
    if (Core::renderManager == this) Core::renderManager = nullptr;
    Core::renderer = nullptr;
}

void RenderManager::onContextCreated(unsigned width, unsigned height) {
    cache = StateCache{};
    cache.valid = true;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, static_cast<GLsizei>(width), static_cast<GLsizei>(height));
    cache.viewport[2] = static_cast<int>(width);
    cache.viewport[3] = static_cast<int>(height);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    m_Renderer->resize(width, height);
}

void RenderManager::resize(unsigned width, unsigned height) { m_Renderer->resize(width, height); }

void RenderManager::bindFramebuffer(std::uint32_t fbo) {
    if (cache.framebuffer == fbo) return;
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    cache.framebuffer = fbo;
}

void RenderManager::setViewport(int x, int y, int width, int height) {
    const int wanted[4] = {x, y, width, height};
    if (std::memcmp(wanted, cache.viewport, sizeof wanted) == 0) return;
    glViewport(x, y, width, height);
    std::memcpy(cache.viewport, wanted, sizeof wanted);
}

void RenderManager::setClearColor(float r, float g, float b, float a) {
    const float wanted[4] = {r, g, b, a};
    if (std::memcmp(wanted, cache.clearColor, sizeof wanted) == 0) return;
    glClearColor(r, g, b, a);
    std::memcpy(cache.clearColor, wanted, sizeof wanted);
}

std::vector<std::uint8_t> RenderManager::readWindowPixels(unsigned width, unsigned height) {
    bindFramebuffer(0);
    const std::size_t row = static_cast<std::size_t>(width) * 4;
    std::vector<std::uint8_t> bottomUp(row * height);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, static_cast<GLsizei>(width), static_cast<GLsizei>(height), GL_RGBA, GL_UNSIGNED_BYTE,
                 bottomUp.data());
    // GL rows start at the bottom; images start at the top.
    std::vector<std::uint8_t> topDown(bottomUp.size());
    for (unsigned y = 0; y < height; ++y)
        std::memcpy(topDown.data() + y * row, bottomUp.data() + (height - 1 - y) * row, row);
    return topDown;
}

} // namespace Engine::epriv
