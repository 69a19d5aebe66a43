#pragma once
// Anti-aliasing of the composed image on its way to the frame's target: FXAA in one pass, or SMAA
// in three (edge detection, blending weights on the edge pixels only, neighbourhood blending).
// Both read the current image (FrameImages) and end in the frame's target, cleared first, at the
// target's size: their reads of the image go through texture coordinates (FXAA's bilinear), so
// that they upscale a frame drawn at a render scale below 1; their neighbour offsets are texels of
// the frame's size.

#include "render/passes/PassDeclaration.h"

namespace Engine::epriv {

struct FrameContext;

/// FXAA from the current image into the frame's target; sky pixels (depth 1) pass unchanged.
struct FXAAPass {
    static constexpr PassDeclaration declaration{"FXAA",
                                                 {PassInput::of(0, FrameImage::Current, "inTexture"),
                                                  PassInput::of(2, GBufferType::Depth, "depthTexture")},
                                                 PassTarget::output(),
                                                 PassViewport::Output,
                                                 screenState(CHANNELS_RGBA),
                                                 ClearColor};

    static void draw(FrameContext& frame);
};

struct SMAAPass {
    /// 1. Edges into the spare image. Pixels without an edge are discarded, so with depth testing
    /// off the stencil counts 1 exactly on the edge pixels.
    static constexpr PassDeclaration edges{
        "SMAA edges",
        {PassInput::of(0, FrameImage::Current, "textureMap"), PassInput::of(1, GBufferType::Diffuse, "texturePredication")},
        PassTarget::main({PassTarget::Buffer::of(FrameImage::Spare)}),
        PassViewport::Full,
        PassState{{},
                  {},
                  StencilState{true, CompareFunc::Always, 0xFF, 0xFFu, StencilOp::Keep, StencilOp::Increment,
                               StencilOp::Increment, 0xFFFFFFFFu},
                  CHANNELS_RGBA,
                  CullMode::Back},
        ClearColor | ClearStencil};
    /// 2. Blending weights into the normal target, which the frame no longer needs: only where
    /// the stencil holds 1.
    static constexpr PassDeclaration weights{
        "SMAA weights",
        {PassInput::of(0, FrameImage::Spare, "edge_tex"), PassInput::of(1, FrameTexture::SMAAArea, "area_tex"),
         PassInput::of(2, FrameTexture::SMAASearch, "search_tex")},
        PassTarget::main({PassTarget::Buffer::of(GBufferType::Normal)}),
        PassViewport::Full,
        PassState{{},
                  {},
                  StencilState{true, CompareFunc::Equal, 1, 1u, StencilOp::Keep, StencilOp::Keep, StencilOp::Keep,
                               0xFFFFFFFFu},
                  CHANNELS_RGBA,
                  CullMode::Back},
        ClearColor};
    /// 3. Neighbourhood blending into the frame's target.
    static constexpr PassDeclaration blend{
        "SMAA blend",
        {PassInput::of(0, FrameImage::Current, "textureMap"), PassInput::of(1, GBufferType::Normal, "blend_tex")},
        PassTarget::output(),
        PassViewport::Output,
        screenState(CHANNELS_RGBA),
        ClearColor};

    static void draw(FrameContext& frame);
};

} // namespace Engine::epriv
