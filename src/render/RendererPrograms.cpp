/*
 * Builds and owns the renderer's shader stages and linked programs, and swaps them while the game
 * runs. `create` gathers the stage texts, lets overrides replace some of them, and links programs
 * that refer to the shared stages, so programs have to be destroyed before stages. The accessors
 * then pick, call by call, between a general program, a variant made from built-in text, and null.
 * `updateGeometryInputs` and `reloadChangedSources` relink existing program objects, so a pointer
 * to "Deferred" stays good across them, but not across `release` or a second `create`.
 */
#include "render/RendererPrograms.h"

#include "ecs/MeshInstance.h"
#include "resources/GeometrySamplers.h"
#include "render/Shader.h"
#include "render/ShaderP.h"
#include "render/shaders/ShaderLibrary.h"
#include "resources/Material.h"

#include "gl/GLContextVersion.h"
#include "gl/GLExtensions.h"
#include "gl/GLProgram.h"
#include "render/GLSLConversion.h"

#include <GL/glew.h>

#include <iostream>
#include <optional>
#include <string>

namespace Engine::epriv {

namespace {

// The built-in programs in creation order: "Deferred", "Forward", then the program list.
static_assert(shaders::BUILTIN_PROGRAM_COUNT == RENDERER_PROGRAM_COUNT + 2);
// The loops below index the shader table, the texts and the overrides with one counter up to this
// count, so a stage added on one side only stops the build here.
static_assert(shaders::BUILTIN_SHADER_COUNT == RENDERER_SHADER_COUNT);

// Needs a current GL context. Unit assignments live in the linked program and a fresh link puts
// them back to 0, so this has to run after every relink of a geometry program. A sampler the
// linker dropped has location -1 and is skipped.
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

// Goes through `release` instead of relying on member order, so that MeshInstance is not left with
// a pointer to a destroyed default program.
RendererPrograms::~RendererPrograms() { release(); }

// Needs a current GL context, since it ends by setting uniforms. A second call rebuilds
// everything, and program pointers handed out earlier then dangle.
void RendererPrograms::create() {
    std::vector<std::string> sources = shaders::assembleAllShaders();
    const auto& table = shaders::builtinShaderTable();
    for (std::size_t i = 0; i < RENDERER_SHADER_COUNT; ++i)
        if (m_Overrides.replaced(i)) {
            std::string error;
            if (auto source = m_Overrides.assembled(i, error)) {
                sources.at(i) = std::move(*source);
                // Where the frame would otherwise use a program made from the built-in text, it
                // takes the one made from this stage: the line says so.
                const auto id = table[i].id;
                const char* reach = "";
                if (id == shaders::BuiltinShader::FinalFragment || id == shaders::BuiltinShader::HDRFragment)
                    reach = " (the final image is then made by the separate HDR and final passes: the composed program "
                            "is built from the built-in texts)";
                else if (id == shaders::BuiltinShader::LightFragment || id == shaders::BuiltinShader::LightVertex)
                    reach = " (point, spot and rod lights are then shaded with their volumes: the tiled shading is "
                            "built from the built-in light code)";
                std::cout << "(Shader) " << m_Overrides.pathOf(i) << " replaces the built-in " << table[i].name << reach
                          << std::endl;
            } else {
                std::cout << "(Shader) " << m_Overrides.pathOf(i) << ": " << error << "; the built-in " << table[i].name
                          << " stays" << std::endl;
            }
        }
    // Empties the previous set first: stages appended behind old ones would shift every index and
    // outgrow the reserved space.
    release();
    // Programs keep pointers to their stages: the vector must never reallocate once filled.
    m_Shaders.reserve(RENDERER_SHADER_COUNT);
    // Filling in table order makes a BuiltinShader value the index of its stage in `m_Shaders`,
    // which the casts further down rely on.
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
    // The first two table entries are already taken, hence the offset: RendererProgram value 0
    // comes from entry 2, value 5 from entry 7.
    for (std::uint32_t i = 0; i < RENDERER_PROGRAM_COUNT; ++i) m_Programs[i] = make(programTable[i + 2]);
    m_ComposedFinalFragment =
        std::make_unique<Shader>(shaders::assembleComposedFinalFragment(), ShaderType::Fragment, false);
    m_ComposedFinal = std::make_unique<ShaderP>(
        "Deferred_Final_Composed", m_Shaders.at(static_cast<std::size_t>(shaders::BuiltinShader::FullscreenVertex)),
        *m_ComposedFinalFragment);
    assignMaterialSamplerUnits(*m_Deferred);
    assignMaterialSamplerUnits(*m_Forward);
}

// Works on an empty object too, so it serves as the first step of `create` as well as the end of
// life. Variants and programs go before `m_Shaders`, whose stages they refer to.
void RendererPrograms::release() {
    m_GeometryInputs.reset();
    m_LightVariant.reset();
    // Only withdraws the default if it is still this object's program; one set by other code
    // stays. The comparison has to come before the reset, while the pointer is still known.
    if (m_Deferred != nullptr && MeshInstance::defaultProgram() == m_Deferred.get())
        MeshInstance::setDefaultProgram(nullptr);
    m_Deferred.reset();
    m_Forward.reset();
    m_ComposedFinalVariants.clear();
    m_ComposedFinal.reset(); // refers to its fragment stage and the shared vertex stage
    m_ComposedFinalFragment.reset();
    m_Programs.clear();
    m_Shaders.clear();
}

// Null while the list is empty, that is before `create` and after `release`, and for a value past
// its end.
ShaderP* RendererPrograms::program(RendererProgram which) const {
    const auto i = static_cast<std::size_t>(which);
    return i < m_Programs.size() ? m_Programs[i].get() : nullptr;
}

// Builds a variant on the first request for its settings and finds it by key afterwards. One that
// failed to compile stays in the list too, so it is not built again each frame; its requests get
// the general program.
ShaderP* RendererPrograms::composedFinal(const shaders::ComposedFinalVariant& variant) {
    ShaderP* general = composedFinal();
    if (general == nullptr) return nullptr;
    for (const ComposedFinalProgram& p : m_ComposedFinalVariants)
        if (p.key == variant) return p.program->isCompiled() ? p.program.get() : general;
    ComposedFinalProgram built;
    built.key = variant;
    built.fragment =
        std::make_unique<Shader>(shaders::assembleComposedFinalFragment(variant), ShaderType::Fragment, false);
    built.program = std::make_unique<ShaderP>(
        "Deferred_Final_Composed_Variant_" + std::to_string(m_ComposedFinalVariants.size()),
        m_Shaders.at(static_cast<std::size_t>(shaders::BuiltinShader::FullscreenVertex)), *built.fragment);
    // Moving the entry moves only the owning pointers, not the objects, so the program's reference
    // to its fragment stage and pointers returned earlier survive growth of the vector.
    m_ComposedFinalVariants.push_back(std::move(built));
    ShaderP* program = m_ComposedFinalVariants.back().program.get();
    return program->isCompiled() ? program : general;
}

ShaderP* RendererPrograms::composedFinal() const {
    if (m_Overrides.replaced(static_cast<std::size_t>(shaders::BuiltinShader::FinalFragment)) ||
        m_Overrides.replaced(static_cast<std::size_t>(shaders::BuiltinShader::HDRFragment)))
        return nullptr;
    return m_ComposedFinal != nullptr && m_ComposedFinal->isCompiled() ? m_ComposedFinal.get() : nullptr;
}

bool RendererPrograms::lightStagesReplaced() const {
    return m_Overrides.replaced(static_cast<std::size_t>(shaders::BuiltinShader::LightFragment)) ||
           m_Overrides.replaced(static_cast<std::size_t>(shaders::BuiltinShader::LightVertex));
}

ShaderP* RendererPrograms::lightProgram() {
    ShaderP* general = program(RendererProgram::DeferredLight);
    if (general == nullptr) return nullptr;
    // The variant is made from the built-in text: a replaced light stage is used as it is.
    if (m_Overrides.replaced(static_cast<std::size_t>(shaders::BuiltinShader::LightFragment)) ||
        m_Overrides.replaced(static_cast<std::size_t>(shaders::BuiltinShader::LightVertex)))
        return general;
    return &m_LightVariant.select(Material::materialList, *general, general->vertexStage());
}

bool RendererPrograms::updateGeometryInputs(const Scene& scene) {
    // The variants are made from the built-in texts: a replaced stage reads what its text does.
    std::uint32_t specialisable = 0;
    if (!m_Overrides.replaced(static_cast<std::size_t>(shaders::BuiltinShader::GeometryFragment)))
        specialisable |= GeometryProgramInputs::MATERIAL_INPUTS;
    if (!m_Overrides.replaced(static_cast<std::size_t>(shaders::BuiltinShader::GeometryVertex)))
        specialisable |= GeometryProgramInputs::SKINNING;
    // The null test comes first because `update` is given the dereferenced program. With the
    // fragment stage replaced, the mask holds just the skinning bit; with both replaced it is 0.
    if (m_Deferred == nullptr || !m_GeometryInputs.update(scene, *m_Deferred, specialisable)) return false;
    assignMaterialSamplerUnits(*m_Deferred);
    return true;
}

// Returns the number of stages taken over, not of programs relinked. A text is read, converted and
// test-compiled before any program is touched, so a failure up to there leaves the running
// programs as they were.
std::size_t RendererPrograms::reloadChangedSources() {
    if (m_Shaders.size() != RENDERER_SHADER_COUNT) return 0;
    const auto& table = shaders::builtinShaderTable();
    std::size_t reloaded = 0;
    for (const std::size_t i : m_Overrides.changed()) {
        Shader& stage = m_Shaders[i];
        const std::string path = m_Overrides.pathOf(i);
        std::string error;
        const std::optional<std::string> read = m_Overrides.assembled(i, error);
        if (!read) {
            std::cout << "(Shader) " << path << " not reloaded: " << error << "; the previous program stays"
                      << std::endl;
            continue;
        }
        const std::string& source = *read;
        // The stage alone first, so that its log is printed once however many programs use it.
        const GLSLConversionResult converted =
            convertShaderCode(source, stage.type(), glslVersion, currentGLContextFacts().extensions,
                              glslES ? GLSLProfile::ES : GLSLProfile::Desktop);
        std::string log = converted.error;
        // A failed conversion skips the compile, and the log then still holds the conversion's own
        // error.
        if (!converted.ok || !GLProgram::compiles(table[i].isVertex, converted.code, log)) {
            std::cout << "(Shader) " << path << " does not compile; the previous program stays:\n" << log << std::endl;
            continue;
        }
        std::vector<ShaderP*> users;
        const auto collect = [&](ShaderP* p) {
            // Stages are matched by address, which works because programs share the objects in
            // `m_Shaders`.
            if (p != nullptr && (&p->vertexStage() == &stage || &p->fragmentStage() == &stage)) users.push_back(p);
        };
        collect(m_Deferred.get());
        collect(m_Forward.get());
        for (const auto& p : m_Programs) collect(p.get());
        bool linked = true;
        for (ShaderP* user : users) {
            stage.setCode(source);
            // The relink stands left of `&&` so that it runs for every user: if the first of three
            // fails, the other two are still relinked and `linked` ends up false.
            linked = user->relinkOrKeep() && linked;
            if (user == m_Deferred.get() || user == m_Forward.get()) {
                assignMaterialSamplerUnits(*user);
                Material::forgetCurrent(); // the new program has none of the material's uniforms
            }
        }
        const auto id = table[i].id;
        // "Deferred" was relinked from its stages' own text: the variant is made again.
        if (id == shaders::BuiltinShader::GeometryFragment || id == shaders::BuiltinShader::GeometryVertex)
            m_GeometryInputs.reset();
        if (id == shaders::BuiltinShader::LightFragment || id == shaders::BuiltinShader::LightVertex) m_LightVariant.reset();
        // One failing program is enough to leave the stage out of the count, even if others took
        // the new text.
        if (!linked) {
            std::cout << "(Shader) " << path << " does not link; the programs it fails in keep their previous program"
                      << std::endl;
            continue;
        }
        std::cout << "(Shader) " << (m_Overrides.replaced(i) ? path + " reloaded" : std::string(table[i].name) + ": built-in text again")
                  << std::endl;
        ++reloaded;
    }
    return reloaded;
}

} // namespace Engine::epriv
