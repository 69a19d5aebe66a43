#include "gl/GLObjectCensus.h"

#include <GL/glew.h>

#include <algorithm>
#include <sstream>

namespace Engine::epriv {

namespace {

/// Names are probed up to the fresh one plus this margin, in case a driver reuses lower names.
constexpr GLuint PROBE_MARGIN = 1024;

template <typename IsFunction>
std::size_t countBelow(GLuint limit, IsFunction isObject) {
    std::size_t count = 0;
    for (GLuint name = 1; name < limit; ++name)
        if (isObject(name) == GL_TRUE) ++count;
    return count;
}

/// Counts the objects of a kind made with glGen*: a fresh name marks the top of the names in use.
template <typename GenFunction, typename DeleteFunction, typename IsFunction>
std::size_t countGenerated(GenFunction generate, DeleteFunction remove, IsFunction isObject) {
    GLuint fresh = 0;
    generate(1, &fresh);
    const std::size_t count = countBelow(fresh + PROBE_MARGIN, [&](GLuint name) {
        return name == fresh ? GLboolean(GL_FALSE) : isObject(name);
    });
    remove(1, &fresh);
    return count;
}

} // namespace

GLObjectCensus GLObjectCensus::take() {
    GLObjectCensus census;
    census.textures = countGenerated(glGenTextures, glDeleteTextures, glIsTexture);
    census.buffers = countGenerated(glGenBuffers, glDeleteBuffers, glIsBuffer);
    census.framebuffers = countGenerated(glGenFramebuffers, glDeleteFramebuffers, glIsFramebuffer);
    census.renderbuffers = countGenerated(glGenRenderbuffers, glDeleteRenderbuffers, glIsRenderbuffer);
    census.vertexArrays = countGenerated(glGenVertexArrays, glDeleteVertexArrays, glIsVertexArray);
    census.queries = countGenerated(glGenQueries, glDeleteQueries, glIsQuery);

    // Programs and shaders share one name space. A deleted program still in use (or a shader
    // still attached) lives on flagged for deletion until it is let go; it is not counted.
    const GLuint freshProgram = glCreateProgram();
    const GLuint limit = freshProgram + PROBE_MARGIN;
    for (GLuint name = 1; name < limit; ++name) {
        if (name == freshProgram) continue;
        GLint deleted = GL_FALSE;
        if (glIsProgram(name) == GL_TRUE) {
            glGetProgramiv(name, GL_DELETE_STATUS, &deleted);
            census.programs += deleted == GL_TRUE ? 0 : 1;
        } else if (glIsShader(name) == GL_TRUE) {
            glGetShaderiv(name, GL_DELETE_STATUS, &deleted);
            census.shaders += deleted == GL_TRUE ? 0 : 1;
        }
    }
    glDeleteProgram(freshProgram);
    return census;
}

std::size_t GLObjectCensus::total() const {
    return textures + buffers + framebuffers + renderbuffers + vertexArrays + queries + programs + shaders;
}

std::string GLObjectCensus::text() const {
    std::ostringstream out;
    out << "total=" << total() << " textures=" << textures << " buffers=" << buffers << " framebuffers=" << framebuffers
        << " renderbuffers=" << renderbuffers << " vertex-arrays=" << vertexArrays << " queries=" << queries
        << " programs=" << programs << " shaders=" << shaders;
    return out.str();
}

} // namespace Engine::epriv
