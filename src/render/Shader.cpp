/*
 * Holds one stage's text, given directly or read from its file afresh at each sourceText() call,
 * so an edited file takes effect at the next conversion and setCode() does not alter what a file
 * shader gives.
 */
#include "render/Shader.h"

#include <fstream>

namespace Engine {

Shader::Shader(const std::string& text, ShaderType type, bool fromFile)
    : EngineResource(fromFile ? text : std::string("NULL")),
      m_Type(type),
      m_FromFile(fromFile),
      m_FileName(fromFile ? text : std::string()),
      m_Code(fromFile ? std::string() : text) {}

Shader::Shader(Shader&& other)
    : EngineResource(other.name()),
      m_Type(other.m_Type),
      m_FromFile(other.m_FromFile),
      m_FileName(std::move(other.m_FileName)),
      m_Code(std::move(other.m_Code)) {}

std::string Shader::sourceText(bool* opened) const {
    if (opened) *opened = true;
    if (!m_FromFile) return m_Code;
    std::string text;
    std::ifstream file(m_FileName);
    // Tested before the loop, because reading to the end also sets the stream's fail bit.
    if (!file && opened) *opened = false;
    for (std::string line; std::getline(file, line);) {
        text += '\n';
        text += line;
    }
    return text;
}

} // namespace Engine
