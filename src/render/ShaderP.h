#pragma once
// ShaderP: a linked GLSL program made of a vertex and a fragment Shader. Loading converts both
// sources for the context's GLSL version, compiles and links them (logging failures to the
// console and carrying on), binds the fragment outputs, fills the uniform-location cache and
// attaches the camera uniform block. Binding goes through the render manager's current-program
// cache. Main thread only; the GL context must be current when a program is created, loaded,
// unloaded or destroyed.

#include "core/Event.h"
#include "resources/EngineResource.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace Engine {

class Shader;

/// Hashes uniform names given as any string type, so that a lookup by a literal builds no string.
struct UniformNameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view name) const noexcept { return std::hash<std::string_view>{}(name); }
};
/// Uniform locations by name, searchable with a std::string_view.
using UniformLocationMap = std::unordered_map<std::string, std::int32_t, UniformNameHash, std::equal_to<>>;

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
    /// Makes this the current program (glUseProgram) and runs the bind functor, unless it
    /// already is current, in which case nothing happens.
    void bind() override;
    /// When a program is current: runs its unbind functor, clears it and uses program 0.
    void unbind() override;

    [[nodiscard]] std::uint32_t program() const { return programId; }
    [[nodiscard]] bool isCompiled() const { return compiled; }
    [[nodiscard]] bool isConverted() const { return converted; }
    [[nodiscard]] Shader& vertexStage() const { return *vertexShader; }
    [[nodiscard]] Shader& fragmentStage() const { return *fragmentShader; }
    /// The active uniforms after the last successful link, by the name GL reports
    /// (array elements as "materials[0]").
    [[nodiscard]] const UniformLocationMap& uniformLocations() const { return uniforms; }
    [[nodiscard]] bool hasUniform(std::string_view uniform) const { return uniforms.find(uniform) != uniforms.end(); }
    /// The cached location of `uniform`, or -1 when the program has no such active uniform.
    [[nodiscard]] std::int32_t uniformLocation(std::string_view uniform) const;
    /// The cached location of a uniform the program is known to have. A name it lacks (for
    /// example after a failed link) prints one line, the first time per name, and gives -1,
    /// which GL's uniform calls ignore.
    std::int32_t uniformLocationUnsafe(const std::string& uniform);
    /// Binding indices of the uniform buffers attached to this program.
    [[nodiscard]] const std::unordered_set<std::uint32_t>& attachedUniformBuffers() const { return attachedUBOs; }
    /// Records that uniform buffer binding `index` is attached; false when it already was.
    bool recordAttachedUniformBuffer(std::uint32_t index) { return attachedUBOs.insert(index).second; }

private:
    void convertSources();
    void compileAndLink();
    void releaseProgram();

    std::uint32_t programId = 0;
    UniformLocationMap uniforms;
    std::unordered_set<std::uint32_t> attachedUBOs;
    Shader* vertexShader;
    Shader* fragmentShader;
    bool compiled = false;
    bool converted = false;
    // Set when a stage could not be converted; such a program is not compiled.
    bool conversionFailed = false;
    std::unordered_set<std::string> reportedMissing;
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

/// The cached location of `uniform` in the current program; -1 when it lacks it or no program
/// is current.
[[nodiscard]] std::int32_t getUniformLocation(std::string_view uniform);
/// The cached location of a uniform the current program is known to have; a missing one is
/// reported once (see ShaderP::uniformLocationUnsafe) and gives -1.
std::int32_t getUniformLocationUnsafe(const std::string& uniform);

namespace epriv {
/// The render manager's extension word (bits of GLSLExtensionBits and the renderer's own), as
/// far as the conversion needs it: asked of GLEW.
[[nodiscard]] std::uint32_t shaderExtensionFlags();
} // namespace epriv

} // namespace Engine
