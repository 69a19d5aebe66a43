// Tone mapping and the final composition: the HDR pass turns the accumulated light into a
// displayable image in `Misc`; the final pass adds bloom and fog on the way to the target.

#include "render/GBuffer.h"
#include "render/RenderManager.h"
#include "render/Renderer.h"
#include "render/ShaderP.h"
#include "render/UniformSetters.h"
#include "resources/Texture.h"

#include <GL/glew.h>

namespace Engine::epriv {

namespace {

void bindInput(GLStateCache& cache, GBuffer& gbuffer, std::uint32_t unit, GBufferType buffer, const char* sampler) {
    cache.bindTextureUnit(unit, GL_TEXTURE_2D, gbuffer.getTexture(buffer).address());
    sendUniform1i(sampler, static_cast<int>(unit));
}

} // namespace

void Renderer::hdrPass(GBuffer& gbuffer, unsigned w, unsigned h) {
    GLStateCache& cache = manager.glState();
    program(RendererProgram::DeferredHDR)->bind();
    sendUniform4f("HDRInfo", hdr.exposure, hdr.enabled ? 1.0f : 0.0f, godRays.factor, static_cast<float>(hdr.algorithm));
    sendUniform2i("Has", godRays.enabled ? 1 : 0, lightingEnabled ? 1 : 0);
    bindInput(cache, gbuffer, 0, GBufferType::Lighting, "lightingBuffer");
    bindInput(cache, gbuffer, 1, GBufferType::Diffuse, "gDiffuseMap");
    bindInput(cache, gbuffer, 2, GBufferType::Normal, "gNormalMap");
    bindInput(cache, gbuffer, 3, GBufferType::GodRays, "gGodsRaysMap");
    renderFullscreenTriangle(w, h);
}

void Renderer::finalPass(GBuffer& gbuffer, GBufferType source, unsigned w, unsigned h) {
    GLStateCache& cache = manager.glState();
    program(RendererProgram::DeferredFinal)->bind();
    // Nothing renders bloom into the small buffers yet, so none is added.
    sendUniform1i("HasBloom", 0);
    sendUniform1i("HasFog", fogEnabled ? 1 : 0);
    if (fogEnabled) {
        sendUniform1f("FogDistNull", fogNullDistance);
        sendUniform1f("FogDistBlend", fogBlendDistance);
        sendUniform4f("FogColor", fogColor[0], fogColor[1], fogColor[2], fogColor[3]);
        bindInput(cache, gbuffer, 2, GBufferType::Depth, "gDepthMap");
    }
    bindInput(cache, gbuffer, 0, source, "SceneTexture");
    bindInput(cache, gbuffer, 1, GBufferType::Bloom, "gBloomMap");
    renderFullscreenTriangle(w, h);
}

} // namespace Engine::epriv
