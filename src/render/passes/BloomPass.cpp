// Bloom: the part of the linear light above a threshold into the rgb of `Bloom` at half size
// (by the colour pipeline's curve),
// then a separable blur that ping-pongs between the rgb of `Bloom` and `GodRays` (the god-ray
// colour there was consumed by the HDR pass). The final pass adds it to the image.

#include "render/GBuffer.h"
#include "render/Renderer.h"
#include "render/passes/ScreenPass.h"

#include <GL/glew.h>

namespace Engine::epriv {

void Renderer::bloomPass(GBuffer& gbuffer, unsigned w, unsigned h) {
    gbuffer.start(GBufferType::Bloom, "RGB", false);
    if (!lightingEnabled) {
        // The lighting target was not drawn this frame and still holds an earlier frame's light.
        glClear(GL_COLOR_BUFFER_BIT);
        return;
    }
    // The linear pipeline blooms what the tone mapper will push past display white: the light
    // times the exposure of the curves that scale it first.
    const bool scaledCurve = hdr.enabled && (hdr.algorithm == HDRToneMapAlgorithm::Neutral ||
                                             hdr.algorithm == HDRToneMapAlgorithm::Exposure);
    const glm::vec4 data = colorPipeline == ColorPipeline::Linear
                               ? glm::vec4(bloom.scale, bloom.linearThreshold, scaledCurve ? hdr.exposure : 1.0f, 1.0f)
                               : glm::vec4(bloom.scale, bloom.threshold, bloom.exposure, 0.0f);
    screenPass(gbuffer, RendererProgram::DeferredBloom)
        .uniform("Data", data)
        .input(0, GBufferType::Lighting, "SceneTexture")
        .draw(PassSize::half(w, h));

    for (int i = 0; i < bloom.blurPasses; ++i) {
        gbuffer.start(GBufferType::GodRays, "RGB", false);
        bloomBlurPass(gbuffer, GBufferType::Bloom, BlurDirection::Horizontal, w, h);
        gbuffer.start(GBufferType::Bloom, "RGB", false);
        bloomBlurPass(gbuffer, GBufferType::GodRays, BlurDirection::Vertical, w, h);
    }
}

void Renderer::bloomBlurPass(GBuffer& gbuffer, GBufferType source, BlurDirection direction, unsigned w, unsigned h) {
    const bool horizontal = direction == BlurDirection::Horizontal;
    // The alpha strength is the occlusion blur's; the rgb mask of the target keeps the alpha.
    screenPass(gbuffer, RendererProgram::DeferredBlur)
        .uniform("strengthModifier",
                 glm::vec4(bloom.blurStrength, bloom.blurStrength, bloom.blurStrength, ssao.blurStrength))
        .uniform("Resolution", glm::ivec2(static_cast<int>(w), static_cast<int>(h)))
        .uniform("DataA", glm::vec4(bloom.blurRadius, 0.0f, horizontal ? 1.0f : 0.0f, horizontal ? 0.0f : 1.0f))
        .input(0, source, "image")
        .draw(PassSize::half(w, h));
}

} // namespace Engine::epriv
