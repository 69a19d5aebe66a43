/*
 * Draws the two anti-aliasing filters as screen passes, each step beginning its declaration and
 * then sending the settings held by the renderer. FXAA is a single draw, while the three SMAA
 * steps hand results on through the spare image, the stencil buffer and the normal target, so
 * their order is fixed.
 */
#include "render/passes/AntiAliasingPass.h"

#include "render/Renderer.h"
#include "render/passes/FrameContext.h"
#include "render/passes/ScreenPass.h"

namespace Engine::epriv {

// `invRes` is one texel of the frame, not of the output, which may be larger.
void FXAAPass::draw(FrameContext& frame) {
    const FXAASettings& fxaa = frame.renderer.fxaa;
    beginPass(frame, declaration);
    ScreenPass(frame, declaration, *frame.renderer.program(RendererProgram::DeferredFXAA))
        .uniform("FXAA_REDUCE_MIN", fxaa.reduceMin)
        .uniform("FXAA_REDUCE_MUL", fxaa.reduceMul)
        .uniform("FXAA_SPAN_MAX", fxaa.spanMax)
        .uniform("invRes", glm::vec2(1.0f / static_cast<float>(frame.width), 1.0f / static_cast<float>(frame.height)))
        .draw();
}

// Overwrites the normal target, so passes that need the normals must run before it.
void SMAAPass::draw(FrameContext& frame) {
    Renderer& renderer = frame.renderer;
    const SMAASettings& smaa = renderer.smaa;
    // Texel size in xy and frame size in zw: a 1920 x 1080 frame gives (1/1920, 1/1080, 1920,
    // 1080).
    const glm::vec4 pixelSize(1.0f / static_cast<float>(frame.width), 1.0f / static_cast<float>(frame.height),
                              static_cast<float>(frame.width), static_cast<float>(frame.height));

    beginPass(frame, edges);
    ScreenPass(frame, edges, *renderer.program(RendererProgram::DeferredSMAA1))
        .uniform("SMAA_PIXEL_SIZE", pixelSize)
        .uniform("SMAAInfo1Floats", glm::vec4(smaa.threshold, smaa.depthThreshold, smaa.localContrastAdaptationFactor,
                                              smaa.predicationThreshold))
        .uniform("SMAAInfo1FloatsA", glm::vec2(smaa.predicationScale, smaa.predicationStrength))
        .uniform("SMAA_PREDICATION", smaa.predication ? 1 : 0)
        .draw();

    // Relies on the stencil counts left by the edge step; clearing them in between would leave no
    // pixel to draw.
    beginPass(frame, weights);
    ScreenPass(frame, weights, *renderer.program(RendererProgram::DeferredSMAA2))
        .uniform("SMAA_PIXEL_SIZE", pixelSize)
        .uniform("SMAA_MAX_SEARCH_STEPS", smaa.maxSearchSteps)
        .uniform("SMAAInfo2Ints", glm::ivec4(smaa.maxSearchStepsDiagonal, smaa.areaTexMaxDistance,
                                             smaa.areaTexMaxDistanceDiagonal, smaa.cornerRounding))
        .uniform("SMAAInfo2Floats", glm::vec4(smaa.areaTexPixelSize, smaa.areaTexSubtexSize,
                                              static_cast<float>(smaa.cornerRounding) / 100.0f))
        .draw();

    // The current image is still unfiltered here, because the earlier steps wrote only to other
    // targets.
    beginPass(frame, blend);
    ScreenPass(frame, blend, *renderer.program(RendererProgram::DeferredSMAA3)).uniform("SMAA_PIXEL_SIZE", pixelSize).draw();
}

} // namespace Engine::epriv
