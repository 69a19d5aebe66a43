#pragma once
// Shader: one stage of a program, as source text in the engine's version-neutral GLSL dialect or
// as the name of a file holding it. The text is converted and compiled by the ShaderP that uses
// it; after the first program load `code()` holds the converted text.

#include "render/GLSLConversion.h"
#include "resources/EngineResource.h"

#include <cstdint>
#include <string>

namespace Engine {

class Shader final : public EngineResource {
public:
    /**
     * @param text the GLSL source, or a file name when `fromFile`.
     * @param type the stage.
     * @param fromFile true when `text` names a file; the resource is then named after the file,
     *        otherwise it is named "NULL" (a program renames it after itself).
     */
    Shader(const std::string& text, ShaderType type, bool fromFile = false);
    /// Moving keeps sources in a growing container; the name and text move with them.
    Shader(Shader&& other);
    Shader& operator=(Shader&&) = delete;

    [[nodiscard]] ShaderType type() const { return m_Type; }
    [[nodiscard]] bool fromFile() const { return m_FromFile; }
    [[nodiscard]] const std::string& fileName() const { return m_FileName; }
    [[nodiscard]] const std::string& code() const { return m_Code; }
    void setCode(std::string text) { m_Code = std::move(text); }

    /**
     * @brief The text a program converts: the file's lines each preceded by a line break when
     * the shader names a file (so the text starts with an empty line), else `code()`.
     * A file that cannot be opened, is not a regular file or is larger than MAX_FILE_BYTES gives
     * an empty text, which then fails to compile or link.
     * @param opened when given, set to false when the file could not be opened.
     */
    [[nodiscard]] std::string sourceText(bool* opened = nullptr) const;

    /// Largest shader file read: 4 MiB of text.
    static constexpr std::uint64_t MAX_FILE_BYTES = std::uint64_t{4} << 20;

private:
    ShaderType m_Type;
    bool m_FromFile;
    std::string m_FileName;
    std::string m_Code;
};

} // namespace Engine
