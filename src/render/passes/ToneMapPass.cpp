// Tone mapping and the final composition: the HDR pass turns the accumulated light into a
// displayable image in `Misc`; the final pass adds bloom and fog on the way to the target. With
// nothing between them (no depth of field), one composed pass does both, reading each pixel's
// light once and writing the image once.

#include "render/GBuffer.h"
#include "render/RenderManager.h"
#include "render/Renderer.h"
#include "render/passes/ScreenPass.h"

namespace Engine::epriv {

void Renderer::toneMapInputs(ScreenPass& pass, std::uint32_t firstUnit) {
    pass.uniform("HDRInfo", glm::vec4(hdr.exposure, hdr.enabled ? 1.0f : 0.0f, godRays.factor,
                                      static_cast<float>(hdr.algorithm)))
        .uniform("Has", glm::ivec2(godRays.enabled ? 1 : 0, lightingEnabled ? 1 : 0))
        .input(firstUnit, GBufferType::Lighting, "lightingBuffer")
        .input(firstUnit + 1, GBufferType::Diffuse, "gDiffuseMap")
        .input(firstUnit + 2, GBufferType::Normal, "gNormalMap")
        .input(firstUnit + 3, GBufferType::GodRays, "gGodsRaysMap");
}

void Renderer::compositionInputs(ScreenPass& pass) {
    pass.uniform("HasBloom", m_BloomTexture != 0 ? 1 : 0).uniform("HasFog", fog.enabled ? 1 : 0);
    if (fog.enabled)
        pass.uniform("FogDistNull", fog.nullDistance)
            .uniform("FogDistBlend", fog.blendDistance)
            .uniform("FogColor", glm::vec4(fog.color[0], fog.color[1], fog.color[2], fog.color[3]))
            .input(2, GBufferType::Depth, "gDepthMap");
    if (m_BloomTexture != 0) pass.input(1, m_BloomTexture, "gBloomMap");
    else pass.input(1, GBufferType::Bloom, "gBloomMap");
}

void Renderer::hdrPass(GBuffer& gbuffer, unsigned w, unsigned h) {
    ScreenPass pass = screenPass(gbuffer, RendererProgram::DeferredHDR);
    toneMapInputs(pass, 0);
    pass.draw(PassSize::full(w, h));
}

void Renderer::finalPass(GBuffer& gbuffer, GBufferType source, unsigned w, unsigned h) {
    ScreenPass pass = screenPass(gbuffer, RendererProgram::DeferredFinal);
    compositionInputs(pass);
    pass.input(0, source, "SceneTexture").draw(PassSize::full(w, h));
}

void Renderer::composedFinalPass(GBuffer& gbuffer, unsigned w, unsigned h) {
    ScreenPass pass(*this, manager.glState(), gbuffer, *m_Programs.composedFinal());
    compositionInputs(pass);
    toneMapInputs(pass, 3);
    pass.draw(PassSize::full(w, h));
}

} // namespace Engine::epriv
