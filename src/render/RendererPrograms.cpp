#include "render/RendererPrograms.h"

#include "ecs/MeshInstance.h"
#include "resources/GeometrySamplers.h"
#include "render/Shader.h"
#include "render/ShaderP.h"
#include "render/shaders/ShaderLibrary.h"
#include "resources/Material.h"

#include <GL/glew.h>

#include <string>

namespace Engine::epriv {

namespace {

// The built-in programs in creation order: "Deferred", "Forward", then the program list.
static_assert(shaders::BUILTIN_PROGRAM_COUNT == RENDERER_PROGRAM_COUNT + 2);
static_assert(shaders::BUILTIN_SHADER_COUNT == RENDERER_SHADER_COUNT);

void assignMaterialSamplerUnits(ShaderP& geometryProgram) {
    // Every sampler of the geometry programs gets a unit of its own once: samplers left at unit 0
    // would put 2D and cube samplers on one unit, and GL refuses to draw with that. Materials bind
    // their textures to the same units.
    geometryProgram.bind();
    for (const GeometrySampler& sampler : GEOMETRY_SAMPLERS)
        if (const GLint l = geometryProgram.uniformLocation(sampler.name); l != -1)
            glUniform1i(l, static_cast<GLint>(sampler.unit));
    geometryProgram.unbind();
}

} // namespace

RendererPrograms::RendererPrograms() = default;

RendererPrograms::~RendererPrograms() { release(); }

void RendererPrograms::create() {
    const std::vector<std::string> sources = shaders::assembleAllShaders();
    const auto& table = shaders::builtinShaderTable();
    release();
    // Programs keep pointers to their stages: the vector must never reallocate once filled.
    m_Shaders.reserve(RENDERER_SHADER_COUNT);
    for (std::size_t i = 0; i < RENDERER_SHADER_COUNT; ++i)
        m_Shaders.emplace_back(sources.at(i), table[i].isVertex ? ShaderType::Vertex : ShaderType::Fragment, false);

    const auto& programTable = shaders::builtinProgramTable();
    const auto make = [this](const shaders::BuiltinProgramInfo& info) {
        return std::make_unique<ShaderP>(info.name, m_Shaders.at(static_cast<std::size_t>(info.vertex)),
                                         m_Shaders.at(static_cast<std::size_t>(info.fragment)));
    };
    m_Programs.resize(RENDERER_PROGRAM_COUNT);
    m_Deferred = make(programTable[0]);
    MeshInstance::setDefaultProgram(m_Deferred.get());
    m_Forward = make(programTable[1]);
    for (std::uint32_t i = 0; i < RENDERER_PROGRAM_COUNT; ++i) m_Programs[i] = make(programTable[i + 2]);
    m_ComposedFinalFragment =
        std::make_unique<Shader>(shaders::assembleComposedFinalFragment(), ShaderType::Fragment, false);
    m_ComposedFinal = std::make_unique<ShaderP>(
        "Deferred_Final_Composed", m_Shaders.at(static_cast<std::size_t>(shaders::BuiltinShader::FullscreenVertex)),
        *m_ComposedFinalFragment);
    assignMaterialSamplerUnits(*m_Deferred);
    assignMaterialSamplerUnits(*m_Forward);
}

void RendererPrograms::release() {
    m_GeometryInputs.reset();
    m_LightVariant.reset();
    if (m_Deferred != nullptr && MeshInstance::defaultProgram() == m_Deferred.get())
        MeshInstance::setDefaultProgram(nullptr);
    m_Deferred.reset();
    m_Forward.reset();
    m_ComposedFinal.reset(); // refers to its fragment stage and the shared vertex stage
    m_ComposedFinalFragment.reset();
    m_Programs.clear();
    m_Shaders.clear();
}

ShaderP* RendererPrograms::program(RendererProgram which) const {
    const auto i = static_cast<std::size_t>(which);
    return i < m_Programs.size() ? m_Programs[i].get() : nullptr;
}

ShaderP* RendererPrograms::composedFinal() const {
    return m_ComposedFinal != nullptr && m_ComposedFinal->isCompiled() ? m_ComposedFinal.get() : nullptr;
}

ShaderP* RendererPrograms::lightProgram() {
    ShaderP* general = program(RendererProgram::DeferredLight);
    if (general == nullptr) return nullptr;
    return &m_LightVariant.select(Material::materialList, *general, general->vertexStage());
}

bool RendererPrograms::updateGeometryInputs(const Scene& scene) {
    if (m_Deferred == nullptr || !m_GeometryInputs.update(scene, *m_Deferred)) return false;
    assignMaterialSamplerUnits(*m_Deferred);
    return true;
}

} // namespace Engine::epriv
