/*
 * Turns two source stages into one GL program and tracks which program is current. Loading
 * converts both stages, then compiles and links them only if both conversions succeeded; relinking
 * repeats that, either in place or through a temporary program that is swapped in on success.
 * Binding goes through the state cache when there is one and records the program in the render
 * manager, and that record must be cleared before a GL program is deleted or replaced. The bind
 * functor then supplies the active camera's values.
 */
#include "render/ShaderP.h"

#include "core/EngineGlobals.h"
#include "ecs/Camera.h"
#include "ecs/ComponentCamera.h"
#include "ecs/Scene.h"
#include "gl/GLContextVersion.h"
#include "gl/GLExtensions.h"
#include "gl/GLStateCache.h"
#include "render/GLSLConversion.h"
#include "render/RenderManager.h"
#include "render/Shader.h"
#include "render/UniformBufferObject.h"
#include "ecs/SceneManager.h"

#include <GL/glew.h>
#include <glm/gtc/type_ptr.hpp>

#include <cmath>
#include <iostream>

namespace Engine {

namespace {

// Searched for verbatim in the converted stage texts to decide whether the camera uniform buffer
// is attached, so it has to match the declaration found there character for character.
constexpr const char* CAMERA_BLOCK_MARKER = "layout (std140) uniform Camera //generated";

// Without a render manager no program counts as current: `bind` then never returns early and
// `unbind` does nothing.
ShaderP* currentProgram() {
    auto* rm = epriv::Core::renderManager;
    return rm ? rm->currentShaderProgram() : nullptr;
}

void setCurrentProgram(ShaderP* program) {
    if (auto* rm = epriv::Core::renderManager) rm->setCurrentShaderProgram(program);
}

} // namespace

// Only the addresses of the stages are kept, so both must outlive the program and must not be
// moved while it can still relink.
ShaderP::ShaderP(const std::string& programName, Shader& vertex, Shader& fragment)
    : BindableResource(programName), m_Program(programName), vertexShader(&vertex), fragmentShader(&fragment) {
    setCustomBindFunctor(DefaultShaderBindFunctor{this});
    setCustomUnbindFunctor(DefaultShaderUnbindFunctor{this});
    // Only a stage still carrying the placeholder is renamed, so one shared by several programs
    // keeps the name given by the first.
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

// Drops the old GL program before converting, so a failed conversion leaves none; `relinkOrKeep`
// is the variant that preserves it.
void ShaderP::relink() {
    if (!isLoaded()) {
        load();
        return;
    }
    if (compiled) releaseProgram();
    convertSources();
    if (!conversionFailed) compileAndLink();
}

bool ShaderP::relinkOrKeep() {
    if (!isLoaded()) {
        load();
        return compiled;
    }
    // `convertSources` overwrites the code of each stage it converts, even when the other one
    // fails, so both texts are saved to be put back together.
    const std::string previousVertex = vertexShader->code();
    const std::string previousFragment = fragmentShader->code();
    convertSources();
    // Built beside the running program, which stays untouched and usable until the swap.
    epriv::GLProgram candidate(name());
    const bool built = !conversionFailed &&
                       candidate.build(vertexShader->code(), fragmentShader->code(),
                                       vertexShader->fromFile() ? vertexShader->fileName() : vertexShader->name(),
                                       fragmentShader->fromFile() ? fragmentShader->fileName() : fragmentShader->name());
    if (!built) {
        vertexShader->setCode(previousVertex);
        fragmentShader->setCode(previousFragment);
        conversionFailed = false;
        converted = true;
        return false; // `candidate` deletes the failed GL program
    }
    // The GL program behind this object is about to change. With the record left in place, the
    // next `bind` would return early and never put the new one in use.
    if (currentProgram() == this) setCurrentProgram(nullptr);
    m_Program.swap(candidate); // the previous GL program goes with `candidate`
    const bool usesCameraBlock = vertexShader->code().find(CAMERA_BLOCK_MARKER) != std::string::npos ||
                                 fragmentShader->code().find(CAMERA_BLOCK_MARKER) != std::string::npos;
    // Block bindings belong to the GL program, so each newly linked one has to be attached again.
    // Uniform blocks are core GLSL from 1.40; older versions get the matrix as a plain uniform in
    // the bind functor.
    if (usesCameraBlock && epriv::glslVersion >= 140 && UniformBufferObject::UBO_CAMERA)
        UniformBufferObject::UBO_CAMERA->attachToShader(*this);
    compiled = true;
    converted = true;
    return true;
}

void ShaderP::convertSources() {
    conversionFailed = false;
    const std::uint32_t extensions = epriv::currentGLContextFacts().extensions;
    for (Shader* shader : {vertexShader, fragmentShader}) {
        bool opened = true;
        const std::string text = shader->sourceText(&opened);
        if (!opened)
            std::cout << "(Shader Program) " << name() << ": shader file " << shader->fileName()
                      << " cannot be opened." << std::endl;
        auto result = epriv::convertShaderCode(text, shader->type(), epriv::glslVersion, extensions,
                                              epriv::glslES ? epriv::GLSLProfile::ES : epriv::GLSLProfile::Desktop);
        if (!result.ok) {
            // Such a source cannot be compiled for any version; the program stays without GL
            // object and every uniform lookup on it gives -1.
            std::cout << "(Shader Program) " << name() << ": " << shader->name() << " not converted, " << result.error
                      << "; the program is not compiled." << std::endl;
            conversionFailed = true;
            // Goes on to the other stage, so one pass reports the errors of both.
            continue;
        }
        shader->setCode(std::move(result.code));
    }
    converted = !conversionFailed;
}

void ShaderP::releaseProgram() {
    // Forgets the program first, so that no later `bind` mistakes a deleted GL program for the one
    // in use.
    if (currentProgram() == this) setCurrentProgram(nullptr);
    m_Program.release();
    compiled = false;
}

void ShaderP::compileAndLink() {
    if (compiled) releaseProgram();
    const std::string& vertexName = vertexShader->fromFile() ? vertexShader->fileName() : vertexShader->name();
    const std::string& fragmentName =
        fragmentShader->fromFile() ? fragmentShader->fileName() : fragmentShader->name();
    m_Program.build(vertexShader->code(), fragmentShader->code(), vertexName, fragmentName);

    const bool usesCameraBlock = vertexShader->code().find(CAMERA_BLOCK_MARKER) != std::string::npos ||
                                 fragmentShader->code().find(CAMERA_BLOCK_MARKER) != std::string::npos;
    if (usesCameraBlock && epriv::glslVersion >= 140 && UniformBufferObject::UBO_CAMERA)
        UniformBufferObject::UBO_CAMERA->attachToShader(*this);
    compiled = true;
}

void ShaderP::bind() {
    // Rebinding the current program costs nothing, but it also skips the bind functor, so camera
    // values are not refreshed until another program has been bound or this one unbound.
    if (currentProgram() == this) return;
    if (auto* cache = epriv::GLStateCache::current()) cache->useProgram(m_Program);
    else glUseProgram(m_Program.id());
    setCurrentProgram(this);
    BindableResource::bind();
}

void ShaderP::unbind() {
    // Unbinds whichever program is current, which need not be the one this is called on.
    ShaderP* current = currentProgram();
    if (current == nullptr) return;
    current->BindableResource::unbind();
    setCurrentProgram(nullptr);
    if (auto* cache = epriv::GLStateCache::current()) cache->useProgram(0);
    else glUseProgram(0);
}

// `glUniform*` writes to the program in use, so this must run after `useProgram`. With no scene,
// active camera or lens component the uniforms keep their previous values.
void DefaultShaderBindFunctor::operator()() const {
    auto* scenes = epriv::Core::sceneManager;
    Scene* scene = scenes ? scenes->getCurrentScene() : nullptr;
    ::Camera* camera = scene ? scene->getActiveCamera() : nullptr;
    const ComponentCamera* lens = camera ? camera->getComponent<ComponentCamera>() : nullptr;
    if (lens == nullptr) return;
    // The scale for a logarithmic depth: a far plane of 1023 gives 1 / log2(1024) = 0.1. A program
    // without the uniform reports a negative location and is skipped.
    if (const std::int32_t fcoeff = program->uniformLocation("fcoeff"); fcoeff >= 0)
        glUniform1f(fcoeff, 1.0f / std::log2(lens->farPlane + 1.0f));
    if (epriv::glslVersion < 140) {
        if (const std::int32_t viewProj = program->uniformLocation("CameraViewProj"); viewProj >= 0) {
            const glm::mat4 matrix = lens->projectionMatrix * lens->viewMatrix;
            glUniformMatrix4fv(viewProj, 1, GL_FALSE, glm::value_ptr(matrix));
        }
    }
}

} // namespace Engine
