#include "render/passes/SSAOPass.h"

#include "core/EngineWindow.h"
#include "ecs/Camera.h"
#include "ecs/ComponentCamera.h"
#include "gl/GLContextVersion.h"
#include "gl/UniformSetters.h"
#include "render/Renderer.h"
#include "render/ShaderP.h"
#include "render/passes/FrameContext.h"
#include "render/passes/ScreenPass.h"

#include <glm/matrix.hpp>

#include <algorithm>

namespace Engine::epriv {

namespace {

/// The camera data of the SSAO shader as plain uniforms, for GLSL without uniform blocks.
void sendCameraUniforms(Camera& camera) {
    const ComponentCamera* lens = camera.getComponent<ComponentCamera>();
    if (lens == nullptr) return;
    const glm::mat4& view = lens->viewMatrixNoTranslation;
    const glm::mat4& projection = lens->projectionMatrix;
    sendUniformMatrix4("CameraInvViewProj", glm::inverse(projection * view));
    sendUniformMatrix4("CameraInvProj", glm::inverse(projection));
    sendUniform4f("CameraInfo1", 0.001f, 0.001f, 0.001f, lens->nearPlane);
    sendUniform4f("CameraInfo2", view[0][2], view[1][2], view[2][2], lens->farPlane);
}

} // namespace

void SSAOPass::draw(FrameContext& frame) {
    const SSAOSettings& ssao = frame.renderer.ssao;
    beginPass(frame, declaration);
    ScreenPass pass(frame, declaration, *frame.renderer.program(RendererProgram::DeferredSSAO));
    if (glslVersion < 140) sendCameraUniforms(frame.camera);
    const PassSize small = pass.size();
    pass.uniform("ScreenSize", glm::vec2(static_cast<float>(small.width), static_cast<float>(small.height)))
        .uniform("SSAOInfo", glm::vec4(ssao.radius, ssao.intensity, ssao.bias, ssao.scale))
        .uniform("SSAOInfoA", glm::ivec4(0, 0, std::clamp(ssao.samples, 0, SSAOSettings::MAX_SAMPLES),
                                         static_cast<int>(BuiltinResources::SSAO_NOISE_SIZE)))
        .draw();

    if (!ssao.blurEnabled) return;
    for (int i = 0; i < ssao.blurPasses; ++i) {
        SSAOBlurPass::draw(frame, BlurDirection::Horizontal);
        SSAOBlurPass::draw(frame, BlurDirection::Vertical);
    }
}

void SSAOBlurPass::draw(FrameContext& frame, BlurDirection direction) {
    const SSAOSettings& ssao = frame.renderer.ssao;
    const bool isHorizontal = direction == BlurDirection::Horizontal;
    const PassDeclaration& half = isHorizontal ? horizontal : vertical;
    // The step is one window pixel times the radius: the blur reads the small target by the
    // window's resolution.
    beginPass(frame, half);
    ScreenPass(frame, half, *frame.renderer.program(RendererProgram::DeferredBlurSSAO))
        .uniform("strengthModifier", ssao.blurStrength)
        .uniform("Resolution", glm::ivec2(static_cast<int>(frame.width), static_cast<int>(frame.height)))
        .uniform("Data", glm::vec4(ssao.blurRadius, 0.0f, isHorizontal ? 1.0f : 0.0f, isHorizontal ? 0.0f : 1.0f))
        .draw();
}

} // namespace Engine::epriv
