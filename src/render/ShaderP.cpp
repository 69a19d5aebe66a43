#include "render/ShaderP.h"

#include "core/EngineGlobals.h"
#include "core/EngineWindow.h"
#include "ecs/Camera.h"
#include "ecs/ComponentCamera.h"
#include "ecs/Scene.h"
#include "render/GLSLConversion.h"
#include "render/RenderManager.h"
#include "render/Shader.h"
#include "render/UniformBufferObject.h"
#include "resources/ResourceManager.h"

#include <GL/glew.h>
#include <glm/gtc/type_ptr.hpp>

#include <cmath>
#include <iostream>
#include <vector>

namespace Engine {

namespace {

constexpr const char* CAMERA_BLOCK_MARKER = "layout (std140) uniform Camera //generated";

void useProgram(std::uint32_t program) {
    if (auto* rm = epriv::Core::renderManager) rm->glState().useProgram(program);
    else glUseProgram(program);
}

ShaderP* currentProgram() {
    auto* rm = epriv::Core::renderManager;
    return rm ? rm->currentShaderProgram() : nullptr;
}

void setCurrentProgram(ShaderP* program) {
    if (auto* rm = epriv::Core::renderManager) rm->setCurrentShaderProgram(program);
}

/// Compiles one stage; a failure prints the stage's log and is otherwise ignored.
GLuint compileStage(GLenum stage, const Shader& shader) {
    const GLuint id = glCreateShader(stage);
    const char* text = shader.code().c_str();
    glShaderSource(id, 1, &text, nullptr);
    glCompileShader(id);
    GLint status = GL_FALSE;
    GLint logLength = 0;
    glGetShaderiv(id, GL_COMPILE_STATUS, &status);
    glGetShaderiv(id, GL_INFO_LOG_LENGTH, &logLength);
    std::vector<char> log(static_cast<std::size_t>(logLength > 0 ? logLength : 1), '\0');
    if (logLength > 0) glGetShaderInfoLog(id, logLength, nullptr, log.data());
    if (status == GL_FALSE) {
        const std::string& who = shader.fromFile() ? shader.fileName() : shader.name();
        std::cout << (stage == GL_VERTEX_SHADER ? "VertexShader Log (" : "FragmentShader Log (") << who << "): "
                  << std::endl;
        std::cout << log.data() << std::endl;
    }
    return id;
}

} // namespace

ShaderP::ShaderP(const std::string& programName, Shader& vertex, Shader& fragment)
    : BindableResource(programName), vertexShader(&vertex), fragmentShader(&fragment) {
    setCustomBindFunctor(DefaultShaderBindFunctor{this});
    setCustomUnbindFunctor(DefaultShaderUnbindFunctor{this});
    if (vertex.name() == "NULL") vertex.setName(programName + ".vert");
    if (fragment.name() == "NULL") fragment.setName(programName + ".frag");
    load();
}

ShaderP::~ShaderP() { unload(); }

void ShaderP::load() {
    if (isLoaded()) return;
    convertSources();
    if (!conversionFailed) compileAndLink();
    std::cout << "(Shader Program) ";
    EngineResource::load();
}

void ShaderP::unload() {
    if (!isLoaded()) return;
    if (compiled) releaseProgram();
    converted = false;
    std::cout << "(Shader Program) ";
    EngineResource::unload();
}

void ShaderP::relink() {
    if (!isLoaded()) {
        load();
        return;
    }
    if (compiled) releaseProgram();
    convertSources();
    if (!conversionFailed) compileAndLink();
}

void ShaderP::convertSources() {
    conversionFailed = false;
    const std::uint32_t extensions = epriv::shaderExtensionFlags();
    for (Shader* shader : {vertexShader, fragmentShader}) {
        bool opened = true;
        const std::string text = shader->sourceText(&opened);
        if (!opened)
            std::cout << "(Shader Program) " << name() << ": shader file " << shader->fileName()
                      << " cannot be opened." << std::endl;
        auto result = epriv::convertShaderCode(text, shader->type(), epriv::glslVersion, extensions);
        if (!result.ok) {
            // Such a source cannot be compiled for any version; the program stays without GL
            // object and every uniform lookup on it gives -1.
            std::cout << "(Shader Program) " << name() << ": " << shader->name() << " not converted, " << result.error
                      << "; the program is not compiled." << std::endl;
            conversionFailed = true;
            continue;
        }
        shader->setCode(std::move(result.code));
    }
    converted = !conversionFailed;
}

void ShaderP::releaseProgram() {
    uniforms.clear();
    attachedUBOs.clear();
    reportedMissing.clear();
    if (currentProgram() == this) setCurrentProgram(nullptr);
    if (auto* rm = epriv::Core::renderManager) rm->glState().deleteProgram(programId);
    else glDeleteProgram(programId);
    programId = 0;
    compiled = false;
}

void ShaderP::compileAndLink() {
    if (compiled) releaseProgram();

    const GLuint vs = compileStage(GL_VERTEX_SHADER, *vertexShader);
    const GLuint fs = compileStage(GL_FRAGMENT_SHADER, *fragmentShader);

    programId = glCreateProgram();
    glAttachShader(programId, vs);
    glAttachShader(programId, fs);
    const std::string& fragmentCode = fragmentShader->code();
    for (int i = 0; i < 100; ++i) {
        const std::string output = "FRAG_COL_" + std::to_string(i);
        if (fragmentCode.find("out vec4 " + output + ";") != std::string::npos)
            glBindFragDataLocation(programId, static_cast<GLuint>(i), output.c_str());
    }
    glLinkProgram(programId);
    glDetachShader(programId, vs);
    glDetachShader(programId, fs);
    glDeleteShader(vs);
    glDeleteShader(fs);

    GLint status = GL_FALSE;
    GLint logLength = 0;
    glGetProgramiv(programId, GL_LINK_STATUS, &status);
    glGetProgramiv(programId, GL_INFO_LOG_LENGTH, &logLength);
    std::vector<char> log(static_cast<std::size_t>(logLength > 1 ? logLength : 1), '\0');
    if (logLength > 0) glGetProgramInfoLog(programId, static_cast<GLsizei>(log.size()), nullptr, log.data());
    if (status == GL_FALSE) {
        std::cout << "ShaderProgram Log : " << std::endl;
        std::cout << log.data() << std::endl;
    } else {
        GLint count = 0;
        glGetProgramiv(programId, GL_ACTIVE_UNIFORMS, &count);
        for (GLint i = 0; i < count; ++i) {
            char uniformName[256] = {};
            GLsizei length = 0;
            GLint size = 0;
            GLenum type = 0;
            glGetActiveUniform(programId, static_cast<GLuint>(i), sizeof uniformName, &length, &size, &type,
                               uniformName);
            if (length > 0) uniforms[uniformName] = glGetUniformLocation(programId, uniformName);
        }
    }

    const bool usesCameraBlock = vertexShader->code().find(CAMERA_BLOCK_MARKER) != std::string::npos ||
                                 fragmentCode.find(CAMERA_BLOCK_MARKER) != std::string::npos;
    if (usesCameraBlock && epriv::glslVersion >= 140 && UniformBufferObject::UBO_CAMERA)
        UniformBufferObject::UBO_CAMERA->attachToShader(*this);
    compiled = true;
}

void ShaderP::bind() {
    if (currentProgram() == this) return;
    useProgram(programId);
    setCurrentProgram(this);
    BindableResource::bind();
}

void ShaderP::unbind() {
    ShaderP* current = currentProgram();
    if (current == nullptr) return;
    current->BindableResource::unbind();
    setCurrentProgram(nullptr);
    useProgram(0);
}

std::int32_t ShaderP::uniformLocation(std::string_view uniform) const {
    const auto it = uniforms.find(uniform);
    return it == uniforms.end() ? -1 : it->second;
}

std::int32_t ShaderP::uniformLocationUnsafe(const std::string& uniform) {
    const auto it = uniforms.find(uniform);
    if (it != uniforms.end()) return it->second;
    if (reportedMissing.insert(uniform).second)
        std::cout << "(Shader Program) " << name() << ": no active uniform \"" << uniform << "\"; it is not set."
                  << std::endl;
    return -1;
}

void DefaultShaderBindFunctor::operator()() const {
    auto* resources = epriv::Core::resourceManager;
    Scene* scene = resources ? resources->getCurrentScene() : nullptr;
    ::Camera* camera = scene ? scene->getActiveCamera() : nullptr;
    const ComponentCamera* lens = camera ? camera->getComponent<ComponentCamera>() : nullptr;
    if (lens == nullptr) return;
    if (const std::int32_t fcoeff = program->uniformLocation("fcoeff"); fcoeff >= 0)
        glUniform1f(fcoeff, 1.0f / std::log2(lens->farPlane + 1.0f));
    if (epriv::glslVersion < 140) {
        if (const std::int32_t viewProj = program->uniformLocation("CameraViewProj"); viewProj >= 0) {
            const glm::mat4 matrix = lens->projectionMatrix * lens->viewMatrix;
            glUniformMatrix4fv(viewProj, 1, GL_FALSE, glm::value_ptr(matrix));
        }
    }
}

std::int32_t getUniformLocation(std::string_view uniform) {
    const ShaderP* program = currentProgram();
    return program ? program->uniformLocation(uniform) : -1;
}

std::int32_t getUniformLocationUnsafe(const std::string& uniform) {
    ShaderP* program = currentProgram();
    if (program) return program->uniformLocationUnsafe(uniform);
    std::cout << "(Shader Program) no program is bound; uniform \"" << uniform << "\" is not set." << std::endl;
    return -1;
}

namespace epriv {

std::uint32_t shaderExtensionFlags() {
    std::uint32_t flags = 0;
    if (glewIsSupported("GL_EXT_separate_shader_objects")) flags |= EXT_separate_shader_objects;
    if (glewIsSupported("GL_ARB_separate_shader_objects")) flags |= ARB_separate_shader_objects;
    if (glewIsSupported("GL_EXT_explicit_attrib_location")) flags |= EXT_explicit_attrib_location;
    if (glewIsSupported("GL_ARB_explicit_attrib_location")) flags |= ARB_explicit_attrib_location;
    return flags;
}

} // namespace epriv

} // namespace Engine
