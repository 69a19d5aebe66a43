/*
 * Ties the state cache, the current program and the Renderer together, and publishes them through
 * the Core globals and GLStateCache::current. The Renderer receives a reference to this object and
 * reaches the cache through it, so the cache has to outlive it.
 */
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
    GLStateCache::setCurrent(&cache);
}

RenderManager::~RenderManager() {
    // The renderer deletes GL objects through the cache in its teardown, so it goes before the
    // cache is invalidated.
    m_Renderer.reset();
    cache.invalidate();
    if (Core::renderManager == this) Core::renderManager = nullptr;
    if (GLStateCache::current() == &cache) GLStateCache::setCurrent(nullptr);
    Core::renderer = nullptr;
}

void RenderManager::onContextCreated(unsigned width, unsigned height) {
    // The cache learns of the new context first, because the renderer binds its new objects
    // through it.
    cache.onContextCreated(static_cast<int>(width), static_cast<int>(height));
    m_CurrentShaderProgram = nullptr;
    m_Renderer->onContextCreated(width, height);
}

void RenderManager::resize(unsigned width, unsigned height) { m_Renderer->resize(width, height); }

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
    // With height 3, image row 0 comes from GL row 2 and image row 2 from GL row 0.
    for (unsigned y = 0; y < height; ++y)
        std::memcpy(topDown.data() + y * row, bottomUp.data() + (height - 1 - y) * row, row);
    return topDown;
}

} // namespace Engine::epriv
