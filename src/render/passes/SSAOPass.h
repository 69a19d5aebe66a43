#pragma once
// Screen-space ambient occlusion: occlusion from the normals and depth of the geometry pass into
// the alpha of `Bloom` at half size, then a separable blur that ping-pongs between the alphas of
// `Bloom` and `GodRays`. The lighting passes darken ambient light by it.

#include "render/passes/PassDeclaration.h"

namespace Engine::epriv {

struct FrameContext;

struct SSAOPass {
    /// Normals, the rotation noise and depth into the alpha of Bloom, half size, blended with the
    /// source alpha over the cleared alpha (so the target receives the square of the shader's
    /// occlusion).
    static constexpr PassDeclaration declaration{
        "SSAO",
        {PassInput::of(0, GBufferType::Normal, "gNormalMap"), PassInput::of(1, FrameTexture::SSAONoise, "gRandomMap"),
         PassInput::of(2, GBufferType::Depth, "gDepthMap")},
        PassTarget::small({PassTarget::Buffer::of(GBufferType::Bloom)}),
        PassViewport::Half,
        screenState(CHANNELS_A, BlendState::alpha()),
        ClearNothing};

    /// The occlusion, then `ssao.blurPasses` rounds of the blur when the blur is on.
    static void draw(FrameContext& frame);
};

/// One half of the occlusion blur: the alpha of one small target into the other's, opaque.
struct SSAOBlurPass {
    static constexpr PassDeclaration horizontal{
        "SSAO blur, horizontal",
        {PassInput::of(0, GBufferType::Bloom, "image")},
        PassTarget::small({PassTarget::Buffer::of(GBufferType::GodRays)}),
        PassViewport::Half,
        screenState(CHANNELS_A),
        ClearNothing};
    static constexpr PassDeclaration vertical{
        "SSAO blur, vertical",
        {PassInput::of(0, GBufferType::GodRays, "image")},
        PassTarget::small({PassTarget::Buffer::of(GBufferType::Bloom)}),
        PassViewport::Half,
        screenState(CHANNELS_A),
        ClearNothing};

    static void draw(FrameContext& frame, BlurDirection direction);
};

} // namespace Engine::epriv
