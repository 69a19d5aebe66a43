#pragma once
// The engine's folders are layers, bottom to top: gl, core, resources, physics, ecs, render,
// engine. A file may include headers of its own layer and of the layers below it. This reads a
// source tree and lists every include that points upward.

#include <filesystem>
#include <string>
#include <vector>

namespace Engine::test {

struct UpwardInclude {
    std::string file;     ///< relative to the tree's root, e.g. "core/EventManager.cpp"
    int line = 0;         ///< 1-based
    std::string included; ///< as written between the quotes
};

/// The layer rank of a folder name (0 for gl, ...), or -1 for a folder that is not a layer.
[[nodiscard]] int layerRank(const std::string& folder);

/// Every include of a layer file under `root` that names a header of a higher layer, in file
/// and line order. Quoted includes are looked up beside the including file first, then from
/// `root`; names found in neither place (system and library headers) are not layers.
[[nodiscard]] std::vector<UpwardInclude> findUpwardIncludes(const std::filesystem::path& root);

/// A system or library header (`#include <...>`) that a header reaches through the tree's own
/// headers, with the tree's file that includes it.
struct ReachedHeader {
    std::string file;     ///< relative to the root
    std::string included; ///< as written between the angle brackets
};

/// Every angle-bracket include reached from `header` (relative to `root`, or a path of its own)
/// through the quoted includes of the tree's files, each header visited once, in the order they
/// are found. Quoted includes are looked up beside the including file first, then from `root`.
[[nodiscard]] std::vector<ReachedHeader> findReachedHeaders(const std::filesystem::path& root,
                                                            const std::filesystem::path& header);

} // namespace Engine::test
