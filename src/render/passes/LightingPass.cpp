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
#include "render/lights/LightVolumeData.h"
#include "render/lights/PointLight.h"
#include "render/lights/RodLight.h"
#include "render/lights/SpotLight.h"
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

void bindGBufferTexture(GLStateCache& cache, GBuffer& gbuffer, std::uint32_t unit, GBufferType buffer,
                        const char* sampler) {
    cache.bindTextureUnit(unit, GL_TEXTURE_2D, gbuffer.getTexture(buffer).address());
    sendUniform1i(sampler, static_cast<int>(unit));
}

glm::vec4 intensities(const SunLight& light, float w) {
    return {light.ambientIntensity, light.diffuseIntensity, light.specularIntensity, w};
}

} // namespace

void Renderer::stencilPass(GBuffer& gbuffer, unsigned w, unsigned h) {
    GLStateCache& cache = manager.glState();
    cache.setColorMask(false, false, false, false);
    gbuffer.getMainFBO()->bind();
    cache.enable(GLCapability::StencilTest);

    glClear(GL_STENCIL_BUFFER_BIT);
    cache.setStencilMask(0xFFFFFFFF);
    cache.setStencilFunc(GL_ALWAYS, 0, 0);
    cache.setStencilOp(GL_KEEP, GL_INCR_WRAP, GL_INCR_WRAP);

    screenPass(gbuffer, RendererProgram::StencilPass)
        .uniform("Type", 0.0f)
        .input(0, GBufferType::Normal, "gNormalMap")
        .draw(PassSize::full(w, h));

    cache.setStencilMask(0xFFFFFFFF);
    cache.setStencilFunc(GL_NOTEQUAL, 0, 0xFFFFFFFF);
    cache.setStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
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

    bool tiled = lightShading == LightShading::Tiled && TiledLightingPass::available(glslVersion);
    if (tiled) {
        if (m_TiledLighting == nullptr) m_TiledLighting = std::make_unique<TiledLightingPass>();
        tiled = m_TiledLighting->draw(*this, cache, gbuffer, scene, camera, cameraPosition, w, h);
        lightProgram()->bind();
    }
    if (!tiled) {
        Mesh& sphere = *builtinMesh(BuiltinMesh::Icosphere);
        for (PointLight* light : scene.pointLights()) drawLightVolume(*light, camera, cameraPosition, sphere);
        Mesh& cone = *builtinMesh(BuiltinMesh::Cone);
        for (SpotLight* light : scene.spotLights()) drawLightVolume(*light, camera, cameraPosition, cone);
        Mesh& cylinder = *builtinMesh(BuiltinMesh::Cylinder);
        for (RodLight* light : scene.rodLights()) drawLightVolume(*light, camera, cameraPosition, cylinder);
    }

    for (SunLight* light : scene.sunLights())
        if (light->active) drawFullscreenLight(*light, cameraPosition, w, h);
    for (DirectionalLight* light : scene.directionalLights())
        if (light->active) drawFullscreenLight(*light, cameraPosition, w, h);

    // Without a sky's irradiance and prefiltered maps the ambient term samples black and adds
    // exactly nothing: the full-screen pass is skipped.
    if (addsImageBasedLight(scene, imageBasedLighting)) {
        const GpuPassScope timed(m_Profiler, GpuPass::ImageBasedLight);
        imageBasedPass(gbuffer, scene, w, h);
    }
    cache.disable(GLCapability::StencilTest);
}

void Renderer::drawLightVolume(PointLight& light, Camera& camera, const glm::vec3& cameraPosition, Mesh& volume) {
    const ComponentCamera* lens = camera.getComponent<ComponentCamera>();
    if (lens == nullptr || !lightVolumeDrawn(light, *lens, cameraPosition)) return;
    const float r = lightCullingRadius(light);
    const float distance = glm::distance(cameraPosition, light.position());

    GLStateCache& cache = manager.glState();
    const LightVolumeData packed = packLightVolume(light, cameraPosition);
    sendUniform4f("LightDataA", packed.data[0]);
    sendUniform4f("LightDataB", packed.data[1]);
    sendUniform4f("LightDataC", packed.data[2]);
    sendUniform4f("LightDataD", packed.data[3]);
    sendUniform4f("LightDataE", packed.data[4]);
    if (light.type == LightType::Spot) sendUniform2f("VertexShaderData", packed.vertexShaderData.x, packed.vertexShaderData.y);
    sendUniform1f("Type", packed.vertexType);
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
