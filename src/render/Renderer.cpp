#include "render/Renderer.h"

#include "core/EngineGlobals.h"
#include "core/EngineWindow.h"
#include "render/BuiltinMeshes.h"
#include "render/FramebufferObject.h"
#include "render/FullscreenQuad.h"
#include "render/FullscreenTriangle.h"
#include "render/GBuffer.h"
#include "render/RenderManager.h"
#include "render/SMAATables.h"
#include "render/Shader.h"
#include "render/ShaderP.h"
#include "render/UniformBufferObject.h"
#include "render/SkyboxCube.h"
#include "render/passes/ScreenPass.h"
#include "render/passes/TiledLightingPass.h"
#include "ecs/Camera.h"
#include "ecs/Scene.h"
#include "render/shaders/ShaderLibrary.h"
#include "resources/Material.h"
#include "resources/Mesh.h"
#include "resources/ResourceManager.h"
#include "resources/Texture.h"

#include <GL/glew.h>
#include <SFML/Graphics/Image.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include <iostream>
#include <random>

namespace Engine::epriv {

// -------------------------------------------------------------------------------------------------
// Extensions
// -------------------------------------------------------------------------------------------------

const std::array<const char*, GL_EXTENSION_COUNT>& glExtensionNames() {
    static const std::array<const char*, GL_EXTENSION_COUNT> names = {
        "GL_EXT_texture_filter_anisotropic", "GL_ARB_texture_filter_anisotropic", "GL_EXT_draw_instanced",
        "GL_ARB_draw_instanced",             "GL_EXT_separate_shader_objects",    "GL_ARB_separate_shader_objects",
        "GL_EXT_explicit_attrib_location",   "GL_ARB_explicit_attrib_location",   "GL_EXT_geometry_shader4",
        "GL_ARB_geometry_shader4",           "GL_EXT_compute_shader",             "GL_ARB_compute_shader",
        "GL_EXT_tessellation_shader",        "GL_ARB_tessellation_shader",
    };
    return names;
}

std::uint32_t queryGLExtensions() {
    std::uint32_t flags = 0;
    const auto& names = glExtensionNames();
    for (std::uint32_t bit = 0; bit < GL_EXTENSION_COUNT; ++bit)
        // glewGetExtension asks the context's own list; glewIsSupported would also count an
        // extension whose entry points merely resolve.
        if (glewGetExtension(names[bit])) flags |= 1u << bit;
    return flags;
}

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

void deleteTextureName(RenderManager& manager, std::uint32_t& name) {
    if (name != 0) manager.glState().deleteTexture(name);
    name = 0;
}

// The built-in programs in creation order: "Deferred", "Forward", then the program list.
void checkProgramTable() {
    static_assert(shaders::BUILTIN_PROGRAM_COUNT == RENDERER_PROGRAM_COUNT + 2);
    static_assert(shaders::BUILTIN_SHADER_COUNT == RENDERER_SHADER_COUNT);
}

} // namespace

Renderer::Renderer(RenderManager& renderManager, unsigned w, unsigned h)
    : manager(renderManager), width(w), height(h), m_Overlay(renderManager) {
    m_OverlayProjection = makeOverlayProjection(w, h, OVERLAY_FAR_AT_START);
    m_IdentityMatrix = glm::mat4(1.0f);
}

Renderer::~Renderer() { teardown(); }

void Renderer::teardown() {
    if (!m_Initialized) return;
    m_Initialized = false;
    currentMaterial = nullptr;
    m_Profiler.setEnabled(false);

    if (m_CameraBuffer) {
        if (UniformBufferObject::UBO_CAMERA == m_CameraBuffer.get()) UniformBufferObject::UBO_CAMERA = nullptr;
        m_CameraBuffer.reset();
    }
    m_GBuffer.reset();
    m_ScreenQuad.reset();
    m_ScreenTriangle.reset();
    m_SkyboxCube.reset();
    for (const BuiltinMesh mesh : {BuiltinMesh::Icosphere, BuiltinMesh::Cylinder, BuiltinMesh::Cone,
                                   BuiltinMesh::FontPlane, BuiltinMesh::Plane, BuiltinMesh::Cube})
        m_Meshes[static_cast<std::size_t>(mesh)].reset();
    m_WhiteTexture.reset();
    m_BlackTexture.reset();
    // A program being current would leave the cache pointing at a deleted object.
    if (manager.currentShaderProgram()) manager.setCurrentShaderProgram(nullptr);
    m_LightVariant.reset();
    m_TiledLighting.reset();
    m_Deferred.reset();
    m_Forward.reset();
    for (auto& p : m_Programs) p.reset();
    m_Programs.clear();
    deleteTextureName(manager, m_SMAASearchTexture);
    deleteTextureName(manager, m_SMAAAreaTexture);
    deleteTextureName(manager, m_SSAONoiseTexture);
    ssao.noiseTexture = 0;
    m_UnregisteredBRDFTexture.reset();
    m_BRDFLookupTexture = nullptr;
    if (m_VertexArray != 0) manager.glState().deleteVertexArray(m_VertexArray);
}

// -------------------------------------------------------------------------------------------------
// Set-up
// -------------------------------------------------------------------------------------------------

void Renderer::init() {
    if (m_Initialized) return;
    m_Initialized = true;
    checkProgramTable();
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
    createShadersAndPrograms();

    // 8. Built-in meshes and textures.
    createBuiltinMeshes();
    createBuiltinTextures();

    // 9. Screen quad and triangle.
    m_ScreenQuad = std::make_unique<FullscreenQuad>();
    m_ScreenTriangle = std::make_unique<FullscreenTriangle>();
    m_SkyboxCube = std::make_unique<SkyboxCube>();

    // 10. SSAO noise.
    createSSAONoise();

    // 11. Depth and pixel-store state.
    cache.enable(GLCapability::DepthTest);
    cache.setDepthFunc(GL_LEQUAL);
    glClearDepth(1.0);
    glClearStencil(0);
    cache.disable(GLCapability::StencilTest);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    cache.enable(GLCapability::DepthClamp);

    // 12. SMAA lookup textures.
    createSMAATextures();

    // 13. BRDF lookup table.
    generateBRDFLookupTable();

    // The geometry buffer of the window's size (also replaced on every context re-creation).
    m_GBuffer = std::make_unique<GBuffer>(width, height);
    cache.bindFramebuffer(0);
    cache.bindVertexArray(m_VertexArray);
}

void Renderer::createShadersAndPrograms() {
    const std::vector<std::string> sources = shaders::assembleAllShaders();
    const auto& table = shaders::builtinShaderTable();
    m_Shaders.clear();
    // Programs keep pointers to their stages: the vector must never reallocate once filled.
    m_Shaders.reserve(RENDERER_SHADER_COUNT);
    for (std::size_t i = 0; i < RENDERER_SHADER_COUNT; ++i)
        m_Shaders.emplace_back(sources.at(i), table[i].isVertex ? ShaderType::Vertex : ShaderType::Fragment, false);

    const auto& programTable = shaders::builtinProgramTable();
    const auto make = [this](const shaders::BuiltinProgramInfo& info) {
        return std::make_unique<ShaderP>(info.name, m_Shaders.at(static_cast<std::size_t>(info.vertex)),
                                         m_Shaders.at(static_cast<std::size_t>(info.fragment)));
    };
    m_GeometryInputs.reset();
    m_LightVariant.reset();
    m_TiledLighting.reset();
    m_Programs.clear();
    m_Programs.resize(RENDERER_PROGRAM_COUNT);
    m_Deferred = make(programTable[0]);
    m_Forward = make(programTable[1]);
    for (std::uint32_t i = 0; i < RENDERER_PROGRAM_COUNT; ++i) m_Programs[i] = make(programTable[i + 2]);
    assignMaterialSamplerUnits(*m_Deferred);
    assignMaterialSamplerUnits(*m_Forward);
}

void Renderer::assignMaterialSamplerUnits(ShaderP& geometryProgram) {
    // Every sampler of the geometry programs gets a unit of its own once: samplers left at unit 0
    // would put 2D and cube samplers on one unit, and GL refuses to draw with that. A material
    // points the samplers of its occupied slots at the same units when it binds.
    static constexpr std::array<const char*, 12> samplers = {
        "DiffuseTexture",    "NormalTexture",        "GlowTexture",       "SpecularTexture",
        "AOTexture",         "MetalnessTexture",     "SmoothnessTexture", "ReflectionTexture",
        "ReflectionTextureMap", "RefractionTexture", "RefractionTextureMap", "HeightmapTexture"};
    geometryProgram.bind();
    for (std::size_t unit = 0; unit < samplers.size(); ++unit)
        if (const GLint l = geometryProgram.uniformLocation(samplers[unit]); l != -1)
            glUniform1i(l, static_cast<GLint>(unit));
    geometryProgram.unbind();
}

void Renderer::createBuiltinMeshes() {
    const auto set = [this](BuiltinMesh which, std::unique_ptr<Mesh> mesh) {
        m_Meshes[static_cast<std::size_t>(which)] = std::move(mesh);
    };
    set(BuiltinMesh::Cube, std::make_unique<Mesh>(CUBE_MESH_TEXT));
    set(BuiltinMesh::Icosphere, std::make_unique<Mesh>(ICOSPHERE_MESH_TEXT));
    set(BuiltinMesh::Cylinder, std::make_unique<Mesh>(CYLINDER_MESH_TEXT));
    set(BuiltinMesh::Cone, std::make_unique<Mesh>(CONE_MESH_TEXT));
    set(BuiltinMesh::FontPlane, std::make_unique<Mesh>("FontPlane", 1.0f, 1.0f));
    set(BuiltinMesh::Plane, std::make_unique<Mesh>("Plane", 1.0f, 1.0f));
}

void Renderer::createBuiltinTextures() {
    sf::Image white;
    white.create(2, 2, sf::Color::White);
    m_WhiteTexture = std::make_unique<Texture>(white, "WhiteTexturePlaceholder", GL_TEXTURE_2D, false, GL_RGB8);
    sf::Image black;
    black.create(2, 2, sf::Color::Black);
    m_BlackTexture = std::make_unique<Texture>(black, "BlackTexturePlaceholder", GL_TEXTURE_2D, false, GL_RGB8);

    auto brdf = std::make_unique<Texture>(BRDF_LUT_SIZE, BRDF_LUT_SIZE, GL_FLOAT, GL_RG, GL_RG16F, 1.0f);
    brdf->setWrapping(TextureWrap::ClampToEdge);
    m_BRDFLookupTexture = brdf.get();
    if (Core::resourceManager && !Core::resourceManager->addTexture(brdf.get()).null()) brdf.release();
    else m_UnregisteredBRDFTexture = std::move(brdf);
}

void Renderer::createSSAONoise() {
    // Only the randomness matters; a fixed seed keeps runs comparable.
    std::mt19937 random(5489u);
    const auto uniform01 = [&random] { return static_cast<double>(random()) / 4294967296.0; };
    m_SSAONoise.clear();
    m_SSAONoise.reserve(SSAO_NOISE_SIZE * SSAO_NOISE_SIZE);
    for (unsigned i = 0; i < SSAO_NOISE_SIZE * SSAO_NOISE_SIZE; ++i) {
        const double u = uniform01();
        const double v = uniform01();
        m_SSAONoise.emplace_back(static_cast<float>(2.0 * u - 1.0), static_cast<float>(2.0 * v - 1.0), 0.0f);
    }
    GLStateCache& cache = manager.glState();
    m_SSAONoiseTexture = cache.genAndBindTexture(GL_TEXTURE_2D);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB16F, SSAO_NOISE_SIZE, SSAO_NOISE_SIZE, 0, GL_RGB, GL_FLOAT, m_SSAONoise.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    ssao.noiseTexture = m_SSAONoiseTexture;
}

void Renderer::createSMAATextures() {
    GLStateCache& cache = manager.glState();
    const auto upload = [&cache](std::uint32_t& name, GLint internalFormat, GLsizei w, GLsizei h, GLenum format,
                                 const std::vector<std::uint8_t>& bytes) {
        name = cache.genAndBindTexture(GL_TEXTURE_2D);
        glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, w, h, 0, format, GL_UNSIGNED_BYTE, bytes.data());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_BORDER);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_BORDER);
    };
    upload(m_SMAAAreaTexture, GL_RG8, smaa::AREATEX_WIDTH, smaa::AREATEX_HEIGHT, GL_RG, smaa::generateAreaTexture());
    upload(m_SMAASearchTexture, GL_R8, smaa::SEARCHTEX_WIDTH, smaa::SEARCHTEX_HEIGHT, GL_RED,
           smaa::generateSearchTexture());
}

void Renderer::generateBRDFLookupTable() {
    if (m_BRDFLookupTexture == nullptr || m_ScreenTriangle == nullptr) return;
    ShaderP* brdfProgram = program(RendererProgram::BRDFPrecomputeCookTorrance);
    if (brdfProgram == nullptr) return;
    GLStateCache& cache = manager.glState();

    auto fbo = std::make_unique<FramebufferObject>("BRDFLUT_Gen_CookTorr_FBO", BRDF_LUT_SIZE, BRDF_LUT_SIZE, 1.0f, 1);
    fbo->bind();
    cache.bindTexture(GL_TEXTURE_2D, m_BRDFLookupTexture->address());
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RG16F, BRDF_LUT_SIZE, BRDF_LUT_SIZE, 0, GL_RG, GL_FLOAT, nullptr);
    Texture::setFilter(GL_TEXTURE_2D, TextureFilter::Linear);
    Texture::setWrapping(GL_TEXTURE_2D, TextureWrap::ClampToEdge);
    // Attached by hand: the framebuffer object would otherwise take ownership of the texture,
    // which belongs to the resource manager.
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_BRDFLookupTexture->address(), 0);
    glDrawBuffer(GL_COLOR_ATTACHMENT0);

    brdfProgram->bind();
    if (const GLint l = brdfProgram->uniformLocation("NUM_SAMPLES"); l != -1) glUniform1i(l, BRDF_LUT_SAMPLES);
    static_assert(BRDF_LUT_SAMPLES <= shaders::BRDF_MAX_SAMPLES, "the table's fragment holds at most that many points");
    if (const GLint l = brdfProgram->uniformLocation("SamplePoints[0]"); l != -1) {
        const std::vector<glm::vec3> points = shaders::brdfSamplePoints(BRDF_LUT_SAMPLES);
        glUniform3fv(l, BRDF_LUT_SAMPLES, &points[0].x);
    }
    cache.setColorMask(true, true, true, true);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    cache.setColorMask(true, true, false, false);
    const bool depthTest = cache.isEnabled(GLCapability::DepthTest);
    cache.disable(GLCapability::DepthTest);
    renderFullscreenTriangle(BRDF_LUT_SIZE, BRDF_LUT_SIZE);
    if (depthTest) cache.enable(GLCapability::DepthTest);
    cache.setColorMask(true, true, true, true);
    brdfProgram->unbind();

    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    fbo->unbind();
    fbo.reset();
    cache.bindFramebuffer(0);
}

void Renderer::renderFullscreenTriangle(unsigned w, unsigned h) {
    if (m_ScreenTriangle == nullptr) return;
    const float halfW = static_cast<float>(w) * 0.5f;
    const float halfH = static_cast<float>(h) * 0.5f;
    const glm::mat4 viewProjection = glm::ortho(-halfW, halfW, -halfH, halfH);
    if (const GLint l = getUniformLocation("Model"); l != -1) glUniformMatrix4fv(l, 1, GL_FALSE, &m_IdentityMatrix[0][0]);
    if (const GLint l = getUniformLocation("VP"); l != -1) glUniformMatrix4fv(l, 1, GL_FALSE, &viewProjection[0][0]);
    if (const GLint l = getUniformLocation("screenSizeDivideBy2"); l != -1) glUniform2f(l, halfW, halfH);
    manager.setViewport(0, 0, static_cast<int>(w), static_cast<int>(h));
    m_ScreenTriangle->render();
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
    // The fixed state of the new context; the capability table was re-applied by the cache.
    glDepthFunc(GL_LEQUAL);
    glCullFace(GL_BACK);
    glEnable(GL_CULL_FACE);
    glEnable(GL_DEPTH_CLAMP);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glClearColor(clearColor[0], clearColor[1], clearColor[2], clearColor[3]);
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
    Scene* scene = Core::resourceManager ? Core::resourceManager->getSceneByID(camera.entity().sceneID) : nullptr;
    if (!m_Initialized || scene == nullptr) {
        m_Overlay.endFrame();
        return;
    }
    GLStateCache& cache = manager.glState();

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
    glBlendEquation(GL_FUNC_ADD);
    glBlendFunc(GL_ONE, GL_ONE);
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

    // 14 to 16. Tone mapping, bloom, depth of field.
    {
        const GpuPassScope timed(m_Profiler, GpuPass::HDR);
        gbuffer.start(GBufferType::Misc, "RGBA", true);
        hdrPass(gbuffer, w, h);
    }
    if (bloom.enabled) {
        const GpuPassScope timed(m_Profiler, GpuPass::Bloom);
        bloomPass(gbuffer, w, h);
    }
    GBufferType current = GBufferType::Misc;
    GBufferType free = GBufferType::Lighting;
    if (depthOfField.enabled) {
        const GpuPassScope timed(m_Profiler, GpuPass::DepthOfField);
        depthOfFieldPass(gbuffer, w, h);
        std::swap(current, free);
    }

    // 17. The final image, anti-aliased into the target.
    const AntiAliasingAlgorithm algorithm = mainRender ? antiAliasingAlgorithm : AntiAliasingAlgorithm::None;
    {
        const GpuPassScope timed(m_Profiler, GpuPass::Final);
        if (algorithm == AntiAliasingAlgorithm::None) gbuffer.stop(targetFramebuffer, targetRenderbuffer);
        else gbuffer.start(free, "RGBA", true);
        finalPass(gbuffer, current, w, h);
    }
    if (algorithm == AntiAliasingAlgorithm::FXAA) {
        const GpuPassScope timed(m_Profiler, GpuPass::FXAA);
        gbuffer.stop(targetFramebuffer, targetRenderbuffer);
        fxaaPass(gbuffer, free, w, h);
    } else if (algorithm == AntiAliasingAlgorithm::SMAA) {
        const GpuPassScope timed(m_Profiler, GpuPass::SMAA);
        smaaPass(gbuffer, free, current, targetFramebuffer, targetRenderbuffer, w, h);
    }

    // 18, 19. Debug lines over the image.
    cache.enableBlend(0);
    cache.disable(GLCapability::DepthTest);
    cache.disable(GLCapability::DepthMask);
    if (mainRender && drawPhysicsDebug && Core::resourceManager->getCurrentScene() == scene &&
        scene->getActiveCamera() == &camera) {
        const GpuPassScope timed(m_Profiler, GpuPass::PhysicsDebug);
        physicsDebugPass(camera);
    }

    // 20, 21. The overlay.
    cache.enable(GLCapability::DepthTest);
    cache.enable(GLCapability::DepthMask);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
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

// -------------------------------------------------------------------------------------------------
// Queries
// -------------------------------------------------------------------------------------------------

ShaderP* Renderer::program(RendererProgram which) const {
    const auto i = static_cast<std::size_t>(which);
    return i < m_Programs.size() ? m_Programs[i].get() : nullptr;
}

Mesh* Renderer::builtinMesh(BuiltinMesh which) const { return m_Meshes.at(static_cast<std::size_t>(which)).get(); }

} // namespace Engine::epriv
