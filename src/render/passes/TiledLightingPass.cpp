/*
 * Carries out one frame of tiled lighting from draw(): lights are packed and binned relative to
 * the camera, a small pass measures the depths each tile shows, the lists are completed and
 * uploaded, and one full-screen draw adds the light. The binning object holds the state between
 * these steps, so begin() comes before the lights, the depth ranges before finish(), and finish()
 * before the upload. Two summaries gathered during binning choose the specialised program, with a
 * general one to fall back on. GL objects are made on demand and kept for later frames.
 */
#include "render/passes/TiledLightingPass.h"

#include "core/EngineGlobals.h"
#include "ecs/Camera.h"
#include "ecs/ComponentCamera.h"
#include "ecs/Scene.h"
#include "render/GBuffer.h"
#include "gl/GLStateCache.h"
#include "render/RenderManager.h"
#include "render/Renderer.h"
#include "render/Shader.h"
#include "render/ShaderP.h"
#include "gl/UniformSetters.h"
#include "render/lights/LightVolumeData.h"
#include "render/lights/PointLight.h"
#include "render/lights/RodLight.h"
#include "render/lights/SpotLight.h"
#include "render/passes/FrameContext.h"
#include "render/passes/ScreenPass.h"
#include "render/shaders/ShaderLibrary.h"
#include "resources/Material.h"

#include <GL/glew.h>

#include <algorithm>
#include <string>
#include <cmath>

namespace Engine::epriv {

namespace {

/// Bins one light when the volume pass would draw it; notes its kind and attenuation model.
void binLight(TiledLightCulling& culling, const PointLight& light, const ComponentCamera& lens,
              const glm::vec3& cameraPosition, bool& pointLightsOnly, int& attenuationModel) {
    if (!lightVolumeDrawn(light, lens, cameraPosition)) return;
    const LightVolumeData packed = packLightVolume(light, cameraPosition);
    const glm::vec4 bounds = lightVolumeBounds(light, cameraPosition);
    const TiledLightCulling::LightTexels texels{bounds, packed.data[0], packed.data[1], packed.data[2], packed.data[3], packed.data[4]};
    // A light the binning turns down must not touch the two summaries below, or it could rule out
    // a specialised program that fits all the lights actually listed.
    if (!culling.addLight(glm::vec3(bounds), bounds.w, texels)) return;
    pointLightsOnly = pointLightsOnly && light.type == LightType::Point;
    const int model = static_cast<int>(light.attenuationModel);
    // Once two models have met, the value stays -1, because no real model equals it: lights with
    // models 1, 1, 2, 2 take it from -2 through 1, 1, -1 to -1.
    attenuationModel = attenuationModel == -2 || attenuationModel == model ? model : -1;
}

/// Whether every entry of the material list uses the models of the first.
bool materialsShareModels(const std::vector<glm::vec4>& materials) {
    // An empty list has no first entry to compare with or to read the models from, so the general
    // shading is kept.
    if (materials.empty()) return false;
    for (const glm::vec4& entry : materials)
        if (entry.b != materials.front().b || entry.a != materials.front().a) return false;
    return true;
}

/// Makes `buffer` hold `bytes` of `data`, growing its storage (and re-attaching it to
/// `texture` as `format`) only when it is too small.
void fillBufferTexture(GLStateCache& cache, std::uint32_t unit, std::uint32_t& buffer, std::uint32_t& texture,
                       std::size_t& capacity, GLenum format, const void* data, std::size_t bytes) {
    if (buffer == 0) glGenBuffers(1, &buffer);
    if (texture == 0) glGenTextures(1, &texture);
    cache.bindBuffer(GL_TEXTURE_BUFFER, buffer);
    // The 64-byte minimum gives the buffer real storage even when there is no data, and makes the
    // first call always allocate and attach, since capacity starts at 0.
    const std::size_t needed = std::max<std::size_t>(bytes, 64);
    bool attach = false;
    if (needed > capacity) {
        // At least doubling keeps reallocations rare while the light count creeps up: with 128
        // bytes held, a need of 140 allocates 256, and a need of 300 allocates 300.
        capacity = std::max(needed, capacity * 2);
        glBufferData(GL_TEXTURE_BUFFER, static_cast<GLsizeiptr>(capacity), nullptr, GL_STREAM_DRAW);
        attach = true;
    }
    if (bytes > 0) glBufferSubData(GL_TEXTURE_BUFFER, 0, static_cast<GLsizeiptr>(bytes), data);
    cache.bindTextureUnit(unit, GL_TEXTURE_BUFFER, texture);
    // glTexBuffer acts on the texture bound to the target, so it has to follow the bind above.
    if (attach) glTexBuffer(GL_TEXTURE_BUFFER, format, buffer);
}

} // namespace

TiledLightingPass::TiledLightingPass() = default;

TiledLightingPass::~TiledLightingPass() { reset(); }

void TiledLightingPass::reset() {
    // Each program refers to its fragment stage: programs go first.
    for (Variant& v : m_Variants) v.program.reset();
    m_Variants.clear();
    // Deletion goes through the state cache while a render manager exists; without one, the
    // objects are deleted by direct GL calls.
    GLStateCache* cache = Core::renderManager ? &Core::renderManager->glState() : nullptr;
    for (std::uint32_t* buffer : {&m_LightBuffer, &m_ListBuffer}) {
        if (*buffer == 0) continue;
        if (cache != nullptr) cache->deleteBuffer(*buffer);
        else glDeleteBuffers(1, buffer);
        *buffer = 0;
    }
    for (std::uint32_t* texture : {&m_LightTexture, &m_ListTexture}) {
        if (*texture == 0) continue;
        if (cache != nullptr) cache->deleteTexture(*texture);
        else glDeleteTextures(1, texture);
        *texture = 0;
    }
    // The capacities must fall to 0 with the buffers. Otherwise the next upload would take a new,
    // empty buffer for one that is large enough, and would neither allocate storage nor attach it
    // to its texture.
    m_LightBytes = 0;
    m_ListBytes = 0;
    m_DepthProgram.reset();
    m_DepthFragment.reset();
    if (m_DepthFramebuffer != 0) {
        if (cache != nullptr) cache->deleteFramebuffer(m_DepthFramebuffer);
        else glDeleteFramebuffers(1, &m_DepthFramebuffer);
        m_DepthFramebuffer = 0;
    }
    if (m_DepthTexture != 0) {
        if (cache != nullptr) cache->deleteTexture(m_DepthTexture);
        else glDeleteTextures(1, &m_DepthTexture);
        m_DepthTexture = 0;
    }
    m_DepthWidth = 0;
    m_DepthHeight = 0;
}

void TiledLightingPass::onContextCreated() {
    if (m_DepthFramebuffer != 0) {
        if (Core::renderManager != nullptr) Core::renderManager->glState().deleteFramebuffer(m_DepthFramebuffer);
        else glDeleteFramebuffers(1, &m_DepthFramebuffer);
    }
    m_DepthFramebuffer = 0;
    // Zero sizes make the next draw specify the depth texture again and attach it to the new
    // framebuffer; with matching sizes that block would be skipped and the framebuffer would have
    // no attachment.
    m_DepthWidth = 0;
    m_DepthHeight = 0;
}

// Draws one texel per tile, reads the result back and converts it to view depths. Needs the tile
// counts set by the binning's begin(), and leaves its own framebuffer bound, so the caller has to
// begin its next pass afterwards.
bool TiledLightingPass::measureTileDepths(FrameContext& frame, const ComponentCamera& lens) {
    Renderer& renderer = frame.renderer;
    GLStateCache& cache = frame.cache;
    // A program that failed to compile is kept too, so later frames return false below without
    // building it again.
    if (m_DepthProgram == nullptr) {
        m_DepthFragment = std::make_unique<Shader>(shaders::assembleTileDepthRangeFragment(), ShaderType::Fragment, false);
        m_DepthProgram = std::make_unique<ShaderP>("Tile_Depth_Range", renderer.shaders()[0], *m_DepthFragment);
    }
    if (!m_DepthProgram->isCompiled()) return false;
    const unsigned tilesX = m_Culling.tilesX();
    const unsigned tilesY = m_Culling.tilesY();
    if (m_DepthFramebuffer == 0) glGenFramebuffers(1, &m_DepthFramebuffer);
    cache.bindFramebuffer(m_DepthFramebuffer);
    if (m_DepthTexture == 0 || tilesX != m_DepthWidth || tilesY != m_DepthHeight) {
        if (m_DepthTexture == 0) glGenTextures(1, &m_DepthTexture);
        // Unit 7, just past the units the lights' draw uses, so creating the texture leaves those
        // bindings alone.
        cache.bindTextureUnit(TILE_LISTS_UNIT + 1, GL_TEXTURE_2D, m_DepthTexture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RG32F, static_cast<GLsizei>(tilesX), static_cast<GLsizei>(tilesY), 0, GL_RG,
                     GL_FLOAT, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_DepthTexture, 0);
        m_DepthWidth = tilesX;
        m_DepthHeight = tilesY;
    }
    const GLenum attachment = GL_COLOR_ATTACHMENT0;
    glDrawBuffers(1, &attachment);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) return false;

    // One fragment per tile, written as it is.
    beginPass(frame, tileDepths);
    m_DepthProgram->bind();
    bindPassInputs(frame, tileDepths.inputs);
    sendUniform1i("TileSize", static_cast<int>(TiledLightCulling::TILE_SIZE));
    drawFullscreenTriangle(cache, *renderer.screenTriangle(), tilesX, tilesY);

    // Two floats per tile: a grid of 40 by 30 tiles takes 2400.
    m_DepthTexels.resize(static_cast<std::size_t>(tilesX) * tilesY * 2);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    // Reading into client memory waits until the GPU has finished the small pass; the ranges are
    // needed in this same frame.
    glReadPixels(0, 0, static_cast<GLsizei>(tilesX), static_cast<GLsizei>(tilesY), GL_RG, GL_FLOAT, m_DepthTexels.data());

    // The geometry pass writes depth = log2(1 + w) / log2(far + 1) for the view depth w.
    const float logFar = std::log2(lens.farPlane + 1.0f);
    // With a far plane of 255, logFar is 8: depths 0.25 and 0.5 become 2^2 - 1 = 3 and 2^4 - 1 =
    // 15, and the margins below widen that range to 2.997 and 15.015.
    const auto viewDepth = [logFar](float d) { return std::exp2(d * logFar) - 1.0f; };
    m_TileDepths.resize(static_cast<std::size_t>(tilesX) * tilesY);
    for (std::size_t t = 0; t < m_TileDepths.size(); ++t) {
        const float nearest = m_DepthTexels[2 * t];
        const float farthest = m_DepthTexels[2 * t + 1];
        if (nearest > farthest) {
            m_TileDepths[t] = glm::vec2(1.0f, 0.0f); // sky only: nothing to shade
            continue;
        }
        // A margin for the rounding of the depth buffer and of the shader's reconstruction.
        m_TileDepths[t] = glm::vec2(viewDepth(nearest) * 0.999f, viewDepth(farthest) * 1.001f);
    }
    m_Culling.setTileDepthRanges(m_TileDepths);
    return true;
}

// Looks the key up among the programs built so far and builds it on a miss. The returned pointer
// stays valid when the list grows, because each program is held by its own unique_ptr; it ends
// with reset().
ShaderP* TiledLightingPass::program(Renderer& renderer, const shaders::TiledLightVariant& variant) {
    const auto build = [&](const shaders::TiledLightVariant& key) {
        Variant v;
        v.key = key;
        v.fragment = std::make_unique<Shader>(shaders::assembleTiledLightFragment(key), ShaderType::Fragment, false);
        // The name spells out the key: diffuse model 1, specular model 2, point lights only and
        // attenuation model 0 give Deferred_Light_Tiled_Models_1_2_Points_Attenuation_0.
        std::string name = "Deferred_Light_Tiled";
        if (key.fixedModels)
            name += "_Models_" + std::to_string(static_cast<int>(key.diffuseModel)) + "_" +
                    std::to_string(static_cast<int>(key.specularModel));
        if (key.pointLightsOnly) name += "_Points";
        if (key.attenuationModel >= 0) name += "_Attenuation_" + std::to_string(key.attenuationModel);
        v.program = std::make_unique<ShaderP>(name, renderer.shaders()[0], *v.fragment);
        m_Variants.push_back(std::move(v));
        return m_Variants.back().program.get();
    };
    // The default key is built before any other, which is what lets front() stand for the general
    // program.
    if (m_Variants.empty()) build(shaders::TiledLightVariant{});
    ShaderP* general = m_Variants.front().program->isCompiled() ? m_Variants.front().program.get() : nullptr;
    for (const Variant& v : m_Variants)
        if (v.key == variant) return v.program->isCompiled() ? v.program.get() : general;
    ShaderP* built = build(variant);
    return built->isCompiled() ? built : general;
}

void TiledLightingPass::upload(GLStateCache& cache) {
    const std::vector<glm::vec4>& texels = m_Culling.lightTexels();
    fillBufferTexture(cache, LIGHT_TEXELS_UNIT, m_LightBuffer, m_LightTexture, m_LightBytes, GL_RGBA32F, texels.data(),
                      texels.size() * sizeof(glm::vec4));
    const std::vector<std::int32_t>& lists = m_Culling.tileLists();
    fillBufferTexture(cache, TILE_LISTS_UNIT, m_ListBuffer, m_ListTexture, m_ListBytes, GL_R32I, lists.data(),
                      lists.size() * sizeof(std::int32_t));
}

bool TiledLightingPass::draw(FrameContext& frame) {
    Renderer& renderer = frame.renderer;
    Scene& scene = frame.scene;
    const glm::vec3& cameraPosition = frame.cameraPosition;
    const unsigned width = frame.width;
    const unsigned height = frame.height;
    const ComponentCamera* lens = frame.camera.getComponent<ComponentCamera>();
    // Having nothing to draw counts as success; false is kept for a program that could not be
    // built.
    if (lens == nullptr) return true;
    // Asking for the general program first ensures that the later request for a variant cannot
    // return null, as it falls back to this one.
    if (program(renderer, shaders::TiledLightVariant{}) == nullptr) return false;

    m_PointLightsOnly = true;
    m_AttenuationModel = -2;
    // The view matrix has no translation because the light bounds are already relative to the
    // camera position.
    m_Culling.begin(width, height, lens->viewMatrixNoTranslation, lens->projectionMatrix, lens->nearPlane);
    for (const PointLight* light : scene.pointLights())
        binLight(m_Culling, *light, *lens, cameraPosition, m_PointLightsOnly, m_AttenuationModel);
    for (const SpotLight* light : scene.spotLights())
        binLight(m_Culling, *light, *lens, cameraPosition, m_PointLightsOnly, m_AttenuationModel);
    for (const RodLight* light : scene.rodLights())
        binLight(m_Culling, *light, *lens, cameraPosition, m_PointLightsOnly, m_AttenuationModel);
    // Leaving here spares an unlit frame the depth pass and its readback.
    if (m_Culling.lightCount() == 0) return true;

    const std::vector<glm::vec4>& materials = Material::materialList;
    shaders::TiledLightVariant variant;
    if (materialsShareModels(materials)) {
        variant.fixedModels = true;
        variant.diffuseModel = materials.front().a;
        variant.specularModel = materials.front().b;
    }
    variant.pointLightsOnly = m_PointLightsOnly;
    variant.attenuationModel = m_AttenuationModel >= 0 ? m_AttenuationModel : -1;
    ShaderP* shader = program(renderer, variant);
    // Placed between begin(), which fixes the tile grid, and finish(), which needs the ranges. It
    // binds its own target and state, so it also has to come before beginPass. The result is not
    // checked: when measuring fails, the lights are still drawn, only without this frame's depth
    // ranges.
    measureTileDepths(frame, *lens);
    beginPass(frame, declaration);
    m_Culling.finish();

    shader->bind();
    // Binds the two buffer textures to units 5 and 6, which the declaration lists as the pass's
    // own inputs.
    upload(frame.cache);
    bindPassInputs(frame, declaration.inputs);
    sendMaterials();
    sendUniform4f("ScreenData", 0.0f, renderer.gamma, static_cast<float>(width), static_cast<float>(height));
    sendUniform2i("TileGrid", static_cast<int>(TiledLightCulling::TILE_SIZE), static_cast<int>(m_Culling.tilesX()));
    drawFullscreenTriangle(frame.cache, *renderer.screenTriangle(), width, height);
    return true;
}

} // namespace Engine::epriv
