#pragma once
// Bloom: the part of the linear light above a threshold (by the colour pipeline's curve) into the
// rgb of `Bloom` at half size, then a separable blur that ping-pongs between the rgb of `Bloom` and `GodRays` (the god-ray
// colour there was consumed by the tone mapping). The final pass adds it to the image.

#include "render/passes/PassDeclaration.h"

namespace Engine::epriv {

struct FrameContext;

struct BloomPass {
    /// Lighting on unit 0 into the rgb of Bloom, half size, opaque.
    static constexpr PassDeclaration declaration{"Bloom",
                                                 {PassInput::of(0, GBufferType::Lighting, "SceneTexture")},
                                                 PassTarget::small({PassTarget::Buffer::of(GBufferType::Bloom)}),
                                                 PassViewport::Half,
                                                 screenState(CHANNELS_RGB),
                                                 ClearNothing};
    /// With lighting off the lighting target holds no light of this frame (an earlier frame's):
    /// the bloom is cleared instead.
    static constexpr PassDeclaration cleared{"Bloom, cleared",        {},
                                             declaration.target,       PassViewport::Half,
                                             screenState(CHANNELS_RGB), ClearColor};

    /// The bright parts, then `bloom.blurPasses` rounds of the blur; the clear alone when
    /// lighting is off.
    static void draw(FrameContext& frame);
};

/// One half of the bloom blur: the colour of one small target into the other's rgb (the alpha,
/// the occlusion, stays), opaque.
struct BloomBlurPass {
    static constexpr PassDeclaration horizontal{"Bloom blur, horizontal",
                                                {PassInput::of(0, GBufferType::Bloom, "image")},
                                                PassTarget::small({PassTarget::Buffer::of(GBufferType::GodRays)}),
                                                PassViewport::Half,
                                                screenState(CHANNELS_RGB),
                                                ClearNothing};
    static constexpr PassDeclaration vertical{"Bloom blur, vertical",
                                              {PassInput::of(0, GBufferType::GodRays, "image")},
                                              PassTarget::small({PassTarget::Buffer::of(GBufferType::Bloom)}),
                                              PassViewport::Half,
                                              screenState(CHANNELS_RGB),
                                              ClearNothing};

    static void draw(FrameContext& frame, BlurDirection direction);
};

} // namespace Engine::epriv
