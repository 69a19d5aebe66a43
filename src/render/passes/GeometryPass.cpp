#include "render/passes/GeometryPass.h"

#include "ecs/Camera.h"
#include "ecs/ComponentCamera.h"
#include "ecs/Scene.h"
#include "gl/UniformSetters.h"
#include "render/GpuPassProfiler.h"
#include "render/InstanceBuffer.h"
#include "render/RenderGraphDrawing.h"
#include "render/Renderer.h"
#include "render/ShaderP.h"
#include "render/Skybox.h"
#include "render/SkyboxCube.h"
#include "render/passes/FrameContext.h"
#include "resources/Material.h"

#include <GL/glew.h>

namespace Engine::epriv {

namespace {

constexpr unsigned STAGE_GEOMETRY = 0;
constexpr unsigned STAGE_GEOMETRY_SORTED = 1;
constexpr unsigned STAGE_FORWARD = 2;
constexpr unsigned STAGE_FORWARD_SORTED = 3;

// `instances` null: one draw per instance. Otherwise the plain instances are drawn instanced,
// their model matrices relative to `origin`.
void drawStage(Scene& scene, unsigned stage, const glm::vec3& origin = glm::vec3(0.0f), InstanceBuffer* instances = nullptr) {
    for (const auto& node : scene.renderGraph(stage)) {
        if (instances != nullptr) prepareRenderGraphNode(*node, origin);
        drawRenderGraphNode(*node, instances);
    }
}

// As drawStage, each node sorted by distance from `cameraPosition` first.
void sortAndDrawStage(Scene& scene, unsigned stage, const glm::vec3& cameraPosition,
                      const glm::vec3& origin = glm::vec3(0.0f), InstanceBuffer* instances = nullptr) {
    for (const auto& node : scene.renderGraph(stage)) {
        node->sort(cameraPosition);
        if (instances != nullptr) prepareRenderGraphNode(*node, origin);
        drawRenderGraphNode(*node, instances);
    }
}

} // namespace

void GeometryPass::draw(FrameContext& frame) {
    Renderer& renderer = frame.renderer;
    // A relinked program lost the uniforms the current material had set.
    if (renderer.updateGeometryInputs(frame.scene)) Material::forgetCurrent();
    beginPass(frame, declaration);
    const glm::vec3& background = frame.scene.getBackgroundColor();
    const GLfloat backgroundColor[4] = {background.r, background.g, background.b, 1.0f};
    glClearBufferfv(GL_COLOR, 0, backgroundColor);
    if (renderer.godRays.enabled) glClearBufferfv(GL_COLOR, 2, renderer.godRays.clearColor.data());

    // Instanced draws carry model matrices relative to the position the shaders subtract: the
    // one in the camera block (CameraInfo3), which a render that is not the main one leaves as it
    // was.
    InstanceBuffer* instances =
        renderer.instancing && renderer.cameraBuffer() != nullptr ? &renderer.instanceBuffer() : nullptr;
    const glm::vec3 origin = renderer.cameraBlockPosition();
    drawStage(frame.scene, STAGE_GEOMETRY, origin, instances);
    {
        const GpuPassScope timed(frame.profiler, GpuPass::Sky);
        SkyPass::draw(frame);
    }
    beginPass(frame, sortedStage);
    sortAndDrawStage(frame.scene, STAGE_GEOMETRY_SORTED, frame.cameraPosition, origin, instances);
}

void SkyPass::draw(FrameContext& frame) {
    const ComponentCamera* lens = frame.camera.getComponent<ComponentCamera>();
    SkyboxCube* cube = frame.renderer.skyboxCube();
    if (lens == nullptr || cube == nullptr) return;
    glm::mat4 view = lens->viewMatrix;
    view[3] = glm::vec4(0.0f, 0.0f, 0.0f, 1.0f);
    const glm::mat4 viewProjection = lens->projectionMatrix * view;

    const Skybox* skybox = frame.scene.skybox();
    if (skybox != nullptr && skybox->environmentMap() != 0 && skybox->backgroundShown()) {
        beginPass(frame, declaration);
        frame.renderer.program(RendererProgram::DeferredSkybox)->bind();
        bindPassInputs(frame, declaration.inputs);
        sendUniformMatrix4("VP", viewProjection);
    } else {
        beginPass(frame, plain);
        frame.renderer.program(RendererProgram::DeferredSkyboxFake)->bind();
        sendUniformMatrix4("VP", viewProjection);
        sendUniform4f("Color", glm::vec4(frame.scene.getBackgroundColor(), 1.0f));
    }
    cube->render();
}

void ForwardPass::draw(FrameContext& frame) {
    // The lighting passes took the material texture units over.
    Material::forgetCurrent();
    beginPass(frame, declaration);
    drawStage(frame.scene, STAGE_FORWARD);
    sortAndDrawStage(frame.scene, STAGE_FORWARD_SORTED, frame.cameraPosition);
}

} // namespace Engine::epriv
