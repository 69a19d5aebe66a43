/*
 * Makes the sky's environment cube map and renders two light maps from it. The constructors that
 * take a source first get a valid environment, either a DDS texture or six equal square faces, and
 * then call `buildImageBasedMaps`; when the input is refused they return early and the map names
 * stay 0. That last step draws a cube into each face of the light maps through a temporary
 * framebuffer, with the GL state changed through the render manager's cache. It reads the
 * environment through `environmentMap()`, so the environment must be in place before it runs.
 */
#include "render/Skybox.h"

#include "core/EngineGlobals.h"
#include "core/platform/Image.h"
#include "render/RenderManager.h"
#include "render/Renderer.h"
#include "render/ShaderP.h"
#include "render/SkyboxCube.h"
#include "gl/UniformSetters.h"
#include "resources/Texture.h"

#include <GL/glew.h>
#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include <iostream>

namespace Engine {

namespace {

using epriv::GLCapability;

// The six views of a cube map's faces from its centre, with the up vectors that match the faces'
// texel orientation.
const std::array<glm::mat4, 6>& faceViews() {
    // Built once, on first use. The order is that of GL's face targets, +X to -Z, because callers
    // add the same index to `GL_TEXTURE_CUBE_MAP_POSITIVE_X`. The two Y views take their up vector
    // along Z, as one along Y would be parallel to the view direction and `lookAt` would have no
    // valid basis.
    static const std::array<glm::mat4, 6> views{
        glm::lookAt(glm::vec3(0.0f), glm::vec3(1, 0, 0), glm::vec3(0, -1, 0)),
        glm::lookAt(glm::vec3(0.0f), glm::vec3(-1, 0, 0), glm::vec3(0, -1, 0)),
        glm::lookAt(glm::vec3(0.0f), glm::vec3(0, 1, 0), glm::vec3(0, 0, 1)),
        glm::lookAt(glm::vec3(0.0f), glm::vec3(0, -1, 0), glm::vec3(0, 0, -1)),
        glm::lookAt(glm::vec3(0.0f), glm::vec3(0, 0, 1), glm::vec3(0, -1, 0)),
        glm::lookAt(glm::vec3(0.0f), glm::vec3(0, 0, -1), glm::vec3(0, -1, 0)),
    };
    return views;
}

// Allocates the storage of all six faces at each level without filling it, and leaves the new
// texture bound. With `size` 128 and 5 levels the sides are 128, 64, 32, 16 and 8. `levels` must
// be at least 1.
std::uint32_t makeCubeMap(epriv::GLStateCache& cache, unsigned size, unsigned levels, GLenum internalFormat) {
    const std::uint32_t name = cache.genAndBindTexture(GL_TEXTURE_CUBE_MAP);
    for (unsigned level = 0; level < levels; ++level) {
        const auto side = static_cast<GLsizei>(std::max(1u, size >> level));
        for (GLenum face = 0; face < 6; ++face)
            glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, static_cast<GLint>(level),
                         static_cast<GLint>(internalFormat), side, side, 0, GL_RGB, GL_FLOAT, nullptr);
    }
    // The chain may stop before 1x1. Without this limit GL would expect the smaller levels too and
    // treat the texture as incomplete under a mipmap filter.
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(levels - 1));
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, levels > 1 ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    for (const GLenum wrap : {GL_TEXTURE_WRAP_S, GL_TEXTURE_WRAP_T, GL_TEXTURE_WRAP_R})
        glTexParameteri(GL_TEXTURE_CUBE_MAP, wrap, GL_CLAMP_TO_EDGE);
    return name;
}

} // namespace

Skybox::Skybox() = default;

Skybox::Skybox(const std::string& ddsCubeFile) {
    // The sky is a picture: its DDS blocks are sRGB colours.
    m_EnvironmentTexture = std::make_unique<Texture>(ddsCubeFile, true, GL_SRGB8_ALPHA8, GL_TEXTURE_CUBE_MAP);
    if (m_EnvironmentTexture->type() != TextureType::CubeMap || m_EnvironmentTexture->address() == 0) {
        std::cout << "(Skybox) : " << ddsCubeFile << " - not a cube map, the sky shows the background colour."
                  << std::endl;
        // Dropping the texture makes `environmentMap()` fall back to `m_Environment`, which is
        // still 0 here.
        m_EnvironmentTexture.reset();
        return;
    }
    buildImageBasedMaps(static_cast<unsigned>(m_EnvironmentTexture->width()));
}

Skybox::Skybox(const std::array<std::string, 6>& faceFiles, FaceEncoding encoding) {
    std::array<epriv::platform::Image, 6> faces;
    for (std::size_t i = 0; i < faces.size(); ++i) {
        // A file that fails to load counts as size 0x0, so the one test below covers failed loads,
        // oblong images and sizes that differ from the first face. With faces of 512x512 and then
        // 256x256, the second is named and nothing is built.
        const epriv::platform::Vector2u size = faces[i].loadFromFile(faceFiles[i]) ? faces[i].getSize() : epriv::platform::Vector2u();
        if (size.x == 0 || size.x != size.y || size != faces[0].getSize()) {
            std::cout << "(Skybox) : " << faceFiles[i]
                      << " - not a square image of the first face's size, the sky shows the background colour."
                      << std::endl;
            return;
        }
    }
    buildFromFaces(faces, faceFiles[0], encoding);
}

Skybox::Skybox(const std::array<epriv::platform::Image, 6>& faces, const std::string& name, FaceEncoding encoding) {
    buildFromFaces(faces, name, encoding);
}

void Skybox::buildFromFaces(const std::array<epriv::platform::Image, 6>& faces, const std::string& name, FaceEncoding encoding) {
    for (const epriv::platform::Image& face : faces) {
        const epriv::platform::Vector2u size = face.getSize();
        // Repeats the file constructor's test because decoded images also arrive here directly. It
        // runs before any GL call, so a refusal leaves no texture behind.
        if (size.x == 0 || size.x != size.y || size != faces[0].getSize()) {
            std::cout << "(Skybox) : " << name
                      << " - the faces are not six squares of one size, the sky shows the background colour." << std::endl;
            return;
        }
    }
    epriv::GLStateCache& cache = epriv::Core::renderManager->glState();
    const unsigned size = faces[0].getSize().x;
    m_Environment = cache.genAndBindTexture(GL_TEXTURE_CUBE_MAP);
    // With the sRGB format the sampler decodes the colour channels to linear light; alpha is
    // stored linearly in both formats.
    const GLint format = encoding == FaceEncoding::SRGB ? GL_SRGB8_ALPHA8 : GL_RGBA8;
    for (GLenum face = 0; face < 6; ++face)
        glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0, format, static_cast<GLsizei>(size),
                     static_cast<GLsizei>(size), 0, GL_RGBA, GL_UNSIGNED_BYTE, faces[face].getPixelsPtr());
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    for (const GLenum wrap : {GL_TEXTURE_WRAP_S, GL_TEXTURE_WRAP_T, GL_TEXTURE_WRAP_R})
        glTexParameteri(GL_TEXTURE_CUBE_MAP, wrap, GL_CLAMP_TO_EDGE);
    // The minifying filter set above reads mip levels, so the chain must exist before the map is
    // sampled.
    glGenerateMipmap(GL_TEXTURE_CUBE_MAP);
    buildImageBasedMaps(size);
}

Skybox::~Skybox() {
    // Without a render manager there is no state cache to delete through. `m_EnvironmentTexture`
    // is released by its own destructor after this body.
    if (epriv::Core::renderManager == nullptr) return;
    epriv::GLStateCache& cache = epriv::Core::renderManager->glState();
    for (std::uint32_t* name : {&m_Environment, &m_Irradiance, &m_Prefilter})
        if (*name != 0) cache.deleteTexture(*name);
}

std::uint32_t Skybox::environmentMap() const {
    // At most one of the two sources is set, depending on the constructor used.
    return m_EnvironmentTexture ? m_EnvironmentTexture->address() : m_Environment;
}

void Skybox::buildImageBasedMaps(unsigned environmentSize) {
    epriv::RenderManager* manager = epriv::Core::renderManager;
    epriv::Renderer& renderer = manager->renderer();
    epriv::GLStateCache& cache = manager->glState();
    ShaderP* convolution = renderer.program(epriv::RendererProgram::CubemapConvolude);
    ShaderP* prefilter = renderer.program(epriv::RendererProgram::CubemapPrefilterEnv);
    // Without both programs the light maps stay 0, while the environment is kept and can still be
    // drawn.
    if (convolution == nullptr || prefilter == nullptr) return;

    // The environment needs its mip chain for the prefilter's solid-angle lookups.
    cache.bindTextureUnit(0, GL_TEXTURE_CUBE_MAP, environmentMap());
    glGenerateMipmap(GL_TEXTURE_CUBE_MAP);
    m_Irradiance = makeCubeMap(cache, IRRADIANCE_SIZE, 1, GL_RGB16F);
    m_Prefilter = makeCubeMap(cache, PREFILTER_SIZE, PREFILTER_LEVELS, GL_RGB16F);

    // Every face is drawn from the inside with a mirrored projection: no culling, no depth.
    const bool culling = cache.isEnabled(GLCapability::CullFace);
    const bool depthTest = cache.isEnabled(GLCapability::DepthTest);
    cache.disable(GLCapability::CullFace);
    cache.disable(GLCapability::DepthTest);
    cache.disableBlend(0);
    cache.setColorMask(true, true, true, true);

    std::uint32_t framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    cache.bindFramebuffer(framebuffer);
    epriv::SkyboxCube cube;
    // A square 90 degree view covers exactly one cube face, so the six views meet without gap or
    // overlap. The cube reaches from -1 to 1, which puts its surface between 1 and about 1.73 from
    // the eye, well inside the 0.1 to 10 depth range.
    const glm::mat4 projection = glm::perspective(glm::half_pi<float>(), 1.0f, 0.1f, 10.0f);
    // Draws the cube once into each face of one mip level. The program, its `cubemap` input and
    // its other uniforms must be set beforehand; only `VP` changes from face to face. `size` must
    // be the side of that level, since the viewport is taken from it.
    const auto renderFaces = [&](std::uint32_t target, unsigned size, unsigned level) {
        manager->setViewport(0, 0, static_cast<int>(size), static_cast<int>(size));
        for (GLenum face = 0; face < 6; ++face) {
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, target,
                                   static_cast<GLint>(level));
            glDrawBuffer(GL_COLOR_ATTACHMENT0);
            epriv::sendUniformMatrix4("VP", projection * faceViews()[face]);
            cube.render();
        }
    };

    convolution->bind();
    // Bound again because `makeCubeMap` has bound the new maps since the environment was last
    // bound.
    cache.bindTextureUnit(0, GL_TEXTURE_CUBE_MAP, environmentMap());
    epriv::sendUniform1i("cubemap", 0);
    renderFaces(m_Irradiance, IRRADIANCE_SIZE, 0);

    prefilter->bind();
    cache.bindTextureUnit(0, GL_TEXTURE_CUBE_MAP, environmentMap());
    epriv::sendUniform1i("cubemap", 0);
    // Mean solid angle of one environment texel: the full sphere, 4 pi, shared among the texels of
    // six faces. For a side of 512 that is 12.566 / 1572864, about 0.000008 steradians.
    const float texelSolidAngle = 4.0f * glm::pi<float>() / (6.0f * static_cast<float>(environmentSize * environmentSize));
    epriv::sendUniform1f("PiFourDividedByResSquaredTimesSix", texelSolidAngle);
    for (unsigned level = 0; level < PREFILTER_LEVELS; ++level) {
        // Levels 0 to 4 get roughness 0, 0.25, 0.5, 0.75 and 1. The divisor requires
        // `PREFILTER_LEVELS` to stay above 1.
        const float roughness = static_cast<float>(level) / static_cast<float>(PREFILTER_LEVELS - 1);
        const float a = roughness * roughness;
        epriv::sendUniform1f("roughness", roughness);
        // This is the fourth power of the roughness: 0.5 gives `a` = 0.25 and sends 0.0625.
        epriv::sendUniform1f("a2", a * a);
        // At roughness 0 every GGX sample is the normal itself: one sample gives the same texel,
        // and level 0 holds three quarters of the map's texels.
        epriv::sendUniform1i("NUM_SAMPLES", level == 0 ? 1 : PREFILTER_SAMPLES);
        renderFaces(m_Prefilter, std::max(1u, PREFILTER_SIZE >> level), level);
    }
    prefilter->unbind();

    // Detaches the last prefilter face before the framebuffer is unbound and deleted.
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    cache.bindFramebuffer(0);
    cache.deleteFramebuffer(framebuffer);
    // Only culling and depth testing are put back. The viewport, blending and colour mask stay as
    // set here.
    if (culling) cache.enable(GLCapability::CullFace);
    if (depthTest) cache.enable(GLCapability::DepthTest);
}

} // namespace Engine
