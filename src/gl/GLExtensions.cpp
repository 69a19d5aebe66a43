/*
 * Asks the current OpenGL context which extensions it offers, packs the answers into one word and
 * adds the anisotropy limit and renderer name. currentGLContextFacts prefers the copy held by the
 * current state cache and queries the context only without one.
 */
#include "gl/GLExtensions.h"

#include "gl/GLStateCache.h"

#include <GL/glew.h>

namespace Engine::epriv {

// A name's position is its bit number, so this order must match the values of GLExtension.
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

GLContextFacts queryGLContextFacts() {
    GLContextFacts facts;
    facts.extensions = queryGLExtensions();
    // The limit is an enum the extension adds; without it the query would raise a GL error, so
    // maxAnisotropy stays 1.
    if (hasAnisotropicFiltering(facts.extensions)) {
        GLfloat largest = 1.0f;
        glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY, &largest);
        facts.maxAnisotropy = largest;
    }
    const GLubyte* renderer = glGetString(GL_RENDERER);
    // glGetString can return null, from which a std::string must not be built.
    if (renderer != nullptr) facts.renderer = reinterpret_cast<const char*>(renderer);
    return facts;
}

GLContextFacts currentGLContextFacts() {
    if (GLStateCache* cache = GLStateCache::current()) return cache->contextFacts();
    return queryGLContextFacts();
}

} // namespace Engine::epriv
