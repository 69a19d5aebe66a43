#pragma once
// The preparation an imported mesh goes through before it is stored: a tangent space computed per
// triangle corner, then welding of nearly identical corners into unique vertices with indices.
// These follow the engine's import rules exactly, so a converted file holds what the engine's own
// import of the source model would hold.

#include <cstdint>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

namespace Engine::tools {

/// Default welding tolerance of the engine's import.
inline constexpr float DEFAULT_WELD_THRESHOLD = 0.0005f;

/// Flat triangle corners, three consecutive corners per triangle. Lists may be empty (then
/// they count as zeros); bone lists are either empty or one entry per corner.
struct ImportedMeshData {
    std::vector<glm::vec3> points;
    std::vector<glm::vec2> uvs;
    std::vector<glm::vec3> normals;
    std::vector<glm::vec3> binormals;
    std::vector<glm::vec3> tangents;
    std::vector<glm::vec4> boneIDs;
    std::vector<glm::vec4> boneWeights;

    /// Appends one triangle with its uvs and a normal per corner.
    void addTriangle(const glm::vec3 (&p)[3], const glm::vec2 (&uv)[3], const glm::vec3 (&n)[3]);
};

/// Unique vertices and the triangle list that indexes them.
struct PreparedMesh {
    std::vector<glm::vec3> positions;
    std::vector<glm::vec2> uvs;
    std::vector<glm::vec3> normals;
    std::vector<glm::vec3> binormals;
    std::vector<glm::vec3> tangents;
    std::vector<glm::vec4> boneIDs;     ///< empty when the mesh is not skinned
    std::vector<glm::vec4> boneWeights; ///< empty when the mesh is not skinned
    std::vector<std::uint32_t> indices;

    [[nodiscard]] bool skinned() const { return !boneIDs.empty(); }
};

/**
 * @brief Fills binormals and tangents from points, uvs and normals, per triangle, with the
 * engine's rules (degenerate uv mappings take a fixed frame; a NaN side is rebuilt from the other
 * by a cross product; binormals are finally made orthogonal to the normal).
 * Nothing is computed when there are no normals. A trailing partial triangle is ignored.
 */
void calculateTangentSpace(ImportedMeshData& data);

/**
 * @brief Welds corners into vertices: a corner reuses the first earlier vertex whose position, uv
 * and normal all differ from it by less than threshold in every component; threshold 0 keeps
 * every corner. Missing uvs, normals, binormals or tangents are zero.
 *
 * The result equals the engine's linear search; a spatial grid only narrows the candidates.
 */
[[nodiscard]] PreparedMesh weldVertices(const ImportedMeshData& data, float threshold);

} // namespace Engine::tools
