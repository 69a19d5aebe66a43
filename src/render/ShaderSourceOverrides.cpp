/*
 * Puts the files of a folder in place of built-in shader stages, matched by file name. Stages go
 * by their index in the built-in shader table, and `m_Stamps` runs parallel to it. The constructor
 * takes a first stamp of each stage's file and `changed()` compares later ones with it, while
 * `assembled()` looks at the disk anew on each call and uses no stamp.
 */
#include "render/ShaderSourceOverrides.h"

#include "core/platform/RegularFile.h"

#include <iostream>
#include <system_error>

namespace Engine::epriv {

ShaderSourceOverrides::ShaderSourceOverrides(std::string directory) : m_Directory(std::move(directory)) {
    const auto& table = shaders::builtinShaderTable();
    std::error_code error;
    // With the error code, a folder that cannot be opened gives an empty loop instead of an
    // exception.
    for (const auto& entry : std::filesystem::directory_iterator(m_Directory, error)) {
        const std::string name = entry.path().filename().string();
        const std::string extension = entry.path().extension().string();
        if (extension != ".vert" && extension != ".frag") continue;
        bool known = false;
        for (const auto& info : table) known = known || name == info.name;
        if (!known) std::cout << "(Shader) " << entry.path().string() << " replaces nothing: no built-in stage has that name" << std::endl;
    }
    // The baseline: files already present now are not reported by the first `changed()`.
    for (std::size_t i = 0; i < m_Stamps.size(); ++i) m_Stamps[i] = stampOf(i);
}

std::string ShaderSourceOverrides::pathOf(std::size_t index) const {
    return (std::filesystem::path(m_Directory) / shaders::builtinShaderTable()[index].name).string();
}

ShaderSourceOverrides::Stamp ShaderSourceOverrides::stampOf(std::size_t index) const {
    Stamp stamp;
    if (!active()) return stamp;
    std::error_code error;
    const std::filesystem::path path = pathOf(index);
    if (!std::filesystem::is_regular_file(path, error)) return stamp;
    stamp.time = std::filesystem::last_write_time(path, error);
    stamp.size = std::filesystem::file_size(path, error);
    stamp.exists = !error;
    return stamp;
}

std::optional<std::string> ShaderSourceOverrides::assembled(std::size_t index, std::string& error) const {
    const auto id = shaders::builtinShaderTable()[index].id;
    if (!active()) return shaders::assembleShader(id);
    const std::string path = pathOf(index);
    std::error_code code;
    // Tests for existence, not for a regular file, so a directory of that name reaches the reader
    // and gives an error instead of the built-in text.
    if (!std::filesystem::exists(std::filesystem::status(path, code))) return shaders::assembleShader(id);
    std::string text;
    if (!platform::readRegularFile(path, MAX_FILE_BYTES, text, error)) return std::nullopt;
    return shaders::assembleShader(id, text);
}

std::vector<std::size_t> ShaderSourceOverrides::changed() {
    std::vector<std::size_t> result;
    if (!active()) return result;
    for (std::size_t i = 0; i < m_Stamps.size(); ++i) {
        const Stamp now = stampOf(i);
        if (now == m_Stamps[i]) continue;
        // Stored at once, so one edit is reported by one call only.
        m_Stamps[i] = now;
        result.push_back(i);
    }
    return result;
}

} // namespace Engine::epriv
