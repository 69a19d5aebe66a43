/*
 * Adds up the frame's lights in the lighting target. Point, spot and rod lights go through the
 * tiled path or, when that is unavailable or fails, are drawn one by one as meshes; sun and
 * directional lights are then drawn full-screen on either path, followed by the image-based light
 * where the scene has it. The helpers send uniforms to whichever program is bound, so each bind
 * must come before the sends that rely on it.
 */
#include "render/passes/LightingPass.h"

#include "core/EngineGlobals.h"
#include "ecs/Camera.h"
#include "ecs/ComponentBody.h"
#include "ecs/ComponentCamera.h"
#include "ecs/Scene.h"
#include "render/FramebufferObject.h"
#include "render/GBuffer.h"
#include "render/GpuPassProfiler.h"
#include "render/RenderManager.h"
#include "render/Renderer.h"
#include "render/ShaderP.h"
#include "render/Skybox.h"
#include "gl/UniformSetters.h"
#include "render/lights/DirectionalLight.h"
#include "render/lights/LightVolumeData.h"
#include "render/lights/PointLight.h"
#include "render/lights/RodLight.h"
#include "render/lights/SpotLight.h"
#include "render/passes/FrameContext.h"
#include "render/passes/ScreenPass.h"
#include "render/passes/TiledLightingPass.h"
#include "gl/GLContextVersion.h"
#include "resources/Material.h"
#include "resources/Mesh.h"
#include "resources/Texture.h"

#include <GL/glew.h>
#include <glm/geometric.hpp>

namespace Engine::epriv {

namespace {

// The fourth component is free for the caller; a directional light carries the x of its direction
// there.
glm::vec4 intensities(const SunLight& light, float w) {
    return {light.ambientIntensity, light.diffuseIntensity, light.specularIntensity, w};
}

void drawLightVolume(FrameContext& frame, PointLight& light, Mesh& volume) {
    const ComponentCamera* lens = frame.camera.getComponent<ComponentCamera>();
    const glm::vec3& cameraPosition = frame.cameraPosition;
    if (lens == nullptr || !lightVolumeDrawn(light, *lens, cameraPosition)) return;
    const float r = lightCullingRadius(light);
    const float distance = glm::distance(cameraPosition, light.position());

    const LightVolumeData packed = packLightVolume(light, cameraPosition);
    sendUniform4f("LightDataA", packed.data[0]);
    sendUniform4f("LightDataB", packed.data[1]);
    sendUniform4f("LightDataC", packed.data[2]);
    sendUniform4f("LightDataD", packed.data[3]);
    sendUniform4f("LightDataE", packed.data[4]);
    if (light.type == LightType::Spot) sendUniform2f("VertexShaderData", packed.vertexShaderData.x, packed.vertexShaderData.y);
    sendUniform1f("Type", packed.vertexType);
    const ComponentBody* body = light.getComponent<ComponentBody>();
    // A light without a body gets the identity matrix.
    sendUniformMatrix4("Model", body ? body->modelMatrix() : glm::mat4(1.0f));
    // The view matrix leaves out the camera's translation, because the light data is packed
    // relative to the camera position.
    sendUniformMatrix4("VP", lens->projectionMatrix * lens->viewMatrixNoTranslation);

    // The state depends on whether the camera is within the light's culling radius. With r = 10, a
    // distance of exactly 10 still counts as inside.
    frame.cache.apply(distance <= r ? LightingPass::volumeInside : LightingPass::volumeOutside);
    volume.bind();
    volume.draw();
    volume.unbind();
    // Uniforms keep their value in the program, so this stops a spot or rod setting from reaching
    // a later draw.
    if (light.type == LightType::Spot || light.type == LightType::Rod) sendUniform1f("Type", 0.0f);
}

void drawFullscreenLight(FrameContext& frame, SunLight& light) {
    const glm::vec3 color(light.color);
    if (light.type == LightType::Directional) {
        // The shader takes the direction towards the light; the light shines along forward.
        const glm::vec3 towardsLight = -light.forward();
        // The direction is split over two uniforms: x in the last component of A, y and z in the
        // first two of B. A light shining straight down, forward (0, -1, 0), sends 0, then 1 and
        // 0.
        sendUniform4f("LightDataA", intensities(light, towardsLight.x));
        sendUniform4f("LightDataB", towardsLight.y, towardsLight.z, 0.0f, 0.0f);
        sendUniform4f("LightDataD", glm::vec4(color, 2.0f));
    } else {
        sendUniform4f("LightDataA", intensities(light, 0.0f));
        // The position is relative to the camera and sits in the last three components: a light at
        // x = 103 seen from x = 100 sends 3 in the second one.
        sendUniform4f("LightDataC", glm::vec4(0.0f, light.position() - frame.cameraPosition));
        sendUniform4f("LightDataD", glm::vec4(color, static_cast<float>(light.type)));
    }
    sendUniform1f("Type", 0.0f);
    frame.cache.apply(LIGHT_STATE);
    drawFullscreenTriangle(frame.cache, *frame.renderer.screenTriangle(), frame.width, frame.height);
}

} // namespace

// Needs the receiving program bound, and must run once for each program that reads the list, since
// uniforms are stored per program. Entries past `MAX_MATERIALS` are not sent.
void sendMaterials() {
    const std::vector<glm::vec4>& materials = Material::materialList;
    sendUniform4fv("materials[0]", materials.data(),
                   static_cast<int>(std::min<std::size_t>(materials.size(), Material::MAX_MATERIALS)));
}

void StencilPass::draw(FrameContext& frame) {
    beginPass(frame, declaration);
    ScreenPass(frame, declaration, *frame.renderer.program(RendererProgram::StencilPass))
        .uniform("Type", 0.0f)
        .draw();
}

void LightingPass::draw(FrameContext& frame) {
    Renderer& renderer = frame.renderer;
    beginPass(frame, declaration);
    renderer.lightProgram()->bind();
    sendMaterials();
    sendUniform4f("ScreenData", 0.0f, renderer.gamma, static_cast<float>(frame.width), static_cast<float>(frame.height));
    bindPassInputs(frame, declaration.inputs);

    // A replaced light stage reaches only the volumes' programs: the tiled ones are built from
    // the built-in light code.
    bool tiled = renderer.lightShading == LightShading::Tiled && TiledLightingPass::available(glslVersion) &&
                 !renderer.lightStagesReplaced();
    if (tiled) {
        // The tiled path reports whether it drew the lights; false sends them through the mesh
        // loops below, so they are drawn by one path or the other.
        tiled = renderer.tiledLighting().draw(frame);
        // Rebound whatever the result, because both the mesh loops and the full-screen lights send
        // to this program. Its materials and `ScreenData` from above are still stored in it.
        renderer.lightProgram()->bind();
    }
    if (!tiled) {
        Mesh& sphere = *renderer.builtinMesh(BuiltinMesh::Icosphere);
        for (PointLight* light : frame.scene.pointLights()) drawLightVolume(frame, *light, sphere);
        Mesh& cone = *renderer.builtinMesh(BuiltinMesh::Cone);
        for (SpotLight* light : frame.scene.spotLights()) drawLightVolume(frame, *light, cone);
        Mesh& cylinder = *renderer.builtinMesh(BuiltinMesh::Cylinder);
        for (RodLight* light : frame.scene.rodLights()) drawLightVolume(frame, *light, cylinder);
    }

    // Inactive lights are filtered here because `drawFullscreenLight` makes no such check.
    for (SunLight* light : frame.scene.sunLights())
        if (light->active) drawFullscreenLight(frame, *light);
    for (DirectionalLight* light : frame.scene.directionalLights())
        if (light->active) drawFullscreenLight(frame, *light);

    // Without a sky's irradiance and prefiltered maps the ambient term samples black and adds
    // exactly nothing: the full-screen pass is skipped.
    if (renderer.addsImageBasedLight(frame.scene, frame.mainRender)) {
        const GpuPassScope timed(frame.profiler, GpuPass::ImageBasedLight);
        ImageBasedLightPass::draw(frame);
    }
}

void ImageBasedLightPass::draw(FrameContext& frame) {
    Renderer& renderer = frame.renderer;
    beginPass(frame, declaration);
    // Constructed before `sendMaterials` so that the materials reach this pass's program and not
    // the light program bound earlier.
    ScreenPass pass(frame, declaration, *renderer.program(RendererProgram::DeferredLightGI));
    sendMaterials();
    // The designed pipeline raises the ambient light to 1 / gamma; the linear one keeps it linear.
    const float ambientGamma = renderer.colorPipeline == ColorPipeline::Linear ? 1.0f : renderer.gamma;
    pass.uniform("ScreenData", glm::vec4(renderer.imageBasedLight.packed(), ambientGamma,
                                         static_cast<float>(frame.width), static_cast<float>(frame.height)))
        .draw();
}

} // namespace Engine::epriv
