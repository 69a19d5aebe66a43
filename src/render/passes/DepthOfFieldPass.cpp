/*
 * Blurs the frame by depth in one full-screen draw, with the settings packed into a single
 * uniform.
 */
#include "render/passes/DepthOfFieldPass.h"

#include "render/Renderer.h"
#include "render/passes/FrameContext.h"
#include "render/passes/ScreenPass.h"

namespace Engine::epriv {

void DepthOfFieldPass::draw(FrameContext& frame) {
    const DepthOfFieldSettings& depthOfField = frame.renderer.depthOfField;
    beginPass(frame, declaration);
    // The last component is the aspect ratio; the casts keep 1920 / 1080 at about 1.78 instead of
    // 1.
    ScreenPass(frame, declaration, *frame.renderer.program(RendererProgram::DeferredDOF))
        .uniform("Data", glm::vec4(depthOfField.blurClamp, depthOfField.bias, depthOfField.focus,
                                   static_cast<float>(frame.width) / static_cast<float>(frame.height)))
        .draw();
}

} // namespace Engine::epriv
