#pragma once
// ModelInfo: what the viewer tells about a loaded model: vertex, triangle and bone counts and
// the names of its animations. Read from the meshes' main-memory copies, so it needs no GL.

#include <cstddef>
#include <string>
#include <vector>

namespace Engine {
class Mesh;
}

namespace Viewer {

struct ModelInfo {
    std::size_t vertices = 0;  ///< over all meshes, as the engine holds them (welded)
    std::size_t triangles = 0; ///< over all meshes
    std::size_t bones = 0;     ///< distinct bone names over all meshes' skeletons
    /// Every animation of the meshes' skeletons, each name once, sorted.
    std::vector<std::string> animations;

    /// Counts of `meshes`; null meshes and meshes without vertex data add nothing.
    [[nodiscard]] static ModelInfo of(const std::vector<Engine::Mesh*>& meshes);

    /// Whether some mesh has an animation of that name.
    [[nodiscard]] bool hasAnimation(const std::string& name) const;

    /// The overlay line: "<name>: V vertices, T triangles, B bones, animation: <playing>", the
    /// playing animation being "none" when empty.
    [[nodiscard]] std::string describe(const std::string& name, const std::string& playing) const;
};

} // namespace Viewer
