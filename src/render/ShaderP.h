#pragma once
// ShaderP: a linked GLSL program made of a vertex and a fragment Shader. Loading converts both
// sources for the context's GLSL version, compiles and links them (logging failures to the
// console and carrying on), binds the fragment outputs, fills the uniform-location cache and
// attaches the camera uniform block. Binding goes through the render manager's current-program
// cache. Main thread only; the GL context must be current when a program is created, loaded,
// unloaded or destroyed.

#include "core/Event.h"
#include "gl/GLProgram.h"
#include "resources/EngineResource.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace Engine {

class Shader;

class ShaderP final : public BindableResource, public EventObserver {
public:
    /**
     * @brief Builds program `name` from two stages and loads it (convert, compile, link).
     * A stage named "NULL" (given as text) is renamed `name` + ".vert" / `name` + ".frag".
     * The stages are not owned and must outlive the program.
     */
    ShaderP(const std::string& name, Shader& vertex, Shader& fragment);
    /// Unloads (deletes the GL program).
    ~ShaderP() override;
    ShaderP(const ShaderP&) = delete; // owns a GL program
    ShaderP& operator=(const ShaderP&) = delete;

    /// Converts, compiles and links; prints "(Shader Program) : <name> - loaded.".
    void load() override;
    /// Deletes the GL program and empties the caches; prints "(Shader Program) : <name> - unloaded.".
    void unload() override;
    /// Converts, compiles and links again from its stages' current text (after
    /// `Shader::setCode`), without the load lines. Uniform values and buffer attachments start
    /// afresh; when the program was current, no program is afterwards.
    void relink();
    /// As relink, but a program whose stages do not convert, compile or link keeps the GL
    /// program it had (and its stages their previous text). The compiler's and linker's logs are
    /// printed as by a load. Returns whether the new program was taken.
    bool relinkOrKeep();
    /// Makes this the current program (glUseProgram) and runs the bind functor, unless it
    /// already is current, in which case nothing happens.
    void bind() override;
    /// When a program is current: runs its unbind functor, clears it and uses program 0.
    void unbind() override;

    [[nodiscard]] std::uint32_t program() const { return m_Program.id(); }
    [[nodiscard]] bool isCompiled() const { return compiled; }
    [[nodiscard]] bool isConverted() const { return converted; }
    [[nodiscard]] Shader& vertexStage() const { return *vertexShader; }
    [[nodiscard]] Shader& fragmentStage() const { return *fragmentShader; }
    /// The linked program with its uniform-location cache.
    [[nodiscard]] epriv::GLProgram& glProgram() { return m_Program; }
    /// The active uniforms after the last successful link, by the name GL reports
    /// (array elements as "materials[0]").
    [[nodiscard]] const UniformLocationMap& uniformLocations() const { return m_Program.uniformLocations(); }
    [[nodiscard]] bool hasUniform(std::string_view uniform) const { return m_Program.hasUniform(uniform); }
    /// The cached location of `uniform`, or -1 when the program has no such active uniform.
    [[nodiscard]] std::int32_t uniformLocation(std::string_view uniform) const { return m_Program.uniformLocation(uniform); }
    /// The cached location of a uniform the program is known to have. A name it lacks (for
    /// example after a failed link) prints one line, the first time per name, and gives -1,
    /// which GL's uniform calls ignore.
    std::int32_t uniformLocationUnsafe(const std::string& uniform) { return m_Program.uniformLocationUnsafe(uniform); }
    /// Binding indices of the uniform buffers attached to this program.
    [[nodiscard]] const std::unordered_set<std::uint32_t>& attachedUniformBuffers() const {
        return m_Program.attachedUniformBuffers();
    }
    /// Records that uniform buffer binding `index` is attached; false when it already was.
    bool recordAttachedUniformBuffer(std::uint32_t index) { return m_Program.recordAttachedUniformBuffer(index); }

private:
    void convertSources();
    void compileAndLink();
    void releaseProgram();

    epriv::GLProgram m_Program;
    Shader* vertexShader;
    Shader* fragmentShader;
    bool compiled = false;
    bool converted = false;
    // Set when a stage could not be converted; such a program is not compiled.
    bool conversionFailed = false;
};

/// Bind functor installed on every program: sets "fcoeff" from the active camera's far plane
/// (and "CameraViewProj" below GLSL 140) when the current scene has an active camera.
struct DefaultShaderBindFunctor {
    ShaderP* program;
    void operator()() const;
};
/// Unbind functor installed on every program: does nothing.
struct DefaultShaderUnbindFunctor {
    ShaderP* program;
    void operator()() const {}
};

} // namespace Engine
