#include "render/passes/ScreenPass.h"

#include "render/GBuffer.h"
#include "gl/GLStateCache.h"
#include "render/Renderer.h"
#include "render/ShaderP.h"
#include "resources/Texture.h"

#include <GL/glew.h>

namespace Engine::epriv {

ScreenPass::ScreenPass(Renderer& owner, GLStateCache& stateCache, GBuffer& targets, RendererProgram program)
    : renderer(owner), cache(stateCache), gbuffer(targets) {
    renderer.program(program)->bind();
}

ScreenPass& ScreenPass::input(std::uint32_t unit, GBufferType buffer, const char* sampler) {
    return input(unit, gbuffer.getTexture(buffer).address(), sampler);
}

ScreenPass& ScreenPass::input(std::uint32_t unit, std::uint32_t texture, const char* sampler) {
    cache.bindTextureUnit(unit, GL_TEXTURE_2D, texture);
    sendUniform1i(sampler, static_cast<int>(unit));
    return *this;
}

void ScreenPass::draw(PassSize size) { renderer.renderFullscreenTriangle(size.width, size.height); }

} // namespace Engine::epriv
