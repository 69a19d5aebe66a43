// Bloom (BloomChainPass): the part of the exposed light above a soft threshold, filtered down a
// chain of levels from a quarter of the window's size and back up. The final pass adds it to
// the image.

#include "render/GBuffer.h"
#include "render/RenderManager.h"
#include "render/Renderer.h"
#include "render/passes/BloomChainPass.h"
#include "render/passes/ScreenPass.h"
#include "resources/Texture.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>

namespace Engine::epriv {

void Renderer::bloomPass(GBuffer& gbuffer, unsigned w, unsigned h) {
    m_BloomTexture = 0;
    if (!lightingEnabled) return; // the lighting target holds no light of this frame
    if (m_BloomChain == nullptr) m_BloomChain = std::make_unique<BloomChainPass>();
    // The earlier separable blur's brightness, shared among the levels the chain sums.
    BloomSettings chain = bloom;
    const int levels = BloomChainPass::levelCount(bloom.levels, w, h);
    const float gain = std::pow(bloom.blurStrength * 2.1872f, 2.0f * static_cast<float>(std::max(bloom.blurPasses, 0)));
    float weights = 0.0f; // of the levels in the sum: 1, spread, spread^2, ...
    for (int i = 0; i < levels; ++i) weights += std::pow(std::clamp(bloom.spread, 0.0f, 1.0f), static_cast<float>(i));
    chain.scale = bloom.scale * gain / weights;
    m_BloomTexture =
        m_BloomChain->draw(*this, manager.glState(), gbuffer.getTexture(GBufferType::Lighting).address(), chain, w, h);
}

} // namespace Engine::epriv
