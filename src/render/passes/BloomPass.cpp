#include "render/passes/BloomPass.h"

#include "render/Renderer.h"
#include "render/passes/BloomChainPass.h"
#include "render/passes/FrameContext.h"
#include "resources/Texture.h"

#include <algorithm>
#include <cmath>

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
    renderer.setBloomTexture(0);
    if (!renderer.lightingEnabled) return;
    const BloomSettings& bloom = renderer.bloom;
    // The earlier separable blur's brightness, (strength x 2.1872)^(2 x rounds), given to the
    // finest level; the wider ones add to it with weights spread, spread^2, ...
    BloomSettings chain = bloom;
    const float gain = std::pow(bloom.blurStrength * 2.1872f, 2.0f * static_cast<float>(std::max(bloom.blurPasses, 0)));
    const glm::vec4 data = bloomData(renderer);
    chain.scale = data.x * gain;
    chain.threshold = data.y;
    chain.exposure = data.z;
    renderer.setBloomTexture(renderer.bloomChain().draw(renderer, frame.cache,
                                                        frame.gbuffer.getTexture(GBufferType::Lighting).address(),
                                                        chain, data.w == 1.0f, frame.width, frame.height));
}

} // namespace Engine::epriv
