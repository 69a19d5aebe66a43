#pragma once
// ModelBounds: a sphere around a model as it is drawn, which the viewer centres and frames. For
// an animation the vertices are skinned on the CPU the way the scene shaders skin them, at
// several moments of the animation, since a pose may lie far from the bind pose (a jump, or a
// skeleton in other units than the mesh).

#include <glm/vec3.hpp>

#include <string>
#include <vector>

namespace Engine {
class Mesh;
}

namespace Viewer {

struct ModelBounds {
    /// How many moments of an animation, spread evenly over its length, the bounds cover.
    static constexpr int ANIMATION_SAMPLES = 8;

    /// Centre of the box around the points (the origin when there are none).
    glm::vec3 centre{0.0f};
    /// Largest distance of a point from `centre` (0 when there are none).
    float radius = 0.0f;

    /// Around the finite points of `points` (infinite and NaN coordinates are left out).
    [[nodiscard]] static ModelBounds around(const std::vector<glm::vec3>& points);

    /**
     * @brief Around the vertices of `meshes` as drawn: in the bind pose when `animation` is
     * empty; otherwise, for each mesh whose skeleton has that animation, skinned at
     * ANIMATION_SAMPLES moments from 0 to its length (the others in their bind pose).
     */
    [[nodiscard]] static ModelBounds of(const std::vector<Engine::Mesh*>& meshes, const std::string& animation);

    /**
     * @brief The area-weighted mean of the unit normals of the triangles of `meshes` in their
     * bind pose (front faces turn counter-clockwise): about 0 for a closed surface, a unit
     * vector for a flat sheet; 0 when there is no area.
     */
    [[nodiscard]] static glm::vec3 facing(const std::vector<Engine::Mesh*>& meshes);
};

/**
 * @brief The vertex positions of `mesh` skinned with `animation` at `seconds`, where the scene
 * vertex shader puts them: each position times the sum of its four bone matrices times their
 * weights, a homogeneous position that the picture shows divided by its w. A vertex whose
 * weights are all 0 has w = 0 and is shown nowhere: its position is NaN. The bind pose when the
 * mesh has no skeleton, no such animation, or bone data that does not match its vertices.
 */
[[nodiscard]] std::vector<glm::vec3> posedPositions(Engine::Mesh& mesh, const std::string& animation, double seconds);

} // namespace Viewer
