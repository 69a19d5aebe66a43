// Screen-space ambient occlusion (AmbientOcclusionPass): occlusion from the normals and depth of
// the geometry pass at reduced resolution, blurred and upsampled by depth into the alpha of
// `Misc`. The lighting passes darken ambient light by it.

#include "core/EngineWindow.h"
#include "ecs/Camera.h"
#include "ecs/ComponentCamera.h"
#include "gl/GLContextVersion.h"
#include "render/GBuffer.h"
#include "render/RenderManager.h"
#include "render/Renderer.h"
#include "render/ShaderP.h"
#include "render/passes/AmbientOcclusionPass.h"
#include "render/passes/ScreenPass.h"

#include <glm/matrix.hpp>

#include <algorithm>
#include <cmath>

namespace Engine::epriv {

void Renderer::ssaoPass(GBuffer& gbuffer, Camera& camera, unsigned w, unsigned h) {
    const ComponentCamera* lens = camera.getComponent<ComponentCamera>();
    if (lens == nullptr) return;
    if (m_AmbientOcclusion == nullptr) m_AmbientOcclusion = std::make_unique<AmbientOcclusionPass>();
    if (m_AmbientOcclusion->draw(*this, manager.glState(), gbuffer, *lens, ssao, depthDecoding(camera), w, h))
        m_OcclusionTarget = GBufferType::Misc;
    manager.glState().setColorMask(true, true, true, true);
}

DepthDecoding Renderer::depthDecoding(const Camera& camera) const {
    const ComponentCamera* lens = camera.getComponent<ComponentCamera>();
    const float farPlane = lens ? lens->farPlane : 1.0f;
    DepthDecoding decoding;
    decoding.constants = glm::vec2(std::log2(farPlane + 1.0f), 0.0f);
    return decoding;
}

} // namespace Engine::epriv
