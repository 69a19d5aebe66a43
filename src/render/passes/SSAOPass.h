#pragma once
// Screen-space ambient occlusion (AmbientOcclusionPass): occlusion from the normals and depth of
// the geometry pass at `ssao.resolutionDivisor` of the window's size, blurred and upsampled by
// depth into the alpha of `Misc`, which the god-ray pass has consumed. The lighting passes
// darken ambient light by it (FrameTexture::Occlusion).

#include "render/passes/PassDeclaration.h"

namespace Engine::epriv {

struct FrameContext;

struct SSAOPass {
    /// The last of its draws, the upsample: the depth and the pass's own occlusion texels into
    /// the alpha of Misc, opaque. The earlier draws go to the pass's own targets.
    static constexpr PassDeclaration upsample{
        "SSAO upsample",
        {PassInput::of(0, GBufferType::Depth, "gDepthMap"), PassInput::owned(1, "Occlusion")},
        PassTarget::main({PassTarget::Buffer::of(GBufferType::Misc)}),
        PassViewport::Full,
        screenState(CHANNELS_A),
        ClearNothing};

    /// The occlusion at reduced size, its blur and the upsample; the lighting reads `Misc` when
    /// they ran.
    static void draw(FrameContext& frame);
};

} // namespace Engine::epriv
