#pragma once
// Tone mapping and the final composition: the HDR pass turns the accumulated light into a
// displayable image in `Misc`; the final pass adds bloom and fog on the way to the image under
// anti-aliasing or the frame's target (and, in the linear colour pipeline, encodes the image to
// sRGB, the frame's only encoding). With nothing between them (no depth of field), one
// composed pass does both, reading each pixel's light once and writing the image once.

#include "render/passes/PassDeclaration.h"

namespace Engine::epriv {

struct FrameContext;

/// The light, the unlit colour and mark, and the god rays, read by the tone mapping from unit
/// `first` on.
[[nodiscard]] constexpr PassInputs toneMapInputs(PassInputs inputs, std::uint32_t first) {
    return inputs.with(PassInput::of(first, GBufferType::Lighting, "lightingBuffer"))
        .with(PassInput::of(first + 1, GBufferType::Diffuse, "gDiffuseMap"))
        .with(PassInput::of(first + 2, GBufferType::Normal, "gNormalMap"))
        .with(PassInput::of(first + 3, GBufferType::GodRays, "gGodsRaysMap"));
}

/// The composition's bloom (unit 1); with fog also the depth (unit 2, `compositionFogInput`).
inline constexpr PassInputs COMPOSITION_INPUTS{PassInput::of(1, FrameTexture::Bloom, "gBloomMap")};
inline constexpr PassInput COMPOSITION_FOG_INPUT = PassInput::of(2, GBufferType::Depth, "gDepthMap");

/// Tone maps the light (and composes unlit pixels and god rays) into `Misc`.
struct HDRPass {
    static constexpr PassDeclaration declaration{"HDR",
                                                 toneMapInputs({}, 0),
                                                 PassTarget::main({PassTarget::Buffer::of(GBufferType::Misc)}),
                                                 PassViewport::Full,
                                                 screenState(CHANNELS_RGBA),
                                                 ClearNothing};

    static void draw(FrameContext& frame);
};

/// Bloom and fog added to the tone-mapped image, into the image under anti-aliasing (`toImage`)
/// or straight into the frame's target, cleared first (`toOutput`).
struct FinalPass {
    static constexpr PassDeclaration toImage{
        "Final",
        COMPOSITION_INPUTS.with(PassInput::of(0, FrameImage::ToneMapped, "SceneTexture")),
        PassTarget::main({PassTarget::Buffer::of(FrameImage::Current)}),
        PassViewport::Full,
        screenState(CHANNELS_RGBA),
        ClearNothing};
    static constexpr PassDeclaration toOutput{"Final, to the target", toImage.inputs,          PassTarget::output(),
                                              PassViewport::Output,   screenState(CHANNELS_RGBA), ClearColor};

    /// @param toTarget into the frame's target instead of the current image.
    static void draw(FrameContext& frame, bool toTarget);
};

/// The HDR and final passes in one (needs `RendererProgram`'s composed final program): tone maps
/// the light on units 3 to 6, adds god rays, bloom and fog.
struct ComposedFinalPass {
    static constexpr PassDeclaration toImage{"Composed final",
                                             toneMapInputs(COMPOSITION_INPUTS, 3),
                                             FinalPass::toImage.target,
                                             PassViewport::Full,
                                             screenState(CHANNELS_RGBA),
                                             ClearNothing};
    static constexpr PassDeclaration toOutput{"Composed final, to the target", toImage.inputs,
                                              PassTarget::output(),            PassViewport::Output,
                                              screenState(CHANNELS_RGBA),      ClearColor};

    static void draw(FrameContext& frame, bool toTarget);
};

} // namespace Engine::epriv
