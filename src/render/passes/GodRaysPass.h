#pragma once
// The god-ray pass: the god-ray colour each surface left in `Misc` (blue and alpha) smeared
// towards the screen position of one light source, into the rgb of `GodRays` at half size; then
// the alphas of both small targets cleared for the occlusion and the god-ray mask. The tone
// mapping adds the rays to the image.

#include "render/passes/PassDeclaration.h"

namespace Engine::epriv {

struct FrameContext;

struct GodRaysPass {
    /// Misc on unit 0 into the cleared rgb of GodRays, half size, opaque.
    static constexpr PassDeclaration declaration{
        "God rays",
        {PassInput::of(0, GBufferType::Misc, "firstPass")},
        PassTarget::small({PassTarget::Buffer::of(GBufferType::GodRays)}),
        PassViewport::Half,
        screenState(CHANNELS_RGB),
        ClearColor};
    /// The alphas of Bloom and GodRays cleared (a zero alpha: no occlusion, no god rays).
    static constexpr PassDeclaration clearAlphas{
        "Small targets' alpha",
        {},
        PassTarget::small({PassTarget::Buffer::of(GBufferType::Bloom), PassTarget::Buffer::of(GBufferType::GodRays)}),
        PassViewport::Half,
        screenState(CHANNELS_A),
        ClearColor};

    /// The rays when god rays are on, their source has a body, and it lies within the cone of
    /// `godRays.fovDegrees` around the viewing axis; the clears in any case.
    static void draw(FrameContext& frame);
};

} // namespace Engine::epriv
