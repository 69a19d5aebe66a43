#pragma once
// ShaderSourceOverrides: a folder of shader sources that replace built-in stages of the same
// name ("final.frag", "geometry.vert", ...). A file holds a stage's own text in the engine's
// version-neutral dialect; the shared fragments the built-in stage starts with are still put in
// front, so a copy of a built-in stage works as it is. The files are looked at again whenever
// asked, and those that appeared, changed or went since are reported. No GL.

#include "render/shaders/ShaderLibrary.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace Engine::epriv {

class ShaderSourceOverrides {
public:
    /// No folder: nothing is replaced.
    ShaderSourceOverrides() = default;
    /// Reads the folder's state; a file whose name is no built-in stage gets one line each.
    explicit ShaderSourceOverrides(std::string directory);

    [[nodiscard]] bool active() const { return !m_Directory.empty(); }
    [[nodiscard]] const std::string& directory() const { return m_Directory; }
    /// The path a replacement for stage `index` has (whether or not it exists).
    [[nodiscard]] std::string pathOf(std::size_t index) const;
    /// The source stage `index` is built from: the built-in text with the file's text in place of
    /// the stage's own when the folder has the file; nothing more is read. Nothing, with the
    /// reason in `error`, when something is in the file's place that cannot be read: not a
    /// regular file (a FIFO, a device), or larger than MAX_FILE_BYTES (known before reading).
    [[nodiscard]] std::optional<std::string> assembled(std::size_t index, std::string& error) const;

    /// Largest replacement read: 4 MiB of text.
    static constexpr std::uint64_t MAX_FILE_BYTES = std::uint64_t{4} << 20;
    /// Whether the folder held a replacement for stage `index` when last looked at.
    [[nodiscard]] bool replaced(std::size_t index) const { return m_Stamps[index].exists; }
    /// The stages whose file appeared, changed (time or size) or went since the last look.
    std::vector<std::size_t> changed();

private:
    struct Stamp {
        bool exists = false;
        std::filesystem::file_time_type time{};
        std::uintmax_t size = 0;
        bool operator==(const Stamp&) const = default;
    };
    [[nodiscard]] Stamp stampOf(std::size_t index) const;

    std::string m_Directory;
    std::array<Stamp, shaders::BUILTIN_SHADER_COUNT> m_Stamps{};
};

} // namespace Engine::epriv
