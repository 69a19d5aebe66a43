#pragma once
// The passes drawn from the scene's render graphs: the geometry pass (stages 0 and 1, with the sky
// between them) into the diffuse, normal and misc targets, and the forward pass (stages 2 and 3)
// over the lit image in the diffuse target. Materials and meshes bind their own textures; the
// camera block (uploaded at the frame's start) gives the shaders the camera.

#include "render/passes/PassDeclaration.h"

namespace Engine::epriv {

struct FrameContext;

/// The scene's opaque and sorted geometry, and the sky where nothing was drawn.
struct GeometryPass {
    /// Diffuse, normal and misc at the framebuffer's size, cleared (colour 0 to the scene's
    /// background, misc to the god-ray clear value when god rays are on); blending of the
    /// diffuse colour with its alpha; depth test (less or equal) and writes.
    static constexpr PassDeclaration declaration{
        "Geometry",
        {},
        PassTarget::main({PassTarget::Buffer::of(GBufferType::Diffuse), PassTarget::Buffer::of(GBufferType::Normal),
                          PassTarget::Buffer::of(GBufferType::Misc)}),
        PassViewport::Target,
        PassState{BlendState::alpha(), DepthState{true, CompareFunc::LessEqual, true}, {}, CHANNELS_RGBA, CullMode::Back},
        ClearColor | ClearDepth | ClearStencil};
    /// Stage 1 after the sky: the same targets and state, nothing cleared.
    static constexpr PassDeclaration sortedStage{
        "Geometry, sorted stage", {}, declaration.target, PassViewport::Target, declaration.state, ClearNothing};

    /// Relinks "Deferred" for what the scene draws when that changed, then stage 0, the sky
    /// (timed on its own) and stage 1 sorted by distance from the camera.
    static void draw(FrameContext& frame);
};

/// The skybox, or the background colour, behind everything the geometry pass drew: depth 1 with
/// the test less or equal fills only uncovered pixels. Writes colour and normal only, so that
/// Misc keeps its clear value there (the light the sky gives the god rays).
struct SkyPass {
    /// With a skybox: its environment map on unit 0.
    static constexpr PassDeclaration declaration{
        "Sky",
        {PassInput::of(0, FrameTexture::SkyEnvironment, "Texture")},
        PassTarget::main({PassTarget::Buffer::of(GBufferType::Diffuse), PassTarget::Buffer::of(GBufferType::Normal)}),
        PassViewport::Target,
        GeometryPass::declaration.state,
        ClearNothing};
    /// Without one: the background colour, no input.
    static constexpr PassDeclaration plain{"Sky, background colour", {}, declaration.target, PassViewport::Target,
                                           declaration.state, ClearNothing};

    static void draw(FrameContext& frame);
};

/// Stages 2 and 3, drawn after lighting into the diffuse colour over the lit image, with depth
/// test and writes and without blending.
struct ForwardPass {
    static constexpr PassDeclaration declaration{
        "Forward",
        {},
        PassTarget::main({PassTarget::Buffer::of(GBufferType::Diffuse)}),
        PassViewport::Target,
        PassState{{}, DepthState{true, CompareFunc::LessEqual, true}, {}, CHANNELS_RGBA, CullMode::Back},
        ClearNothing};

    static void draw(FrameContext& frame);
};

} // namespace Engine::epriv
