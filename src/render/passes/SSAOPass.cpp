// Screen-space ambient occlusion: occlusion from the normals and depth of the geometry pass into
// the alpha of `Bloom` at half size, then a separable blur that ping-pongs between the alphas of
// `Bloom` and `GodRays`. The lighting passes darken ambient light by it.

#include "core/EngineWindow.h"
#include "ecs/Camera.h"
#include "ecs/ComponentCamera.h"
#include "gl/GLContextVersion.h"
#include "render/GBuffer.h"
#include "render/RenderManager.h"
#include "render/Renderer.h"
#include "render/ShaderP.h"
#include "render/passes/ScreenPass.h"

#include <glm/matrix.hpp>

#include <algorithm>

namespace Engine::epriv {

void Renderer::ssaoPass(GBuffer& gbuffer, Camera& camera, unsigned w, unsigned h) {
    // Drawn with the blending the geometry pass left (source alpha over the cleared alpha), so
    // the target receives the square of the shader's occlusion.
    const PassSize small = PassSize::half(w, h);
    ScreenPass pass = screenPass(gbuffer, RendererProgram::DeferredSSAO);
    if (glslVersion < 140) sendCameraUniforms(camera);
    pass.uniform("ScreenSize", glm::vec2(static_cast<float>(small.width), static_cast<float>(small.height)))
        .uniform("SSAOInfo", glm::vec4(ssao.radius, ssao.intensity, ssao.bias, ssao.scale))
        .uniform("SSAOInfoA", glm::ivec4(0, 0, std::clamp(ssao.samples, 0, SSAOSettings::MAX_SAMPLES),
                                         static_cast<int>(BuiltinResources::SSAO_NOISE_SIZE)))
        .input(0, GBufferType::Normal, "gNormalMap")
        .input(1, ssao.noiseTexture, "gRandomMap")
        .input(2, GBufferType::Depth, "gDepthMap")
        .draw(small);

    if (!ssao.blurEnabled) return;
    manager.glState().disableBlend(0);
    for (int i = 0; i < ssao.blurPasses; ++i) {
        gbuffer.start(GBufferType::GodRays, "A", false);
        ssaoBlurPass(gbuffer, GBufferType::Bloom, BlurDirection::Horizontal, w, h);
        gbuffer.start(GBufferType::Bloom, "A", false);
        ssaoBlurPass(gbuffer, GBufferType::GodRays, BlurDirection::Vertical, w, h);
    }
}

void Renderer::ssaoBlurPass(GBuffer& gbuffer, GBufferType source, BlurDirection direction, unsigned w, unsigned h) {
    const bool horizontal = direction == BlurDirection::Horizontal;
    // The step is one window pixel times the radius: the blur reads the small target by the
    // window's resolution.
    screenPass(gbuffer, RendererProgram::DeferredBlurSSAO)
        .uniform("strengthModifier", ssao.blurStrength)
        .uniform("Resolution", glm::ivec2(static_cast<int>(w), static_cast<int>(h)))
        .uniform("Data", glm::vec4(ssao.blurRadius, 0.0f, horizontal ? 1.0f : 0.0f, horizontal ? 0.0f : 1.0f))
        .input(0, source, "image")
        .draw(PassSize::half(w, h));
}

void Renderer::sendCameraUniforms(Camera& camera) {
    const ComponentCamera* lens = camera.getComponent<ComponentCamera>();
    if (lens == nullptr) return;
    const glm::mat4& view = lens->viewMatrixNoTranslation;
    const glm::mat4& projection = lens->projectionMatrix;
    sendUniformMatrix4("CameraInvViewProj", glm::inverse(projection * view));
    sendUniformMatrix4("CameraInvProj", glm::inverse(projection));
    sendUniform4f("CameraInfo1", 0.001f, 0.001f, 0.001f, lens->nearPlane);
    sendUniform4f("CameraInfo2", view[0][2], view[1][2], view[2][2], lens->farPlane);
}

} // namespace Engine::epriv
