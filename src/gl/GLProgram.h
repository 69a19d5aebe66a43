#pragma once
// GLProgram: one linked GL program and the locations of its active uniforms. Building compiles a
// vertex and a fragment source, binds the fragment outputs "FRAG_COL_<i>" the fragment source
// declares, links, prints the compiler's and linker's logs on failure and fills the location
// cache. Main thread only, with the GL context current.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace Engine {

/// Hashes uniform names given as any string type, so that a lookup by a literal builds no string.
struct UniformNameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view name) const noexcept { return std::hash<std::string_view>{}(name); }
};
/// Uniform locations by name, searchable with a std::string_view.
using UniformLocationMap = std::unordered_map<std::string, std::int32_t, UniformNameHash, std::equal_to<>>;

namespace epriv {

class GLProgram final {
public:
    /// `label` names the program in the lines it prints.
    explicit GLProgram(std::string label = {}) : m_Label(std::move(label)) {}
    /// Deletes the GL program.
    ~GLProgram() { release(); }
    GLProgram(const GLProgram&) = delete; // owns a GL program
    GLProgram& operator=(const GLProgram&) = delete;

    /**
     * @brief Compiles both sources and links them into a new program (releasing the old one).
     * A stage that does not compile prints "VertexShader Log (<name>): " or "FragmentShader Log
     * (<name>): " and its log; a failed link prints "ShaderProgram Log : " and the log. The GL
     * program exists either way; only a linked one has uniform locations.
     * @return whether the program linked
     */
    bool build(const std::string& vertexCode, const std::string& fragmentCode, const std::string& vertexName,
               const std::string& fragmentName);
    /// Deletes the GL program and empties the caches; nothing when there is none.
    void release();
    /// Exchanges the GL programs and caches of two objects (each keeps its label).
    void swap(GLProgram& other) noexcept;
    /// Compiles one stage on its own, prints nothing and keeps no GL object.
    /// @return whether it compiled; `log` gets the compiler's log.
    static bool compiles(bool vertex, const std::string& code, std::string& log);

    [[nodiscard]] std::uint32_t id() const { return m_Id; }
    [[nodiscard]] bool linked() const { return m_Linked; }
    /// The active uniforms after the last successful link, by the name GL reports
    /// (array elements as "materials[0]").
    [[nodiscard]] const UniformLocationMap& uniformLocations() const { return m_Uniforms; }
    [[nodiscard]] bool hasUniform(std::string_view uniform) const { return m_Uniforms.find(uniform) != m_Uniforms.end(); }
    /// The cached location of `uniform`, or -1 when the program has no such active uniform.
    [[nodiscard]] std::int32_t uniformLocation(std::string_view uniform) const;
    /// The cached location of a uniform the program is known to have. A name it lacks prints one
    /// line naming the program, the first time per name, and gives -1, which GL's uniform calls
    /// ignore.
    std::int32_t uniformLocationUnsafe(const std::string& uniform);
    /// Binding indices of the uniform buffers attached to this program.
    [[nodiscard]] const std::unordered_set<std::uint32_t>& attachedUniformBuffers() const { return m_AttachedBuffers; }
    /// Records that uniform buffer binding `index` is attached; false when it already was.
    bool recordAttachedUniformBuffer(std::uint32_t index) { return m_AttachedBuffers.insert(index).second; }

private:
    std::string m_Label;
    std::uint32_t m_Id = 0;
    bool m_Linked = false;
    UniformLocationMap m_Uniforms;
    std::unordered_set<std::uint32_t> m_AttachedBuffers;
    std::unordered_set<std::string> m_ReportedMissing;
};

} // namespace epriv

/// The cached location of `uniform` in the current program; -1 when it lacks it or no program
/// is current.
[[nodiscard]] std::int32_t getUniformLocation(std::string_view uniform);
/// The cached location of a uniform the current program is known to have; a missing one is
/// reported once and gives -1.
std::int32_t getUniformLocationUnsafe(const std::string& uniform);

} // namespace Engine
