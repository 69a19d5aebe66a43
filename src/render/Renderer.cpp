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
#include "render/passes/AntiAliasingPass.h"
#include "render/passes/AmbientOcclusionPass.h"
#include "render/passes/BloomChainPass.h"
#include "render/passes/BloomPass.h"
#include "render/passes/DepthOfFieldPass.h"
#include "render/passes/FrameContext.h"
#include "render/passes/GeometryPass.h"
#include "render/passes/GodRaysPass.h"
#include "render/passes/LightingPass.h"
#include "render/passes/PhysicsDebugPass.h"
#include "render/passes/SSAOPass.h"
#include "render/passes/ScreenPass.h"
#include "render/passes/TiledLightingPass.h"
#include "render/passes/ToneMapPass.h"
#include "ecs/Camera.h"
#include "ecs/ComponentBody.h"
#include "ecs/ComponentCamera.h"
#include "ecs/Scene.h"
#include "ecs/SceneManager.h"
#include "resources/Material.h"
#include "resources/Mesh.h"
#include "resources/Texture.h"

#include <GL/glew.h>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/matrix.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iostream>

namespace Engine::epriv {

// -------------------------------------------------------------------------------------------------
// Construction and teardown
// -------------------------------------------------------------------------------------------------

namespace {

constexpr float OVERLAY_NEAR = 0.005f;

glm::vec3 cameraPositionOf(const Camera& camera) {
    const ComponentBody* body = camera.getComponent<ComponentBody>();
    return body ? body->position() : glm::vec3(0.0f);
}

// The final pass into the image under anti-aliasing, or straight into the frame's target.
void finalToTarget(FrameContext& frame) { FinalPass::draw(frame, true); }
void finalToImage(FrameContext& frame) { FinalPass::draw(frame, false); }
void composedFinalToTarget(FrameContext& frame) { ComposedFinalPass::draw(frame, true); }
void composedFinalToImage(FrameContext& frame) { ComposedFinalPass::draw(frame, false); }
void drawQueuedOverlay(FrameContext& frame) { frame.renderer.overlay().draw(frame); }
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
    m_AmbientOcclusion.reset();
    m_BloomChain.reset();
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
    m_ExtensionFlags = cache.contextFacts().extensions;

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

TiledLightingPass& Renderer::tiledLighting() {
    if (m_TiledLighting == nullptr) m_TiledLighting = std::make_unique<TiledLightingPass>();
    return *m_TiledLighting;
}

ShaderP* Renderer::composedFinalProgramForFrame() {
    shaders::ComposedFinalVariant variant;
    variant.lighting = lightingEnabled;
    variant.toneMapping = hdr.enabled;
    variant.curve = static_cast<int>(hdr.algorithm);
    variant.godRays = godRays.enabled;
    variant.bloom = m_BloomTexture != 0;
    variant.fog = fog.enabled;
    variant.outputSRGB = colorPipeline == ColorPipeline::Linear;
    return m_Programs.composedFinal(variant);
}

AmbientOcclusionPass& Renderer::ambientOcclusion() {
    if (m_AmbientOcclusion == nullptr) m_AmbientOcclusion = std::make_unique<AmbientOcclusionPass>();
    return *m_AmbientOcclusion;
}

BloomChainPass& Renderer::bloomChain() {
    if (m_BloomChain == nullptr) m_BloomChain = std::make_unique<BloomChainPass>();
    return *m_BloomChain;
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
    if (m_AmbientOcclusion) m_AmbientOcclusion->onContextCreated();
    if (m_BloomChain) m_BloomChain->onContextCreated();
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
    updateDynamicResolution();
    // The geometry buffer follows the scale: every pass before the last draws at its size.
    const PassSize frame = frameSize(w, h);
    if (m_GBuffer->width() != frame.width || m_GBuffer->height() != frame.height)
        m_GBuffer->resize(frame.width, frame.height);
    render(*m_GBuffer, *camera, frame, PassSize::full(w, h), true, true, 0, 0);
}

unsigned Renderer::scaledSide(unsigned side, float scale) {
    const float s = std::clamp(std::isfinite(scale) ? scale : 1.0f, DynamicResolution::MIN_SCALE,
                               DynamicResolution::MAX_SCALE);
    return std::max(1u, static_cast<unsigned>(std::lround(static_cast<float>(side) * s)));
}

PassSize Renderer::frameSize(unsigned w, unsigned h) const {
    return PassSize::full(scaledSide(w, renderScale), scaledSide(h, renderScale));
}

void Renderer::updateDynamicResolution() {
    const auto now = std::chrono::steady_clock::now();
    const bool first = m_LastFrameStart == std::chrono::steady_clock::time_point{};
    const double seconds = std::chrono::duration<double>(now - m_LastFrameStart).count();
    m_LastFrameStart = now;
    if (targetFps != m_DynamicResolution.targetFps()) {
        m_DynamicResolution.reset(renderScale);
        m_DynamicResolution.setTargetFps(targetFps);
        return;
    }
    if (!m_DynamicResolution.enabled()) return;
    if (renderScale != m_DynamicResolution.scale()) {
        // Set from outside: the controller starts over from there.
        m_DynamicResolution.reset(renderScale);
        return;
    }
    if (!first) renderScale = m_DynamicResolution.addFrame(seconds);
}

void Renderer::render(GBuffer& gbuffer, Camera& camera, unsigned w, unsigned h, bool drawOverlay, bool mainRender,
                      std::uint32_t targetFramebuffer, std::uint32_t targetRenderbuffer) {
    render(gbuffer, camera, PassSize::full(w, h), PassSize::full(w, h), drawOverlay, mainRender, targetFramebuffer,
           targetRenderbuffer);
}

void Renderer::render(GBuffer& gbuffer, Camera& camera, PassSize size, PassSize output, bool drawOverlay,
                      bool mainRender, std::uint32_t targetFramebuffer, std::uint32_t targetRenderbuffer) {
    Scene* scene = Core::sceneManager ? Core::sceneManager->getSceneByID(camera.entity().sceneID) : nullptr;
    if (!m_Initialized || scene == nullptr) {
        m_Overlay.endFrame();
        return;
    }
    FrameContext frame = beginFrame(gbuffer, *scene, camera, size.width, size.height, mainRender, targetFramebuffer,
                                    targetRenderbuffer);
    // The passes into the target draw at its size: a smaller frame is upscaled on the way.
    frame.outputWidth = output.width;
    frame.outputHeight = output.height;
    // Without depth of field the tone mapping runs inside the final pass.
    const bool composed = composedFinalProgram() != nullptr && !depthOfField.enabled;
    const AntiAliasingAlgorithm algorithm = mainRender ? antiAliasingAlgorithm : AntiAliasingAlgorithm::None;
    const bool toTarget = algorithm == AntiAliasingAlgorithm::None;
    const bool physicsLines = mainRender && drawPhysicsDebug && Core::sceneManager->getCurrentScene() == scene &&
                              scene->getActiveCamera() == &camera;

    // The passes (render/passes/), in order, each when its condition holds.
    run(frame, GpuPass::Geometry, GeometryPass::draw); // stages 0 and 1, the sky between them
    run(frame, GpuPass::GodRays, GodRaysPass::draw);   // then the small targets' alpha cleared
    m_OcclusionTarget = GBufferType::Bloom;
    m_BloomTexture = 0;
    if (ssao.enabled) run(frame, GpuPass::SSAO, SSAOPass::draw);
    run(frame, GpuPass::Stencil, StencilPass::draw);
    if (lightingEnabled) run(frame, GpuPass::Lighting, LightingPass::draw); // image-based light inside
    run(frame, GpuPass::Forward, ForwardPass::draw); // stages 2 and 3
    if (!composed) run(frame, GpuPass::HDR, HDRPass::draw);
    if (bloom.enabled) run(frame, GpuPass::Bloom, BloomPass::draw);
    if (depthOfField.enabled) run(frame, GpuPass::DepthOfField, DepthOfFieldPass::draw);
    if (composed) run(frame, GpuPass::Final, toTarget ? composedFinalToTarget : composedFinalToImage);
    else run(frame, GpuPass::Final, toTarget ? finalToTarget : finalToImage);
    if (algorithm == AntiAliasingAlgorithm::FXAA) run(frame, GpuPass::FXAA, FXAAPass::draw);
    if (algorithm == AntiAliasingAlgorithm::SMAA) run(frame, GpuPass::SMAA, SMAAPass::draw);
    if (physicsLines) run(frame, GpuPass::PhysicsDebug, PhysicsDebugPass::draw);
    if (mainRender && drawOverlay) run(frame, GpuPass::Overlay, drawQueuedOverlay);
    if (mainRender) m_Overlay.endFrame(); // requests last one frame, drawn or not
    endFrame(frame);
}

// -------------------------------------------------------------------------------------------------
// Frame set-up
// -------------------------------------------------------------------------------------------------

FrameContext Renderer::frameContext(GBuffer& gbuffer, Scene& scene, Camera& camera, unsigned w, unsigned h,
                                    bool mainRender, std::uint32_t outputFramebuffer, std::uint32_t outputRenderbuffer) {
    const bool composed = composedFinalProgram() != nullptr && !depthOfField.enabled;
    return FrameContext{*this,
                        manager.glState(),
                        gbuffer,
                        m_Profiler,
                        scene,
                        camera,
                        w,
                        h,
                        mainRender,
                        outputFramebuffer,
                        outputRenderbuffer,
                        FrameImages::choose(composed, depthOfField.enabled),
                        cameraPositionOf(camera),
                        w,
                        h};
}

FrameContext Renderer::beginFrame(GBuffer& gbuffer, Scene& scene, Camera& camera, unsigned w, unsigned h,
                                  bool mainRender, std::uint32_t outputFramebuffer, std::uint32_t outputRenderbuffer) {
    // The BRDF table, before any of the frame's targets is bound.
    if (addsImageBasedLight(scene, mainRender)) generateBRDFLookupTableOnce();
    clearTextureUnits();
    // Every clear of the frame uses the renderer's clear colour: a zero alpha in the small
    // buffers means no occlusion and no god rays.
    manager.setClearColor(clearColor[0], clearColor[1], clearColor[2], clearColor[3]);
    if (mainRender && glslVersion >= 140 && m_CameraBuffer) uploadCameraBlock(camera);
    // Each pass is timed on the GPU while the pass profiler is on.
    m_Profiler.beginFrame();
    return frameContext(gbuffer, scene, camera, w, h, mainRender, outputFramebuffer, outputRenderbuffer);
}

void Renderer::endFrame(FrameContext& frame) {
    frame.cache.apply(OverlayPass::declaration.state);
    m_Profiler.endFrame();
}

void Renderer::run(FrameContext& frame, GpuPass pass, void (*draw)(FrameContext&)) {
    const GpuPassScope timed(m_Profiler, pass);
    draw(frame);
}

void Renderer::geometryPass(GBuffer& gbuffer, Scene& scene, Camera& camera) {
    FrameContext frame = frameContext(gbuffer, scene, camera, width, height, false, 0, 0);
    GeometryPass::draw(frame);
}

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

void Renderer::resize(unsigned w, unsigned h) {
    width = w;
    height = h;
    m_OverlayProjection = makeOverlayProjection(w, h, OVERLAY_FAR_AFTER_RESIZE);
    // At the render scale's size straight away (the frame would resize it again otherwise).
    const PassSize frame = frameSize(w, h);
    if (m_GBuffer) m_GBuffer->resize(frame.width, frame.height);
}

} // namespace Engine::epriv
