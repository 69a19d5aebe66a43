// The geometry pass, the sky and the forward stages: everything drawn from the scene's render
// graphs, and the camera data their shaders read.

#include "core/EngineGlobals.h"
#include "ecs/Camera.h"
#include "ecs/ComponentBody.h"
#include "ecs/ComponentCamera.h"
#include "ecs/Scene.h"
#include "render/GBuffer.h"
#include "render/GpuPassProfiler.h"
#include "render/RenderGraphDrawing.h"
#include "render/RenderManager.h"
#include "render/Renderer.h"
#include "render/ShaderP.h"
#include "render/Skybox.h"
#include "render/SkyboxCube.h"
#include "resources/Material.h"
#include "render/UniformBufferObject.h"
#include "gl/UniformSetters.h"

#include <GL/glew.h>
#include <glm/gtc/type_ptr.hpp>
#include <glm/matrix.hpp>

#include <cstring>

namespace Engine::epriv {

namespace {

constexpr unsigned STAGE_GEOMETRY = 0;
constexpr unsigned STAGE_GEOMETRY_SORTED = 1;
constexpr unsigned STAGE_FORWARD = 2;
constexpr unsigned STAGE_FORWARD_SORTED = 3;

glm::vec3 cameraPositionOf(const Camera& camera) {
    const ComponentBody* body = camera.getComponent<ComponentBody>();
    return body ? body->position() : glm::vec3(0.0f);
}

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

void Renderer::clearTextureUnits() {
    // The current material's textures go with the bindings: it must bind again when next used.
    Material::forgetCurrent();
    GLStateCache& cache = manager.glState();
    for (std::uint32_t unit = 0; unit < 9; ++unit) {
        cache.bindTextureUnit(unit, GL_TEXTURE_2D, 0);
        cache.bindTextureUnit(unit, GL_TEXTURE_CUBE_MAP, 0);
    }
}

void Renderer::uploadCameraBlock(Camera& camera) {
    const ComponentCamera* lens = camera.getComponent<ComponentCamera>();
    if (lens == nullptr || m_CameraBuffer == nullptr) return;
    // The scene is drawn relative to the camera: the view has no translation, and the shaders
    // take the camera's world position from CameraInfo3 to remove it from every model matrix.
    const glm::mat4& view = lens->viewMatrixNoTranslation;
    const glm::mat4& projection = lens->projectionMatrix;
    const glm::mat4 viewProjection = projection * view;
    const glm::vec3 position = cameraPositionOf(camera);
    const std::array<glm::mat4, 6> matrices{view,           projection,          viewProjection,
                                            glm::inverse(view), glm::inverse(projection), glm::inverse(viewProjection)};
    const std::array<glm::vec4, 3> infos{glm::vec4(0.001f, 0.001f, 0.001f, lens->nearPlane),
                                         glm::vec4(view[0][2], view[1][2], view[2][2], lens->farPlane),
                                         glm::vec4(position, 0.0f)};
    static_assert(sizeof(matrices) + sizeof(infos) == sizeof(m_CameraStaging));
    std::memcpy(m_CameraStaging.data(), matrices.data(), sizeof(matrices));
    std::memcpy(m_CameraStaging.data() + sizeof(matrices), infos.data(), sizeof(infos));
    m_CameraBuffer->update(m_CameraStaging.data());
}

glm::vec3 Renderer::cameraBlockPosition() const {
    // CameraInfo3, after the six matrices and the two other infos.
    float xyz[3];
    std::memcpy(xyz, m_CameraStaging.data() + 6 * sizeof(glm::mat4) + 2 * sizeof(glm::vec4), sizeof(xyz));
    return {xyz[0], xyz[1], xyz[2]};
}

void Renderer::geometryPass(GBuffer& gbuffer, Scene& scene, Camera& camera) {
    GLStateCache& cache = manager.glState();
    // A relinked program lost the uniforms the current material had set.
    if (m_Programs.updateGeometryInputs(scene)) Material::forgetCurrent();
    gbuffer.start({GBufferType::Diffuse, GBufferType::Normal, GBufferType::Misc}, "RGBA", true);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    cache.setDepthFunc(GL_LEQUAL);
    const glm::vec3& background = scene.getBackgroundColor();
    const GLfloat backgroundColor[4] = {background.r, background.g, background.b, 1.0f};
    glClearBufferfv(GL_COLOR, 0, backgroundColor);
    if (godRays.enabled) glClearBufferfv(GL_COLOR, 2, godRays.clearColor.data());

    cache.enable(GLCapability::DepthTest);
    cache.enable(GLCapability::DepthMask);
    cache.enableBlend(0);
    cache.setBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

    // Instanced draws carry model matrices relative to the position the shaders subtract: the
    // one in the camera block (CameraInfo3), which a render that is not the main one leaves as it
    // was.
    InstanceBuffer* instances = instancing && m_CameraBuffer != nullptr ? &m_Instances : nullptr;
    const glm::vec3 origin = cameraBlockPosition();
    drawStage(scene, STAGE_GEOMETRY, origin, instances);
    // The sky writes only colour and normal: Misc keeps its clear value there, the light that the
    // sky gives the god rays.
    gbuffer.start({GBufferType::Diffuse, GBufferType::Normal}, "RGBA", true);
    {
        const GpuPassScope timed(m_Profiler, GpuPass::Sky);
        skyPass(scene, camera);
    }
    gbuffer.start({GBufferType::Diffuse, GBufferType::Normal, GBufferType::Misc}, "RGBA", true);
    sortAndDrawStage(scene, STAGE_GEOMETRY_SORTED, cameraPositionOf(camera), origin, instances);
}

void Renderer::skyPass(Scene& scene, Camera& camera) {
    const ComponentCamera* lens = camera.getComponent<ComponentCamera>();
    if (lens == nullptr || m_SkyboxCube == nullptr) return;
    glm::mat4 view = lens->viewMatrix;
    view[3] = glm::vec4(0.0f, 0.0f, 0.0f, 1.0f);
    const glm::mat4 viewProjection = lens->projectionMatrix * view;

    const Skybox* skybox = scene.skybox();
    if (skybox != nullptr && skybox->environmentMap() != 0 && skybox->backgroundShown()) {
        ShaderP* sky = program(RendererProgram::DeferredSkybox);
        sky->bind();
        sendUniformMatrix4("VP", viewProjection);
        manager.glState().bindTextureUnit(0, GL_TEXTURE_CUBE_MAP, skybox->environmentMap());
        sendUniform1i("Texture", 0);
    } else {
        ShaderP* sky = program(RendererProgram::DeferredSkyboxFake);
        sky->bind();
        sendUniformMatrix4("VP", viewProjection);
        sendUniform4f("Color", glm::vec4(scene.getBackgroundColor(), 1.0f));
    }
    m_SkyboxCube->render();
}

void Renderer::forwardPass(GBuffer& gbuffer, Scene& scene, Camera& camera) {
    // The lighting passes took the material texture units over.
    Material::forgetCurrent();
    gbuffer.start(GBufferType::Diffuse, "RGBA", true);
    drawStage(scene, STAGE_FORWARD);
    sortAndDrawStage(scene, STAGE_FORWARD_SORTED, cameraPositionOf(camera));
}

} // namespace Engine::epriv
