#pragma once
// Where the viewer finds the engine's data/ folder (the overlay font, the window icon): in the
// working directory, as when run from the build folder; beside the executable, as in the build
// folder; or in the share folder of the installation the executable belongs to.

#include <string>

namespace Viewer {

/// The folder of the installed data, relative to the installed executable's folder.
inline constexpr const char* INSTALLED_DATA_PARENT = "../share/QuorvoEngine/";

/**
 * @brief The first of "" (the working directory), the executable's folder + "/" and that folder
 * + "/" + INSTALLED_DATA_PARENT under which `relative` (such as "data/Fonts/consolas.fnt")
 * exists; "" when none has it.
 * @param executable the program's path: /proc/self/exe where it exists, else argv[0].
 */
[[nodiscard]] std::string findAssetPrefix(const std::string& relative, const std::string& executable);

/// The running program's own path (/proc/self/exe resolved), or `argv0` when that fails.
[[nodiscard]] std::string executablePath(const char* argv0);

} // namespace Viewer
