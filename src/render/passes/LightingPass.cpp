// The stencil pass and the lighting passes: every light of the scene added into the `Lighting`
// target, then the image-based ambient term. Light data go to the shaders in the camera-relative
// frame the pixel positions are reconstructed in: positions less the camera body's position,
// and volumes seen through the translation-free view.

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
#include "render/lights/PointLight.h"
#include "render/lights/RodLight.h"
#include "render/lights/SpotLight.h"
#include "render/passes/ScreenPass.h"
#include "resources/Material.h"
#include "resources/Mesh.h"
#include "resources/Texture.h"

#include <GL/glew.h>
#include <glm/geometric.hpp>

namespace Engine::epriv {

namespace {

/// Lights farther than this many volume radii from the camera are skipped.
constexpr float LIGHT_DRAW_DISTANCE_RADII = 1100.0f;

void bindGBufferTexture(GLStateCache& cache, GBuffer& gbuffer, std::uint32_t unit, GBufferType buffer,
                        const char* sampler) {
    cache.bindTextureUnit(unit, GL_TEXTURE_2D, gbuffer.getTexture(buffer).address());
    sendUniform1i(sampler, static_cast<int>(unit));
}

glm::vec4 intensities(const SunLight& light, float w) {
    return {light.ambientIntensity, light.diffuseIntensity, light.specularIntensity, w};
}

float volumeRadius(const PointLight& light) {
    if (light.type == LightType::Rod) return 2.0f * light.cullingRadius + static_cast<const RodLight&>(light).rodLength;
    return light.cullingRadius;
}

} // namespace

void Renderer::stencilPass(GBuffer& gbuffer, unsigned w, unsigned h) {
    GLStateCache& cache = manager.glState();
    cache.setColorMask(false, false, false, false);
    gbuffer.getMainFBO()->bind();
    cache.enable(GLCapability::StencilTest);

    glClear(GL_STENCIL_BUFFER_BIT);
    glStencilMask(0xFFFFFFFF);
    glStencilFunc(GL_ALWAYS, 0, 0);
    glStencilOp(GL_KEEP, GL_INCR_WRAP, GL_INCR_WRAP);

    screenPass(gbuffer, RendererProgram::StencilPass)
        .uniform("Type", 0.0f)
        .input(0, GBufferType::Normal, "gNormalMap")
        .draw(PassSize::full(w, h));

    glStencilMask(0xFFFFFFFF);
    glStencilFunc(GL_NOTEQUAL, 0, 0xFFFFFFFF);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    cache.setColorMask(true, true, true, true);
}

void Renderer::lightingPass(GBuffer& gbuffer, Scene& scene, Camera& camera, unsigned w, unsigned h,
                            bool imageBasedLighting) {
    GLStateCache& cache = manager.glState();
    const ComponentBody* cameraBody = camera.getComponent<ComponentBody>();
    const glm::vec3 cameraPosition = cameraBody ? cameraBody->position() : glm::vec3(0.0f);

    lightProgram()->bind();
    const std::vector<glm::vec4>& materials = Material::materialList;
    sendUniform4fv("materials[0]", materials.data(), static_cast<int>(std::min<std::size_t>(materials.size(), 255)));
    sendUniform4f("ScreenData", 0.0f, gamma, static_cast<float>(w), static_cast<float>(h));
    bindGBufferTexture(cache, gbuffer, 0, GBufferType::Diffuse, "gDiffuseMap");
    bindGBufferTexture(cache, gbuffer, 1, GBufferType::Normal, "gNormalMap");
    bindGBufferTexture(cache, gbuffer, 2, GBufferType::Misc, "gMiscMap");
    bindGBufferTexture(cache, gbuffer, 3, GBufferType::Depth, "gDepthMap");
    bindGBufferTexture(cache, gbuffer, 4, GBufferType::Bloom, "gSSAOMap");

    Mesh& sphere = *builtinMesh(BuiltinMesh::Icosphere);
    for (PointLight* light : scene.pointLights()) drawLightVolume(*light, camera, cameraPosition, sphere);
    Mesh& cone = *builtinMesh(BuiltinMesh::Cone);
    for (SpotLight* light : scene.spotLights()) drawLightVolume(*light, camera, cameraPosition, cone);
    Mesh& cylinder = *builtinMesh(BuiltinMesh::Cylinder);
    for (RodLight* light : scene.rodLights()) drawLightVolume(*light, camera, cameraPosition, cylinder);

    for (SunLight* light : scene.sunLights())
        if (light->active) drawFullscreenLight(*light, cameraPosition, w, h);
    for (DirectionalLight* light : scene.directionalLights())
        if (light->active) drawFullscreenLight(*light, cameraPosition, w, h);

    if (imageBasedLighting) {
        const GpuPassScope timed(m_Profiler, GpuPass::ImageBasedLight);
        imageBasedPass(gbuffer, scene, w, h);
    }
    cache.disable(GLCapability::StencilTest);
}

void Renderer::drawLightVolume(PointLight& light, Camera& camera, const glm::vec3& cameraPosition, Mesh& volume) {
    // A light that reaches nothing (radius 0) draws nothing, whatever its kind.
    if (!light.active || !(light.cullingRadius > 0.0f)) return;
    const float r = volumeRadius(light);
    if (r <= 0.0f) return;
    const ComponentCamera* lens = camera.getComponent<ComponentCamera>();
    if (lens == nullptr) return;
    const glm::vec3 position = light.position();
    if (lens->sphereIntersectTest(position, r) == 0) return;
    const float distance = glm::distance(cameraPosition, position);
    if (distance > r * LIGHT_DRAW_DISTANCE_RADII) return;

    GLStateCache& cache = manager.glState();
    const glm::vec3 relative = position - cameraPosition;
    const glm::vec3 forward = light.forward();
    const glm::vec3 color(light.color);
    const auto model = static_cast<float>(light.attenuationModel);
    float vertexType = 1.0f;
    switch (light.type) {
    case LightType::Spot: {
        const auto& spot = static_cast<const SpotLight&>(light);
        sendUniform4f("LightDataA", intensities(light, forward.x));
        sendUniform4f("LightDataB", forward.y, forward.z, light.constant, light.linear);
        sendUniform4f("LightDataC", glm::vec4(light.exponent, relative));
        sendUniform4f("LightDataD", glm::vec4(color, 3.0f));
        sendUniform4f("LightDataE", spot.cutoff, spot.outerCutoff, model, 0.0f);
        sendUniform2f("VertexShaderData", spot.coneAngle(), light.cullingRadius);
        vertexType = 2.0f;
        break;
    }
    case LightType::Rod: {
        const auto& rod = static_cast<const RodLight&>(light);
        const glm::vec3 a = relative + forward * (rod.rodLength * 0.5f);
        const glm::vec3 b = relative - forward * (rod.rodLength * 0.5f);
        sendUniform4f("LightDataA", intensities(light, a.x));
        sendUniform4f("LightDataB", a.y, a.z, light.constant, light.linear);
        sendUniform4f("LightDataC", glm::vec4(light.exponent, b));
        sendUniform4f("LightDataD", glm::vec4(color, 4.0f));
        sendUniform4f("LightDataE", rod.rodLength, 0.0f, model, 0.0f);
        break;
    }
    default:
        sendUniform4f("LightDataA", intensities(light, 0.0f));
        sendUniform4f("LightDataB", 0.0f, 0.0f, light.constant, light.linear);
        sendUniform4f("LightDataC", glm::vec4(light.exponent, relative));
        sendUniform4f("LightDataD", glm::vec4(color, static_cast<float>(light.type)));
        sendUniform4f("LightDataE", 0.0f, 0.0f, model, 0.0f);
        break;
    }
    sendUniform1f("Type", vertexType);
    const ComponentBody* body = light.getComponent<ComponentBody>();
    sendUniformMatrix4("Model", body ? body->modelMatrix() : glm::mat4(1.0f));
    sendUniformMatrix4("VP", lens->projectionMatrix * lens->viewMatrixNoTranslation);
    cache.enable(GLCapability::DepthTest);

    // From inside the volume its near side lies behind the camera: draw the far side where it
    // is behind the scene instead.
    const bool inside = distance <= r;
    if (inside) {
        cache.setCullFront(true);
        cache.setDepthFunc(GL_GEQUAL);
    }
    volume.bind();
    volume.draw();
    volume.unbind();
    cache.setCullFront(false);
    cache.setDepthFunc(GL_LEQUAL);
    if (light.type == LightType::Spot || light.type == LightType::Rod) sendUniform1f("Type", 0.0f);
    cache.disable(GLCapability::DepthTest);
}

void Renderer::drawFullscreenLight(SunLight& light, const glm::vec3& cameraPosition, unsigned w, unsigned h) {
    const glm::vec3 color(light.color);
    if (light.type == LightType::Directional) {
        // The shader takes the direction towards the light; the light shines along forward.
        const glm::vec3 towardsLight = -light.forward();
        sendUniform4f("LightDataA", intensities(light, towardsLight.x));
        sendUniform4f("LightDataB", towardsLight.y, towardsLight.z, 0.0f, 0.0f);
        sendUniform4f("LightDataD", glm::vec4(color, 2.0f));
    } else {
        sendUniform4f("LightDataA", intensities(light, 0.0f));
        sendUniform4f("LightDataC", glm::vec4(0.0f, light.position() - cameraPosition));
        sendUniform4f("LightDataD", glm::vec4(color, static_cast<float>(light.type)));
    }
    sendUniform1f("Type", 0.0f);
    drawFullscreenTriangle(manager.glState(), *m_ScreenTriangle, w, h);
}

void Renderer::imageBasedPass(GBuffer& gbuffer, Scene& scene, unsigned w, unsigned h) {
    GLStateCache& cache = manager.glState();
    program(RendererProgram::DeferredLightGI)->bind();
    const std::vector<glm::vec4>& materials = Material::materialList;
    sendUniform4fv("materials[0]", materials.data(), static_cast<int>(std::min<std::size_t>(materials.size(), 255)));
    sendUniform4f("ScreenData", imageBasedLight.packed(), gamma, static_cast<float>(w), static_cast<float>(h));
    bindGBufferTexture(cache, gbuffer, 0, GBufferType::Diffuse, "gDiffuseMap");
    bindGBufferTexture(cache, gbuffer, 1, GBufferType::Normal, "gNormalMap");
    bindGBufferTexture(cache, gbuffer, 2, GBufferType::Depth, "gDepthMap");
    bindGBufferTexture(cache, gbuffer, 3, GBufferType::Bloom, "gSSAOMap");

    const Skybox* skybox = scene.skybox();
    if (skybox != nullptr && skybox->irradianceMap() != 0 && skybox->prefilterMap() != 0) {
        cache.bindTextureUnit(4, GL_TEXTURE_CUBE_MAP, skybox->irradianceMap());
        cache.bindTextureUnit(5, GL_TEXTURE_CUBE_MAP, skybox->prefilterMap());
    } else {
        // Without a sky there is no ambient light: black maps.
        cache.bindTextureUnit(4, GL_TEXTURE_2D, blackTexture()->address());
        cache.bindTextureUnit(5, GL_TEXTURE_2D, blackTexture()->address());
    }
    sendUniform1i("irradianceMap", 4);
    sendUniform1i("prefilterMap", 5);
    cache.bindTextureUnit(6, GL_TEXTURE_2D, brdfLookupTexture()->address());
    sendUniform1i("brdfLUT", 6);
    drawFullscreenTriangle(cache, *m_ScreenTriangle, w, h);
}

} // namespace Engine::epriv
