// Anti-aliasing of the composed image on its way to the target: FXAA in one pass, or SMAA in
// three (edge detection, blending weights on the edge pixels only, neighbourhood blending).

#include "render/GBuffer.h"
#include "render/RenderManager.h"
#include "render/Renderer.h"
#include "render/passes/ScreenPass.h"

#include <GL/glew.h>

namespace Engine::epriv {

void Renderer::fxaaPass(GBuffer& gbuffer, GBufferType source, unsigned w, unsigned h) {
    screenPass(gbuffer, RendererProgram::DeferredFXAA)
        .uniform("FXAA_REDUCE_MIN", fxaa.reduceMin)
        .uniform("FXAA_REDUCE_MUL", fxaa.reduceMul)
        .uniform("FXAA_SPAN_MAX", fxaa.spanMax)
        .uniform("invRes", glm::vec2(1.0f / static_cast<float>(w), 1.0f / static_cast<float>(h)))
        .input(0, source, "inTexture")
        .input(2, GBufferType::Depth, "depthTexture")
        .draw(PassSize::full(w, h));
}

void Renderer::smaaPass(GBuffer& gbuffer, GBufferType source, GBufferType edges, std::uint32_t targetFramebuffer,
                        std::uint32_t targetRenderbuffer, unsigned w, unsigned h) {
    GLStateCache& cache = manager.glState();
    const PassSize size = PassSize::full(w, h);
    const glm::vec4 pixelSize(1.0f / static_cast<float>(w), 1.0f / static_cast<float>(h), static_cast<float>(w),
                              static_cast<float>(h));

    // 1. Edges. Pixels without an edge are discarded, so with depth testing off the stencil
    // counts 1 exactly on the edge pixels.
    gbuffer.start(edges, "RGBA", true);
    ScreenPass edgeDetection = screenPass(gbuffer, RendererProgram::DeferredSMAA1);
    cache.setStencilMask(0xFFFFFFFF); // before the clear, which the mask limits
    glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    cache.setStencilFunc(GL_ALWAYS, 0xFF, 0xFF);
    cache.setStencilOp(GL_KEEP, GL_INCR, GL_INCR);
    cache.enable(GLCapability::StencilTest);
    edgeDetection.uniform("SMAA_PIXEL_SIZE", pixelSize)
        .uniform("SMAAInfo1Floats", glm::vec4(smaa.threshold, smaa.depthThreshold, smaa.localContrastAdaptationFactor,
                                              smaa.predicationThreshold))
        .uniform("SMAAInfo1FloatsA", glm::vec2(smaa.predicationScale, smaa.predicationStrength))
        .uniform("SMAA_PREDICATION", smaa.predication ? 1 : 0)
        .input(0, source, "textureMap")
        .input(1, GBufferType::Diffuse, "texturePredication")
        .draw(size);

    // 2. Blending weights into the normal target, which the frame no longer needs.
    cache.setStencilMask(0xFFFFFFFF);
    cache.setStencilFunc(GL_EQUAL, 1, 1);
    cache.setStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    gbuffer.start(GBufferType::Normal, "RGBA", true);
    glClear(GL_COLOR_BUFFER_BIT);
    screenPass(gbuffer, RendererProgram::DeferredSMAA2)
        .uniform("SMAA_PIXEL_SIZE", pixelSize)
        .uniform("SMAA_MAX_SEARCH_STEPS", smaa.maxSearchSteps)
        .uniform("SMAAInfo2Ints", glm::ivec4(smaa.maxSearchStepsDiagonal, smaa.areaTexMaxDistance,
                                             smaa.areaTexMaxDistanceDiagonal, smaa.cornerRounding))
        .uniform("SMAAInfo2Floats", glm::vec4(smaa.areaTexPixelSize, smaa.areaTexSubtexSize,
                                              static_cast<float>(smaa.cornerRounding) / 100.0f))
        .input(0, edges, "edge_tex")
        .input(1, smaaAreaTexture(), "area_tex")
        .input(2, smaaSearchTexture(), "search_tex")
        .draw(size);
    cache.disable(GLCapability::StencilTest);

    // 3. Neighbourhood blending into the target.
    gbuffer.stop(targetFramebuffer, targetRenderbuffer);
    screenPass(gbuffer, RendererProgram::DeferredSMAA3)
        .uniform("SMAA_PIXEL_SIZE", pixelSize)
        .input(0, source, "textureMap")
        .input(1, GBufferType::Normal, "blend_tex")
        .draw(size);
}

} // namespace Engine::epriv
