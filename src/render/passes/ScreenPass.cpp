/*
 * Carries out the bind, input and draw steps of a full-screen pass. Everything after the
 * constructor relies on the program it made current: the uniform setters take no program argument,
 * so binding another one midway would send the values there.
 */
#include "render/passes/ScreenPass.h"

#include "gl/GLStateCache.h"
#include "render/FullscreenTriangle.h"
#include "render/GBuffer.h"
#include "render/Renderer.h"
#include "render/ShaderP.h"
#include "resources/Texture.h"

#include <GL/glew.h>
#include <glm/gtc/matrix_transform.hpp>

namespace Engine::epriv {

ScreenPass::ScreenPass(Renderer& owner, GLStateCache& stateCache, GBuffer& targets, RendererProgram program)
    : renderer(owner), cache(stateCache), gbuffer(targets) {
    renderer.program(program)->bind();
}

ScreenPass::ScreenPass(Renderer& owner, GLStateCache& stateCache, GBuffer& targets, ShaderP& program)
    : renderer(owner), cache(stateCache), gbuffer(targets) {
    program.bind();
}

ScreenPass& ScreenPass::input(std::uint32_t unit, GBufferType buffer, const char* sampler) {
    return input(unit, gbuffer.getTexture(buffer).address(), sampler);
}

ScreenPass& ScreenPass::input(std::uint32_t unit, std::uint32_t texture, const char* sampler) {
    cache.bindTextureUnit(unit, GL_TEXTURE_2D, texture);
    // A sampler uniform holds the number of the texture unit, not the texture's GL name.
    sendUniform1i(sampler, static_cast<int>(unit));
    return *this;
}

void ScreenPass::draw(PassSize size) {
    if (FullscreenTriangle* triangle = renderer.screenTriangle())
        drawFullscreenTriangle(cache, *triangle, size.width, size.height);
}

void drawFullscreenTriangle(GLStateCache& cache, FullscreenTriangle& triangle, unsigned w, unsigned h) {
    // For 1280x720 the halves are 640 and 360, so the projection spans -640 to 640 and -360 to 360
    // with the origin in the middle of the target.
    const float halfW = static_cast<float>(w) * 0.5f;
    const float halfH = static_cast<float>(h) * 0.5f;
    const glm::mat4 viewProjection = glm::ortho(-halfW, halfW, -halfH, halfH);
    const glm::mat4 identity(1.0f);
    if (const GLint l = getUniformLocation("Model"); l != -1) glUniformMatrix4fv(l, 1, GL_FALSE, &identity[0][0]);
    if (const GLint l = getUniformLocation("VP"); l != -1) glUniformMatrix4fv(l, 1, GL_FALSE, &viewProjection[0][0]);
    if (const GLint l = getUniformLocation("screenSizeDivideBy2"); l != -1) glUniform2f(l, halfW, halfH);
    // The viewport is not restored afterwards: after a half-size pass it stays at half size until
    // the next draw sets its own.
    cache.setViewport(0, 0, static_cast<int>(w), static_cast<int>(h));
    triangle.render();
}

} // namespace Engine::epriv
