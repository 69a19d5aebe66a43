#include "render/Renderer.h"

#include "core/EngineGlobals.h"
#include "core/EngineWindow.h"
#include "gl/GLContextVersion.h"
#include "render/FullscreenQuad.h"
#include "render/FullscreenTriangle.h"
#include "render/GBuffer.h"
#include "render/RenderManager.h"
#include "render/ShaderP.h"
#include "render/UniformBufferObject.h"
#include "render/Skybox.h"
#include "render/SkyboxCube.h"
#include "render/passes/ScreenPass.h"
#include "render/passes/TiledLightingPass.h"
#include "ecs/Camera.h"
#include "ecs/Scene.h"
#include "ecs/SceneManager.h"
#include "resources/Material.h"
#include "resources/Mesh.h"
#include "resources/Texture.h"

#include <GL/glew.h>
#include <glm/gtc/matrix_transform.hpp>

#include <iostream>

namespace Engine::epriv {

// -------------------------------------------------------------------------------------------------
// Construction and teardown
// -------------------------------------------------------------------------------------------------

namespace {

constexpr float OVERLAY_NEAR = 0.005f;
constexpr float OVERLAY_FAR_AT_START = 1000.0f;
constexpr float OVERLAY_FAR_AFTER_RESIZE = 3000.0f;

glm::mat4 makeOverlayProjection(unsigned w, unsigned h, float farPlane) {
    return glm::ortho(0.0f, static_cast<float>(w), 0.0f, static_cast<float>(h), OVERLAY_NEAR, farPlane);
}

} // namespace

Renderer::Renderer(RenderManager& renderManager, unsigned w, unsigned h)
    : manager(renderManager), width(w), height(h), m_Overlay(renderManager), m_Instances(renderManager.glState()) {
    m_OverlayProjection = makeOverlayProjection(w, h, OVERLAY_FAR_AT_START);
}

Renderer::~Renderer() { teardown(); }

void Renderer::teardown() {
    if (!m_Initialized) return;
    m_Initialized = false;
    Material::forgetCurrent();
    m_Profiler.setEnabled(false);

    if (m_CameraBuffer) {
        if (UniformBufferObject::UBO_CAMERA == m_CameraBuffer.get()) UniformBufferObject::UBO_CAMERA = nullptr;
        m_CameraBuffer.reset();
    }
    m_GBuffer.reset();
    m_ScreenQuad.reset();
    m_ScreenTriangle.reset();
    m_SkyboxCube.reset();
    m_Builtins.release();
    ssao.noiseTexture = 0;
    // A program being current would leave the cache pointing at a deleted object.
    if (manager.currentShaderProgram()) manager.setCurrentShaderProgram(nullptr);
    // The tiled pass's programs share the built-in stages: they go first.
    m_TiledLighting.reset();
    m_Programs.release();
    if (m_VertexArray != 0) manager.glState().deleteVertexArray(m_VertexArray);
}

// -------------------------------------------------------------------------------------------------
// Set-up
// -------------------------------------------------------------------------------------------------

void Renderer::init() {
    if (m_Initialized) return;
    m_Initialized = true;
    GLStateCache& cache = manager.glState();

    // 1. Limits and extensions.
    glGetIntegerv(GL_MAX_UNIFORM_BUFFER_BINDINGS, &m_MaxUniformBufferBindings);
    if (UniformBufferObject::MAX_UBO_BINDINGS == 0) UniformBufferObject::MAX_UBO_BINDINGS = m_MaxUniformBufferBindings;
    m_ExtensionFlags = queryGLExtensions();

    // 2. One vertex array, bound for the whole run (core profiles draw nothing without one).
    glGenVertexArrays(1, &m_VertexArray);
    cache.bindVertexArray(m_VertexArray);

    // 4. The camera block buffer, before any program links so that each attaches to it.
    if (glslVersion >= 140) {
        m_CameraBuffer = std::make_unique<UniformBufferObject>("Camera", UniformBufferObject::CAMERA_BLOCK_SIZE);
        UniformBufferObject::UBO_CAMERA = m_CameraBuffer.get();
        m_CameraBuffer->update(m_CameraStaging.data());
    }

    // 3, 5 to 7. Sources, stages and programs.
    m_Programs.create();

    // 8, 10, 12. Built-in meshes and textures, the SSAO noise and the SMAA lookup textures.
    m_Builtins.create(cache);
    ssao.noiseTexture = m_Builtins.ssaoNoiseTexture();

    // 9. Screen quad and triangle.
    m_ScreenQuad = std::make_unique<FullscreenQuad>();
    m_ScreenTriangle = std::make_unique<FullscreenTriangle>();
    m_SkyboxCube = std::make_unique<SkyboxCube>();

    // 11. Depth and pixel-store state.
    cache.enable(GLCapability::DepthTest);
    cache.setDepthFunc(GL_LEQUAL);
    glClearDepth(1.0);
    glClearStencil(0);
    cache.disable(GLCapability::StencilTest);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    cache.enable(GLCapability::DepthClamp);

    // The geometry buffer of the window's size (also replaced on every context re-creation).
    m_GBuffer = std::make_unique<GBuffer>(width, height);
    cache.bindFramebuffer(0);
    cache.bindVertexArray(m_VertexArray);
}

Texture* Renderer::brdfLookupTexture() {
    generateBRDFLookupTableOnce();
    return m_Builtins.brdfLookupTexture();
}

void Renderer::generateBRDFLookupTableOnce() {
    if (!m_Initialized || m_Builtins.brdfLookupTableGenerated()) return;
    if (ShaderP* brdf = program(RendererProgram::BRDFPrecomputeCookTorrance))
        m_Builtins.generateBRDFLookupTable(manager.glState(), *brdf, *m_ScreenTriangle);
}

bool Renderer::addsImageBasedLight(const Scene& scene, bool mainRender) const {
    const Skybox* skybox = scene.skybox();
    return lightingEnabled && mainRender && skybox != nullptr && skybox->irradianceMap() != 0 &&
           skybox->prefilterMap() != 0;
}

ScreenPass Renderer::screenPass(GBuffer& gbuffer, RendererProgram which) {
    return ScreenPass(*this, manager.glState(), gbuffer, which);
}

// -------------------------------------------------------------------------------------------------
// Window
// -------------------------------------------------------------------------------------------------

void Renderer::onContextCreated(unsigned w, unsigned h) {
    width = w;
    height = h;
    GLStateCache& cache = manager.glState();
    if (!m_Initialized) {
        cache.enable(GLCapability::CullFace);
        cache.setCullFront(false);
        return;
    }
    // The fixed state of the new context; the cache re-applied what it remembers, these make
    // sure of the renderer's own choices.
    cache.setDepthFunc(GL_LEQUAL);
    cache.setCullFront(false);
    cache.enable(GLCapability::CullFace);
    cache.enable(GLCapability::DepthClamp);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    cache.setClearColor(clearColor[0], clearColor[1], clearColor[2], clearColor[3]);
    glClearDepth(1.0);
    glClearStencil(0);
    // Framebuffers and vertex arrays are not shared between contexts.
    if (m_TiledLighting) m_TiledLighting->onContextCreated();
    m_GBuffer.reset();
    m_GBuffer = std::make_unique<GBuffer>(w, h);
    glGenVertexArrays(1, &m_VertexArray);
    cache.bindVertexArray(m_VertexArray);
    cache.bindFramebuffer(0);
    m_Profiler.onContextRecreated();
}

// -------------------------------------------------------------------------------------------------
// Frame
// -------------------------------------------------------------------------------------------------

void Renderer::render(Scene* scene, int x, int y, unsigned w, unsigned h) {
    Camera* camera = scene ? scene->getActiveCamera() : nullptr;
    if (!m_Initialized || m_GBuffer == nullptr || camera == nullptr) {
        manager.bindFramebuffer(0);
        manager.setViewport(x, y, static_cast<int>(w), static_cast<int>(h));
        manager.setClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        manager.glState().setColorMask(true, true, true, true);
        if (m_Initialized) manager.glState().enable(GLCapability::DepthMask);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        m_Overlay.endFrame(); // requests last one frame, drawn or not
        return;
    }
    render(*m_GBuffer, *camera, w, h, true, true, 0, 0);
}

void Renderer::render(GBuffer& gbuffer, Camera& camera, unsigned w, unsigned h, bool drawOverlay, bool mainRender,
                      std::uint32_t targetFramebuffer, std::uint32_t targetRenderbuffer) {
    Scene* scene = Core::sceneManager ? Core::sceneManager->getSceneByID(camera.entity().sceneID) : nullptr;
    if (!m_Initialized || scene == nullptr) {
        m_Overlay.endFrame();
        return;
    }
    GLStateCache& cache = manager.glState();
    // The BRDF table, before any of the frame's targets is bound.
    if (addsImageBasedLight(*scene, mainRender)) generateBRDFLookupTableOnce();

    // 1, 2. Fresh texture units and the camera data.
    clearTextureUnits();
    // Every clear of the frame uses the renderer's clear colour: a zero alpha in the small
    // buffers means no occlusion and no god rays.
    manager.setClearColor(clearColor[0], clearColor[1], clearColor[2], clearColor[3]);
    if (mainRender && glslVersion >= 140 && m_CameraBuffer) uploadCameraBlock(camera);

    // Each pass below is timed on the GPU while the pass profiler is on.
    m_Profiler.beginFrame();

    // 3, 4. The scene into the diffuse, normal and misc targets.
    {
        const GpuPassScope timed(m_Profiler, GpuPass::Geometry);
        geometryPass(gbuffer, *scene, camera);
    }
    cache.disable(GLCapability::DepthTest);
    cache.disable(GLCapability::DepthMask);
    cache.disableBlend(0);

    // 5, 6. God rays from what the geometry pass left in Misc; clear alphas of the small buffers.
    {
        const GpuPassScope timed(m_Profiler, GpuPass::GodRays);
        gbuffer.start(GBufferType::GodRays, "RGB", false);
        glClear(GL_COLOR_BUFFER_BIT);
        godRaysPass(gbuffer, camera, w, h);
        gbuffer.start({GBufferType::Bloom, GBufferType::GodRays}, "A", false);
        glClear(GL_COLOR_BUFFER_BIT);
    }

    // 7. Ambient occlusion.
    if (ssao.enabled) {
        const GpuPassScope timed(m_Profiler, GpuPass::SSAO);
        cache.enableBlend(0);
        gbuffer.start(GBufferType::Bloom, "A", false);
        ssaoPass(gbuffer, camera, w, h);
    }

    // 8 to 11. Light, limited to the lit pixels.
    cache.disableBlend(0);
    {
        const GpuPassScope timed(m_Profiler, GpuPass::Stencil);
        stencilPass(gbuffer, w, h);
    }
    cache.enableBlend(0);
    cache.setBlendEquation(GL_FUNC_ADD);
    cache.setBlendFunc(GL_ONE, GL_ONE);
    if (lightingEnabled) {
        const GpuPassScope timed(m_Profiler, GpuPass::Lighting);
        gbuffer.start(GBufferType::Lighting, "RGB", true);
        glClear(GL_COLOR_BUFFER_BIT);
        lightingPass(gbuffer, *scene, camera, w, h, mainRender);
    }
    cache.disableBlend(0);
    cache.disable(GLCapability::StencilTest);
    cache.enable(GLCapability::DepthTest);
    cache.enable(GLCapability::DepthMask);

    // 12, 13. What is drawn after lighting.
    {
        const GpuPassScope timed(m_Profiler, GpuPass::Forward);
        forwardPass(gbuffer, *scene, camera);
    }
    cache.disable(GLCapability::DepthTest);
    cache.disable(GLCapability::DepthMask);

    // 14 to 16. Tone mapping, bloom, depth of field. Without depth of field the tone mapping
    // runs inside the final pass (one pass instead of two, and the image it leaves for
    // anti-aliasing is the 8-bit `Misc`).
    const bool composed = !depthOfField.enabled && m_Programs.composedFinal() != nullptr;
    if (!composed) {
        const GpuPassScope timed(m_Profiler, GpuPass::HDR);
        gbuffer.start(GBufferType::Misc, "RGBA", true);
        hdrPass(gbuffer, w, h);
    }
    if (bloom.enabled) {
        const GpuPassScope timed(m_Profiler, GpuPass::Bloom);
        bloomPass(gbuffer, w, h);
    }
    // The final image under anti-aliasing, and a full-size target free for SMAA's edges.
    GBufferType image = composed ? GBufferType::Misc : GBufferType::Lighting;
    GBufferType spare = composed ? GBufferType::Lighting : GBufferType::Misc;
    GBufferType toneMapped = GBufferType::Misc;
    if (depthOfField.enabled) {
        const GpuPassScope timed(m_Profiler, GpuPass::DepthOfField);
        depthOfFieldPass(gbuffer, w, h);
        std::swap(image, spare);
        toneMapped = GBufferType::Lighting;
    }

    // 17. The final image, anti-aliased into the target.
    const AntiAliasingAlgorithm algorithm = mainRender ? antiAliasingAlgorithm : AntiAliasingAlgorithm::None;
    {
        const GpuPassScope timed(m_Profiler, GpuPass::Final);
        if (algorithm == AntiAliasingAlgorithm::None) gbuffer.stop(targetFramebuffer, targetRenderbuffer);
        else gbuffer.start(image, "RGBA", true);
        if (composed) composedFinalPass(gbuffer, w, h);
        else finalPass(gbuffer, toneMapped, w, h);
    }
    if (algorithm == AntiAliasingAlgorithm::FXAA) {
        const GpuPassScope timed(m_Profiler, GpuPass::FXAA);
        gbuffer.stop(targetFramebuffer, targetRenderbuffer);
        fxaaPass(gbuffer, image, w, h);
    } else if (algorithm == AntiAliasingAlgorithm::SMAA) {
        const GpuPassScope timed(m_Profiler, GpuPass::SMAA);
        smaaPass(gbuffer, image, spare, targetFramebuffer, targetRenderbuffer, w, h);
    }

    // 18, 19. Debug lines over the image.
    cache.enableBlend(0);
    cache.disable(GLCapability::DepthTest);
    cache.disable(GLCapability::DepthMask);
    if (mainRender && drawPhysicsDebug && Core::sceneManager->getCurrentScene() == scene &&
        scene->getActiveCamera() == &camera) {
        const GpuPassScope timed(m_Profiler, GpuPass::PhysicsDebug);
        physicsDebugPass(camera);
    }

    // 20, 21. The overlay.
    cache.enable(GLCapability::DepthTest);
    cache.enable(GLCapability::DepthMask);
    cache.setBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    if (mainRender) {
        if (drawOverlay) {
            const GpuPassScope timed(m_Profiler, GpuPass::Overlay);
            overlayPass();
        }
        m_Overlay.endFrame();
    }
    m_Profiler.endFrame();
}

void Renderer::overlayPass() {
    glClear(GL_DEPTH_BUFFER_BIT);
    ShaderP& hud = *program(RendererProgram::DeferredHUD);
    m_Overlay.drawTextures(hud, *builtinMesh(BuiltinMesh::Plane), m_OverlayProjection);
    m_Overlay.drawTexts(hud, *builtinMesh(BuiltinMesh::FontPlane), m_OverlayProjection);
}

void Renderer::resize(unsigned w, unsigned h) {
    width = w;
    height = h;
    m_OverlayProjection = makeOverlayProjection(w, h, OVERLAY_FAR_AFTER_RESIZE);
    if (m_GBuffer) m_GBuffer->resize(w, h);
}

} // namespace Engine::epriv
