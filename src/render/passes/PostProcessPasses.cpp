// The screen-space effects between lighting and the final image: god rays, ambient occlusion,
// bloom and depth of field, and the two anti-aliasing filters.

#include "render/GBuffer.h"
#include "render/Renderer.h"

namespace Engine::epriv {

// Each pass below is called at its place in the frame. Until it is written it leaves its target
// as the frame prepared it: no rays, no occlusion, no bloom, the image in focus; FXAA and SMAA
// copy the image into the target unfiltered.

void Renderer::godRaysPass(GBuffer&, Camera&, unsigned, unsigned) {}

void Renderer::ssaoPass(GBuffer&, Camera&, unsigned, unsigned) {}

void Renderer::bloomPass(GBuffer&, unsigned, unsigned) {}

void Renderer::depthOfFieldPass(GBuffer&, unsigned, unsigned) {}

namespace {
// The final pass as a plain copy: bloom and fog are in the source already.
void copyFinished(Renderer& renderer, GBuffer& gbuffer, GBufferType source, unsigned w, unsigned h) {
    const bool fog = renderer.fogEnabled;
    renderer.fogEnabled = false;
    renderer.finalPass(gbuffer, source, w, h);
    renderer.fogEnabled = fog;
}
} // namespace

void Renderer::fxaaPass(GBuffer& gbuffer, GBufferType source, unsigned w, unsigned h) {
    copyFinished(*this, gbuffer, source, w, h);
}

void Renderer::smaaPass(GBuffer& gbuffer, GBufferType source, GBufferType, std::uint32_t targetFramebuffer,
                        std::uint32_t targetRenderbuffer, unsigned w, unsigned h) {
    gbuffer.stop(targetFramebuffer, targetRenderbuffer);
    copyFinished(*this, gbuffer, source, w, h);
}

} // namespace Engine::epriv
