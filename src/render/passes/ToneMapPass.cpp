/*
 * Runs the fullscreen draws that end the frame's colour work, either as tone mapping followed by
 * composition or as one draw that does both. Each draw hands the same declaration to `beginPass`
 * and to `ScreenPass`, sets its uniforms, then draws. The two uniform helpers are shared, so the
 * split and composed routes feed their shaders the same values.
 */
#include "render/passes/ToneMapPass.h"

#include "render/Renderer.h"
#include "render/passes/FrameContext.h"
#include "render/passes/ScreenPass.h"

namespace Engine::epriv {

namespace {

// The component order is the shader's contract: `HDRInfo.w` carries the curve number as a float,
// compared there with 0.0 to 4.0.
void toneMapUniforms(ScreenPass& pass, const Renderer& renderer) {
    const HDRSettings& hdr = renderer.hdr;
    pass.uniform("HDRInfo", glm::vec4(hdr.exposure, hdr.enabled ? 1.0f : 0.0f, renderer.godRays.factor,
                                      static_cast<float>(hdr.algorithm)))
        .uniform("Has", glm::ivec2(renderer.godRays.enabled ? 1 : 0, renderer.lightingEnabled ? 1 : 0));
}

void compositionUniforms(ScreenPass& pass, const Renderer& renderer) {
    const FogSettings& fog = renderer.fog;
    pass.uniform("HasBloom", renderer.bloomTexture() != 0 ? 1 : 0)
        .uniform("HasFog", fog.enabled ? 1 : 0)
        .uniform("OutputSRGB", renderer.colorPipeline == ColorPipeline::Linear ? 1 : 0);
    // The shader reads these three only inside its fog branch, so they can stay unset when
    // `HasFog` is 0.
    if (fog.enabled)
        pass.uniform("FogDistNull", fog.nullDistance)
            .uniform("FogDistBlend", fog.blendDistance)
            .uniform("FogColor", glm::vec4(fog.color[0], fog.color[1], fog.color[2], fog.color[3]));
}

/// `pass` with the depth input when the frame has fog.
PassDeclaration withFog(const PassDeclaration& pass, const Renderer& renderer) {
    // The declarations are constexpr and shared, so the fog input goes into a copy. Its unit 2 is
    // free in both layouts: the final pass uses 0 and 1, the composed one 1 and 3 to 6.
    PassDeclaration declared = pass;
    if (renderer.fog.enabled) declared.inputs = declared.inputs.with(COMPOSITION_FOG_INPUT);
    return declared;
}

} // namespace

void HDRPass::draw(FrameContext& frame) {
    beginPass(frame, declaration);
    ScreenPass pass(frame, declaration, *frame.renderer.program(RendererProgram::DeferredHDR));
    toneMapUniforms(pass, frame.renderer);
    pass.draw();
}

void FinalPass::draw(FrameContext& frame, bool toTarget) {
    const PassDeclaration declared = withFog(toTarget ? toOutput : toImage, frame.renderer);
    beginPass(frame, declared);
    ScreenPass pass(frame, declared, *frame.renderer.program(RendererProgram::DeferredFinal));
    compositionUniforms(pass, frame.renderer);
    pass.draw();
}

void ComposedFinalPass::draw(FrameContext& frame, bool toTarget) {
    const PassDeclaration declared = withFog(toTarget ? toOutput : toImage, frame.renderer);
    beginPass(frame, declared);
    ScreenPass pass(frame, declared, *frame.renderer.composedFinalProgramForFrame());
    compositionUniforms(pass, frame.renderer);
    toneMapUniforms(pass, frame.renderer);
    pass.draw();
}

} // namespace Engine::epriv
