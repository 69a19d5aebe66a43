// Depth of field: the tone-mapped image in `Misc` blurred by each pixel's distance from the focus
// depth, into `Lighting`, which then holds the frame's current image.

#include "render/GBuffer.h"
#include "render/Renderer.h"
#include "render/passes/ScreenPass.h"

namespace Engine::epriv {

void Renderer::depthOfFieldPass(GBuffer& gbuffer, unsigned w, unsigned h) {
    gbuffer.start(GBufferType::Lighting, "RGBA", true);
    screenPass(gbuffer, RendererProgram::DeferredDOF)
        .uniform("Data", glm::vec4(depthOfField.blurClamp, depthOfField.bias, depthOfField.focus,
                                   static_cast<float>(w) / static_cast<float>(h)))
        .input(0, GBufferType::Misc, "inTexture")
        .input(1, GBufferType::Depth, "depthTexture")
        .draw(PassSize::full(w, h));
}

} // namespace Engine::epriv
