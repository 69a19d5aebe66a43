/*
 * Compiles and links a vertex and fragment pair and answers uniform lookups from a map filled once
 * after linking, so that later lookups need no GL call. build empties the object through release,
 * compiles both stages, links, and then reads the active uniforms. Deletion goes through the
 * current GLStateCache when there is one, so that its record of the bound program stays right. The
 * free functions at the end ask that same cache for the current program and pass the lookup on to
 * it.
 */
#include "gl/GLProgram.h"

#include "gl/GLStateCache.h"

#include <GL/glew.h>

#include <iostream>
#include <utility>
#include <vector>

namespace Engine {

namespace epriv {

namespace {

/// Compiles one stage of `stage`'s type: the shader's name (0 only if GL could not make one),
/// whether it compiled, and its info log.
GLuint compileWithLog(GLenum stage, const std::string& code, bool& compiled, std::string& log) {
    const GLuint id = glCreateShader(stage);
    const char* text = code.c_str();
    glShaderSource(id, 1, &text, nullptr);
    glCompileShader(id);
    GLint status = GL_FALSE;
    GLint logLength = 0;
    glGetShaderiv(id, GL_COMPILE_STATUS, &status);
    glGetShaderiv(id, GL_INFO_LOG_LENGTH, &logLength);
    // Holds at least one zero byte, so that reading it as a C string below gives an empty log when
    // GL has none.
    std::vector<char> buffer(static_cast<std::size_t>(logLength > 0 ? logLength : 1), '\0');
    if (logLength > 0) glGetShaderInfoLog(id, logLength, nullptr, buffer.data());
    compiled = status != GL_FALSE;
    log = buffer.data();
    return id;
}

/// Compiles one stage; a failure prints the stage's log and is otherwise ignored.
GLuint compileStage(GLenum stage, const std::string& code, const std::string& name) {
    bool compiled = false;
    std::string log;
    const GLuint id = compileWithLog(stage, code, compiled, log);
    if (!compiled) {
        std::cout << (stage == GL_VERTEX_SHADER ? "VertexShader Log (" : "FragmentShader Log (") << name << "): "
                  << std::endl;
        std::cout << log << std::endl;
    }
    return id;
}

} // namespace

bool GLProgram::build(const std::string& vertexCode, const std::string& fragmentCode, const std::string& vertexName,
                      const std::string& fragmentName) {
    // The old program goes before the new one is tried, so a failed build leaves nothing of it. To
    // keep a working program, build into a second object and swap on success.
    release();
    // A stage that failed to compile is still attached; the link then fails and build returns
    // false.
    const GLuint vs = compileStage(GL_VERTEX_SHADER, vertexCode, vertexName);
    const GLuint fs = compileStage(GL_FRAGMENT_SHADER, fragmentCode, fragmentName);

    m_Id = glCreateProgram();
    glAttachShader(m_Id, vs);
    glAttachShader(m_Id, fs);
    // Output locations take effect at link time, so they must be bound before glLinkProgram. "out
    // vec4 FRAG_COL_3;" goes to colour number 3.
    for (int i = 0; i < 100; ++i) {
        const std::string output = "FRAG_COL_" + std::to_string(i);
        // The text must match to the letter, spacing included. The closing semicolon keeps
        // FRAG_COL_1 from matching a declaration of FRAG_COL_10.
        if (fragmentCode.find("out vec4 " + output + ";") != std::string::npos)
            glBindFragDataLocation(m_Id, static_cast<GLuint>(i), output.c_str());
    }
    glLinkProgram(m_Id);
    // GL merely flags a shader for deletion while it is attached, so detaching first lets the
    // deletes free both at once.
    glDetachShader(m_Id, vs);
    glDetachShader(m_Id, fs);
    glDeleteShader(vs);
    glDeleteShader(fs);

    GLint status = GL_FALSE;
    GLint logLength = 0;
    glGetProgramiv(m_Id, GL_LINK_STATUS, &status);
    glGetProgramiv(m_Id, GL_INFO_LOG_LENGTH, &logLength);
    std::vector<char> log(static_cast<std::size_t>(logLength > 1 ? logLength : 1), '\0');
    if (logLength > 0) glGetProgramInfoLog(m_Id, static_cast<GLsizei>(log.size()), nullptr, log.data());
    m_Linked = status != GL_FALSE;
    // On failure the program object stays in m_Id until the next release or build, with an empty
    // uniform map.
    if (!m_Linked) {
        std::cout << "ShaderProgram Log : " << std::endl;
        std::cout << log.data() << std::endl;
        return false;
    }
    GLint count = 0;
    glGetProgramiv(m_Id, GL_ACTIVE_UNIFORMS, &count);
    for (GLint i = 0; i < count; ++i) {
        char uniformName[256] = {};
        GLsizei length = 0;
        GLint size = 0;
        GLenum type = 0;
        glGetActiveUniform(m_Id, static_cast<GLuint>(i), sizeof uniformName, &length, &size, &type, uniformName);
        // A member of a uniform block is active but has no location, so it is stored with -1:
        // hasUniform finds it, while uniformLocation gives the same -1 as for an unknown name.
        if (length > 0) m_Uniforms[uniformName] = glGetUniformLocation(m_Id, uniformName);
    }
    return true;
}

// GLStateCache is not told of the exchange, so call useProgram again before drawing with either
// object.
void GLProgram::swap(GLProgram& other) noexcept {
    std::swap(m_Id, other.m_Id);
    std::swap(m_Linked, other.m_Linked);
    m_Uniforms.swap(other.m_Uniforms);
    m_AttachedBuffers.swap(other.m_AttachedBuffers);
    m_ReportedMissing.swap(other.m_ReportedMissing);
}

bool GLProgram::compiles(bool vertex, const std::string& code, std::string& log) {
    bool compiled = false;
    // The shader was needed for its status and log alone, both already copied out when the delete
    // runs.
    glDeleteShader(compileWithLog(vertex ? GL_VERTEX_SHADER : GL_FRAGMENT_SHADER, code, compiled, log));
    return compiled;
}

void GLProgram::release() {
    m_Uniforms.clear();
    m_AttachedBuffers.clear();
    m_ReportedMissing.clear();
    m_Linked = false;
    if (m_Id == 0) return;
    if (GLStateCache* cache = GLStateCache::current()) {
        // deleteProgram takes m_Id by reference and sets it to 0, as the other branch does by
        // hand.
        cache->deleteProgram(m_Id);
    } else {
        glDeleteProgram(m_Id);
        m_Id = 0;
    }
}

std::int32_t GLProgram::uniformLocation(std::string_view uniform) const {
    const auto it = m_Uniforms.find(uniform);
    return it == m_Uniforms.end() ? -1 : it->second;
}

std::int32_t GLProgram::uniformLocationUnsafe(const std::string& uniform) {
    const auto it = m_Uniforms.find(uniform);
    if (it != m_Uniforms.end()) return it->second;
    // insert reports true for a new name, which limits the message to one per name until release
    // clears the set.
    if (m_ReportedMissing.insert(uniform).second)
        std::cout << "(Shader Program) " << m_Label << ": no active uniform \"" << uniform << "\"; it is not set."
                  << std::endl;
    return -1;
}

} // namespace epriv

std::int32_t getUniformLocation(std::string_view uniform) {
    const epriv::GLStateCache* cache = epriv::GLStateCache::current();
    // Null also when the last program was bound by its bare number, since the cache then has no
    // GLProgram object to ask.
    const epriv::GLProgram* program = cache ? cache->currentProgram() : nullptr;
    return program ? program->uniformLocation(uniform) : -1;
}

std::int32_t getUniformLocationUnsafe(const std::string& uniform) {
    epriv::GLStateCache* cache = epriv::GLStateCache::current();
    epriv::GLProgram* program = cache ? cache->currentProgram() : nullptr;
    if (program) return program->uniformLocationUnsafe(uniform);
    // Unlike a missing uniform, this is printed on every call.
    std::cout << "(Shader Program) no program is bound; uniform \"" << uniform << "\" is not set." << std::endl;
    return -1;
}

} // namespace Engine
