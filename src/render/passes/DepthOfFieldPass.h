#pragma once
// Depth of field: the tone-mapped image in `Misc` blurred by each pixel's distance from the focus
// depth, into `Lighting`, which then holds the frame's current image (FrameImages).

#include "render/passes/PassDeclaration.h"

namespace Engine::epriv {

struct FrameContext;

struct DepthOfFieldPass {
    static constexpr PassDeclaration declaration{
        "Depth of field",
        {PassInput::of(0, GBufferType::Misc, "inTexture"), PassInput::of(1, GBufferType::Depth, "depthTexture")},
        PassTarget::main({PassTarget::Buffer::of(GBufferType::Lighting)}),
        PassViewport::Full,
        screenState(CHANNELS_RGBA),
        ClearNothing};

    static void draw(FrameContext& frame);
};

} // namespace Engine::epriv
