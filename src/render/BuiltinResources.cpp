/*
 * Builds, hands out and frees the renderer's built-in meshes and lookup textures. `create` first
 * drops what an earlier call made, then fills everything except the contents of the BRDF table,
 * for which it only sets up a texture. `generateBRDFLookupTable` draws that table later, so it
 * needs `create` to have run. The noise and SMAA textures are bare GL names made and deleted
 * through the same state cache, while the other resources are held as objects.
 */
#include "render/BuiltinResources.h"

#include "core/EngineGlobals.h"
#include "gl/GLStateCache.h"
#include "render/BuiltinMeshes.h"
#include "render/FramebufferObject.h"
#include "render/SMAATables.h"
#include "render/ShaderP.h"
#include "render/passes/ScreenPass.h"
#include "render/shaders/ShaderLibrary.h"
#include "resources/Material.h"
#include "resources/Mesh.h"
#include "resources/ResourceManager.h"
#include "resources/Texture.h"

#include <GL/glew.h>
#include "core/platform/Image.h"

#include <random>

namespace Engine::epriv {

BuiltinResources::BuiltinResources() = default;

BuiltinResources::~BuiltinResources() { release(); }

void BuiltinResources::create(GLStateCache& cache) {
    // Comes before `m_Cache` is replaced, so names from an earlier `create` are deleted through
    // the cache that made them.
    release();
    m_Cache = &cache;
    createMeshes();
    createTextures();
    createSSAONoise(cache);
    createSMAATextures(cache);
}

// May run repeatedly: pointers are null and names are 0 after the first pass, so a second one
// finds nothing to delete.
void BuiltinResources::release() {
    for (const BuiltinMesh mesh : {BuiltinMesh::Icosphere, BuiltinMesh::Cylinder, BuiltinMesh::Cone,
                                   BuiltinMesh::FontPlane, BuiltinMesh::Plane, BuiltinMesh::Cube})
        m_Meshes[static_cast<std::size_t>(mesh)].reset();
    // The plain map is a raw pointer to the white texture, so it is cleared before that texture
    // dies. A map set by someone else is left in place.
    if (Material::plainMap() == m_WhiteTexture.get()) Material::setPlainMap(nullptr);
    m_WhiteTexture.reset();
    m_BlackTexture.reset();
    for (std::uint32_t* name : {&m_SMAASearchTexture, &m_SMAAAreaTexture, &m_SSAONoiseTexture}) {
        // 0 means that no texture was made. The cache pointer is null only before the first
        // `create`, when all three names are still 0.
        if (*name != 0 && m_Cache != nullptr) m_Cache->deleteTexture(*name);
        *name = 0;
    }
    m_SSAONoise.clear();
    // Frees the table only if it was kept here; a registered one stays with the resource manager,
    // and just the raw pointer to it is forgotten.
    m_UnregisteredBRDFTexture.reset();
    m_BRDFLookupTexture = nullptr;
    m_BRDFGenerated = false;
}

// Null before `create` and after `release`; a value outside the enum's range makes `at` throw
// std::out_of_range.
Mesh* BuiltinResources::mesh(BuiltinMesh which) const { return m_Meshes.at(static_cast<std::size_t>(which)).get(); }

void BuiltinResources::createMeshes() {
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

void BuiltinResources::createTextures() {
    epriv::platform::Image white;
    white.create(2, 2, epriv::platform::Color::White);
    m_WhiteTexture = std::make_unique<Texture>(white, "WhiteTexturePlaceholder", GL_TEXTURE_2D, false, GL_RGB8);
    Material::setPlainMap(m_WhiteTexture.get());
    epriv::platform::Image black;
    black.create(2, 2, epriv::platform::Color::Black);
    m_BlackTexture = std::make_unique<Texture>(black, "BlackTexturePlaceholder", GL_TEXTURE_2D, false, GL_RGB8);

    auto brdf = std::make_unique<Texture>(BRDF_LUT_SIZE, BRDF_LUT_SIZE, GL_FLOAT, GL_RG, GL_RG16F, 1.0f);
    brdf->setWrapping(TextureWrap::ClampToEdge);
    // Taken before ownership is settled: the pointer stays valid whichever side ends up owning the
    // texture.
    m_BRDFLookupTexture = brdf.get();
    // A non-null handle means the manager has taken the texture, so the unique_ptr lets go of it.
    // With no manager, or with a null handle, ownership moves to `m_UnregisteredBRDFTexture`
    // instead.
    if (Core::resourceManager && !Core::resourceManager->addTexture(brdf.get()).null()) brdf.release();
    else m_UnregisteredBRDFTexture = std::move(brdf);
}

void BuiltinResources::createSSAONoise(GLStateCache& cache) {
    // Only the randomness matters; a fixed seed keeps runs comparable.
    std::mt19937 random(5489u);
    // Divides a 32-bit draw by 2^32, giving a value from 0 up to but not including 1; a draw of
    // 2147483648 gives 0.5.
    const auto uniform01 = [&random] { return static_cast<double>(random()) / 4294967296.0; };
    m_SSAONoise.clear();
    m_SSAONoise.reserve(SSAO_NOISE_SIZE * SSAO_NOISE_SIZE);
    for (unsigned i = 0; i < SSAO_NOISE_SIZE * SSAO_NOISE_SIZE; ++i) {
        // Two separate statements fix the order of the draws, x first and then y. As arguments of
        // one call their order would be unspecified, and the same seed could give different noise.
        const double u = uniform01();
        const double v = uniform01();
        // Maps 0..1 to -1..1, so 0.25 becomes -0.5. z stays 0, which keeps the vectors in the xy
        // plane.
        m_SSAONoise.emplace_back(static_cast<float>(2.0 * u - 1.0), static_cast<float>(2.0 * v - 1.0), 0.0f);
    }
    m_SSAONoiseTexture = cache.genAndBindTexture(GL_TEXTURE_2D);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB16F, SSAO_NOISE_SIZE, SSAO_NOISE_SIZE, 0, GL_RGB, GL_FLOAT, m_SSAONoise.data());
    // Only level 0 exists, and GL's default minifying filter expects mipmaps, so a filter must be
    // set. Nearest also keeps neighbouring vectors from being blended.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    // Repeating lets the 16 x 16 tile cover a larger area when sampled with coordinates beyond 1.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
}

void BuiltinResources::createSMAATextures(GLStateCache& cache) {
    // Writes the new name straight into the member passed as `name`. The bytes may be a temporary,
    // since glTexImage2D has read them by the time it returns.
    const auto upload = [&cache](std::uint32_t& name, GLint internalFormat, GLsizei w, GLsizei h, GLenum format,
                                 const std::vector<std::uint8_t>& bytes) {
        name = cache.genAndBindTexture(GL_TEXTURE_2D);
        glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, w, h, 0, format, GL_UNSIGNED_BYTE, bytes.data());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        // No border colour is set here, so GL's default applies and lookups outside the table read
        // zero.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_BORDER);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_BORDER);
    };
    upload(m_SMAAAreaTexture, GL_RG8, smaa::AREATEX_WIDTH, smaa::AREATEX_HEIGHT, GL_RG, smaa::generateAreaTexture());
    upload(m_SMAASearchTexture, GL_R8, smaa::SEARCHTEX_WIDTH, smaa::SEARCHTEX_HEIGHT, GL_RED,
           smaa::generateSearchTexture());
}

void BuiltinResources::generateBRDFLookupTable(GLStateCache& cache, ShaderP& program, FullscreenTriangle& triangle) {
    // Without a texture to draw into nothing happens, and `brdfLookupTableGenerated` stays false.
    if (m_BRDFLookupTexture == nullptr) return;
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

    // Must precede the uniform calls, because glUniform writes to the program in use.
    program.bind();
    if (const GLint l = program.uniformLocation("NUM_SAMPLES"); l != -1) glUniform1i(l, BRDF_LUT_SAMPLES);
    static_assert(BRDF_LUT_SAMPLES <= shaders::BRDF_MAX_SAMPLES, "the table's fragment holds at most that many points");
    if (const GLint l = program.uniformLocation("SamplePoints[0]"); l != -1) {
        const std::vector<glm::vec3> points = shaders::brdfSamplePoints(BRDF_LUT_SAMPLES);
        // A glm::vec3 is three consecutive floats, so the address of the first x serves as the
        // start of the whole array.
        glUniform3fv(l, BRDF_LUT_SAMPLES, &points[0].x);
    }
    // glClear obeys the colour mask, so all channels are opened for it. The draw then writes red
    // and green only, the two channels that the RG16F table has.
    cache.setColorMask(true, true, true, true);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    cache.setColorMask(true, true, false, false);
    // Remembered so that the caller gets its depth test back as it was; the colour mask, by
    // contrast, is left fully open.
    const bool depthTest = cache.isEnabled(GLCapability::DepthTest);
    cache.disable(GLCapability::DepthTest);
    drawFullscreenTriangle(cache, triangle, BRDF_LUT_SIZE, BRDF_LUT_SIZE);
    if (depthTest) cache.enable(GLCapability::DepthTest);
    cache.setColorMask(true, true, true, true);
    program.unbind();

    // Detaches the table while the framebuffer is still bound, so that the framebuffer is
    // destroyed without any tie to a texture that lives on.
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    fbo->unbind();
    fbo.reset();
    cache.bindFramebuffer(0);
    m_BRDFGenerated = true;
}

} // namespace Engine::epriv
