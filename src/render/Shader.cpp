/*
 * Holds a stage's source either inline or as a file name, and reads the file afresh on each
 * request, so edits on disk are seen by the next conversion.
 */
#include "render/Shader.h"

#include "core/platform/RegularFile.h"

#include <algorithm>

namespace Engine {

Shader::Shader(const std::string& text, ShaderType type, bool fromFile)
    : EngineResource(fromFile ? text : std::string("NULL")),
      m_Type(type),
      m_FromFile(fromFile),
      m_FileName(fromFile ? text : std::string()),
      m_Code(fromFile ? std::string() : text) {}

// The name and stage type are copied while the file name and code are moved out, leaving `other`
// without usable source.
Shader::Shader(Shader&& other)
    : EngineResource(other.name()),
      m_Type(other.m_Type),
      m_FromFile(other.m_FromFile),
      m_FileName(std::move(other.m_FileName)),
      m_Code(std::move(other.m_Code)) {}

std::string Shader::sourceText(bool* opened) const {
    if (opened) *opened = true;
    if (!m_FromFile) return m_Code;
    // Only a regular file of a bounded size: a FIFO or a device in its place is "not opened".
    std::string contents;
    std::string error;
    if (!epriv::platform::readRegularFile(m_FileName, MAX_FILE_BYTES, contents, error)) {
        if (opened) *opened = false;
        return {};
    }
    std::string text;
    text.reserve(contents.size() + 1);
    // Each line gets its break in front: "a\nb" becomes "\na\nb", and "a\n" becomes "\na" because
    // a final break opens no further line.
    for (std::size_t at = 0; at < contents.size();) {
        const std::size_t end = std::min(contents.find('\n', at), contents.size());
        text += '\n';
        text.append(contents, at, end - at);
        at = end + 1;
    }
    return text;
}

} // namespace Engine
