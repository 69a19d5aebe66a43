#include "render/passes/BloomPass.h"

#include "render/Renderer.h"
#include "render/passes/FrameContext.h"
#include "render/passes/ScreenPass.h"

namespace Engine::epriv {

namespace {

// The linear pipeline blooms what the tone mapper will push past display white: the light times
// the exposure of the curves that scale it first. The designed one blooms by its own curve.
glm::vec4 bloomData(const Renderer& renderer) {
    const BloomSettings& bloom = renderer.bloom;
    const HDRSettings& hdr = renderer.hdr;
    if (renderer.colorPipeline != ColorPipeline::Linear)
        return {bloom.scale, bloom.threshold, bloom.exposure, 0.0f};
    const bool scaledCurve = hdr.enabled && (hdr.algorithm == HDRToneMapAlgorithm::Neutral ||
                                             hdr.algorithm == HDRToneMapAlgorithm::Exposure);
    return {bloom.scale, bloom.linearThreshold, scaledCurve ? hdr.exposure : 1.0f, 1.0f};
}

} // namespace

void BloomPass::draw(FrameContext& frame) {
    Renderer& renderer = frame.renderer;
    if (!renderer.lightingEnabled) {
        beginPass(frame, cleared);
        return;
    }
    const BloomSettings& bloom = renderer.bloom;
    beginPass(frame, declaration);
    ScreenPass(frame, declaration, *renderer.program(RendererProgram::DeferredBloom))
        .uniform("Data", bloomData(renderer))
        .draw();

    for (int i = 0; i < bloom.blurPasses; ++i) {
        BloomBlurPass::draw(frame, BlurDirection::Horizontal);
        BloomBlurPass::draw(frame, BlurDirection::Vertical);
    }
}

void BloomBlurPass::draw(FrameContext& frame, BlurDirection direction) {
    const BloomSettings& bloom = frame.renderer.bloom;
    const bool isHorizontal = direction == BlurDirection::Horizontal;
    const PassDeclaration& half = isHorizontal ? horizontal : vertical;
    // The alpha strength is the occlusion blur's; the rgb mask of the target keeps the alpha.
    beginPass(frame, half);
    ScreenPass(frame, half, *frame.renderer.program(RendererProgram::DeferredBlur))
        .uniform("strengthModifier", glm::vec4(bloom.blurStrength, bloom.blurStrength, bloom.blurStrength,
                                               frame.renderer.ssao.blurStrength))
        .uniform("Resolution", glm::ivec2(static_cast<int>(frame.width), static_cast<int>(frame.height)))
        .uniform("DataA", glm::vec4(bloom.blurRadius, 0.0f, isHorizontal ? 1.0f : 0.0f, isHorizontal ? 0.0f : 1.0f))
        .draw();
}

} // namespace Engine::epriv
