#pragma once
// The preparation every mesh goes through before it is stored, done by the engine's own import
// code: a tangent space per triangle corner, then welding of nearly identical corners into
// unique vertices with 16-bit indices and packed normal words. The tools only adapt its results,
// so a converted or baked file holds exactly what the engine's import of the same corners holds.

#include <cstdint>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "resources/MeshImportedData.h"

namespace Engine {
class Mesh;
}

namespace Engine::tools {

/// Default welding tolerance of the engine's import.
inline constexpr float DEFAULT_WELD_THRESHOLD = 0.0005f;

/// Flat triangle corners, three consecutive corners per triangle (the engine's import data).
using ImportedMeshData = Engine::epriv::MeshImportedData;

/// Unique vertices and the triangle list that indexes them.
struct PreparedMesh {
    std::vector<glm::vec3> positions;
    std::vector<glm::vec2> uvs;
    std::vector<glm::vec3> normals;
    std::vector<glm::vec3> binormals;
    std::vector<glm::vec3> tangents;
    /// The packed words as the engine made them; when present the writer stores these rather
    /// than packing the float vectors again.
    std::vector<std::uint32_t> packedNormals, packedBinormals, packedTangents;
    std::vector<glm::vec4> boneIDs;     ///< empty when the mesh is not skinned
    std::vector<glm::vec4> boneWeights; ///< empty when the mesh is not skinned
    std::vector<std::uint32_t> indices;

    [[nodiscard]] bool skinned() const { return !boneIDs.empty(); }
};

/// The engine's tangent space (binormals and tangents per corner); nothing without normals.
void calculateTangentSpace(ImportedMeshData& data);

/**
 * @brief Welds corners into vertices with the engine's finalisation: a corner reuses the first
 * earlier vertex whose position, uv and normal all differ from it by less than threshold in
 * every component; threshold 0 keeps every corner.
 * @param droppedTriangles receives how many triangles did not fit under 65536 vertices (the
 * engine drops them and says so on standard output); the tools treat any as an error.
 */
[[nodiscard]] PreparedMesh weldVertices(ImportedMeshData data, float threshold, std::size_t* droppedTriangles = nullptr);

/// The CPU-side vertex data of a mesh filled by the engine's import, as a PreparedMesh.
[[nodiscard]] PreparedMesh fromEngineMesh(const Mesh& mesh);

} // namespace Engine::tools
