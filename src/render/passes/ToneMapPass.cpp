// Tone mapping and the final composition: the HDR pass turns the accumulated light into a
// displayable image in `Misc`; the final pass adds bloom and fog on the way to the target.

#include "render/GBuffer.h"
#include "render/Renderer.h"
#include "render/passes/ScreenPass.h"

namespace Engine::epriv {

void Renderer::hdrPass(GBuffer& gbuffer, unsigned w, unsigned h) {
    screenPass(gbuffer, RendererProgram::DeferredHDR)
        .uniform("HDRInfo", glm::vec4(hdr.exposure, hdr.enabled ? 1.0f : 0.0f, godRays.factor,
                                      static_cast<float>(hdr.algorithm)))
        .uniform("Has", glm::ivec2(godRays.enabled ? 1 : 0, lightingEnabled ? 1 : 0))
        .input(0, GBufferType::Lighting, "lightingBuffer")
        .input(1, GBufferType::Diffuse, "gDiffuseMap")
        .input(2, GBufferType::Normal, "gNormalMap")
        .input(3, GBufferType::GodRays, "gGodsRaysMap")
        .draw(PassSize::full(w, h));
}

void Renderer::finalPass(GBuffer& gbuffer, GBufferType source, unsigned w, unsigned h) {
    ScreenPass pass = screenPass(gbuffer, RendererProgram::DeferredFinal);
    pass.uniform("HasBloom", bloom.enabled ? 1 : 0).uniform("HasFog", fog.enabled ? 1 : 0);
    if (fog.enabled)
        pass.uniform("FogDistNull", fog.nullDistance)
            .uniform("FogDistBlend", fog.blendDistance)
            .uniform("FogColor", glm::vec4(fog.color[0], fog.color[1], fog.color[2], fog.color[3]))
            .input(2, GBufferType::Depth, "gDepthMap");
    pass.input(0, source, "SceneTexture").input(1, GBufferType::Bloom, "gBloomMap").draw(PassSize::full(w, h));
}

} // namespace Engine::epriv
