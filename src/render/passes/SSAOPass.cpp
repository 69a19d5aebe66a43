/*
 * Runs the ambient occlusion pass with the camera's depth decoding, and makes Misc the occlusion
 * target only when that pass returns true.
 */
#include "render/passes/SSAOPass.h"

#include "ecs/Camera.h"
#include "ecs/ComponentCamera.h"
#include "render/Renderer.h"
#include "render/passes/AmbientOcclusionPass.h"
#include "render/passes/FrameContext.h"

#include <glm/vec2.hpp>

#include <cmath>

namespace Engine::epriv {

void SSAOPass::draw(FrameContext& frame) {
    const ComponentCamera* lens = frame.camera.getComponent<ComponentCamera>();
    if (lens == nullptr) return;
    if (frame.renderer.ambientOcclusion().draw(frame, *lens, frame.renderer.ssao, depthDecodingOf(*lens)))
        frame.renderer.setOcclusionTarget(GBufferType::Misc);
}

DepthDecoding depthDecodingOf(const ComponentCamera& lens) {
    DepthDecoding decoding;
    // A far plane of 1023 gives log2(1024) = 10; a stored depth of 0.5 then stands for 2^5 - 1 =
    // 31.
    decoding.constants = glm::vec2(std::log2(lens.farPlane + 1.0f), 0.0f);
    return decoding;
}

} // namespace Engine::epriv
