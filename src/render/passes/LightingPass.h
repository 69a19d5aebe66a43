#pragma once
// The stencil pass and the lighting passes: every light of the scene added into the `Lighting`
// target, limited to the lit pixels by the stencil, then the image-based ambient term. Light
// data go to the shaders in the camera-relative frame the pixel positions are reconstructed in:
// positions less the camera body's position, and volumes seen through the translation-free view.

#include "render/passes/PassDeclaration.h"

namespace Engine::epriv {

struct FrameContext;

/// Marks every lit pixel (a normal without the unlit mark) in the stencil buffer.
struct StencilPass {
    /// Normals on unit 0; the main framebuffer's stencil only (no colour), cleared, every drawn
    /// fragment incrementing it.
    static constexpr PassDeclaration declaration{
        "Stencil",
        {PassInput::of(0, GBufferType::Normal, "gNormalMap")},
        PassTarget::main({}),
        PassViewport::Full,
        PassState{{},
                  {},
                  StencilState{true, CompareFunc::Always, 0, 0u, StencilOp::Keep, StencilOp::IncrementWrap,
                               StencilOp::IncrementWrap, 0xFFFFFFFFu},
                  CHANNELS_NONE,
                  CullMode::Back},
        ClearStencil};

    static void draw(FrameContext& frame);
};

/// The G-buffer inputs every light shader reads.
inline constexpr PassInputs LIGHT_INPUTS{
    PassInput::of(0, GBufferType::Diffuse, "gDiffuseMap"), PassInput::of(1, GBufferType::Normal, "gNormalMap"),
    PassInput::of(2, GBufferType::Misc, "gMiscMap"), PassInput::of(3, GBufferType::Depth, "gDepthMap"),
    PassInput::of(4, FrameTexture::Occlusion, "gSSAOMap")};

/// The state light is added with: additive blending where the stencil is not 0 (the lit pixels),
/// into the rgb of `Lighting`, without depth test.
inline constexpr PassState LIGHT_STATE{
    BlendState::additive(),
    {},
    StencilState{true, CompareFunc::NotEqual, 0, 0xFFFFFFFFu, StencilOp::Keep, StencilOp::Keep, StencilOp::Keep,
                 0xFFFFFFFFu},
    CHANNELS_RGB,
    CullMode::Back};

/// Sends the material table (its first Material::MAX_MATERIALS entries) to the current light
/// program's "materials".
void sendMaterials();

/// Every light of the scene into `Lighting`: point, spot and rod lights as light volumes (one
/// draw each) or in one tiled draw (TiledLightingPass), then sun and directional lights over the
/// whole screen, then the image-based term when the frame adds it.
struct LightingPass {
    static constexpr PassDeclaration declaration{"Lighting",
                                                 LIGHT_INPUTS,
                                                 PassTarget::main({PassTarget::Buffer::of(GBufferType::Lighting)}),
                                                 PassViewport::Target,
                                                 LIGHT_STATE,
                                                 ClearColor};
    /// A light volume seen from outside: its near side, in front of the scene (depth test less
    /// or equal, no writes).
    static constexpr PassState volumeOutside{LIGHT_STATE.blend,
                                             DepthState{true, CompareFunc::LessEqual, false},
                                             LIGHT_STATE.stencil,
                                             CHANNELS_RGB,
                                             CullMode::Back};
    /// From inside the volume its near side lies behind the camera: its far side where it is
    /// behind the scene instead.
    static constexpr PassState volumeInside{LIGHT_STATE.blend,
                                            DepthState{true, CompareFunc::GreaterEqual, false},
                                            LIGHT_STATE.stencil,
                                            CHANNELS_RGB,
                                            CullMode::Front};

    static void draw(FrameContext& frame);
};

/// The ambient term from the scene's sky maps and the BRDF table, added like the lights.
struct ImageBasedLightPass {
    static constexpr PassDeclaration declaration{
        "Image-based light",
        {PassInput::of(0, GBufferType::Diffuse, "gDiffuseMap"), PassInput::of(1, GBufferType::Normal, "gNormalMap"),
         PassInput::of(2, GBufferType::Depth, "gDepthMap"), PassInput::of(3, FrameTexture::Occlusion, "gSSAOMap"),
         PassInput::of(4, FrameTexture::SkyIrradiance, "irradianceMap"),
         PassInput::of(5, FrameTexture::SkyPrefilter, "prefilterMap"),
         PassInput::of(6, FrameTexture::BRDFLookup, "brdfLUT")},
        PassTarget::main({PassTarget::Buffer::of(GBufferType::Lighting)}),
        PassViewport::Full,
        LIGHT_STATE,
        ClearNothing};

    static void draw(FrameContext& frame);
};

} // namespace Engine::epriv
