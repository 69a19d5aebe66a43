#pragma once
// MeshImportedData: geometry collected as flat triangle lists (three corners per triangle)
// before it becomes a mesh's vertex data, and the finalisation that welds the corners into
// unique vertices with 16-bit indices. Used by the plane constructor and the mesh importers.
// Runs on whichever thread builds the mesh; touches no GL.

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <cstdint>
#include <map>
#include <vector>

namespace Engine {
class Mesh;
}

namespace Engine::epriv {

struct VertexBoneData {
    glm::vec4 IDs{0.0f};
    glm::vec4 Weights{0.0f};
};

struct MeshImportedData {
    std::map<std::uint32_t, VertexBoneData> m_Bones; ///< vertex id -> bone influences
    std::vector<glm::vec3> file_points;
    std::vector<glm::vec2> file_uvs;
    std::vector<glm::vec3> file_normals;
    std::vector<glm::vec3> points; ///< one entry per triangle corner
    std::vector<glm::vec2> uvs;
    std::vector<glm::vec3> normals;
    std::vector<glm::vec3> binormals;
    std::vector<glm::vec3> tangents;
    std::vector<std::uint16_t> indices; ///< used only without welding (threshold 0)
    /// Per corner bone ids and weights of a skinned import; welded with the corners (only
    /// corners with equal influences merge) and then stored as the skeleton's per-vertex arrays.
    std::vector<glm::vec4> boneIDs;
    std::vector<glm::vec4> boneWeights;
};

/// The most vertices 16-bit indices can address.
inline constexpr std::size_t MAX_MESH_VERTICES = 65536;

/// Turns `imported` into the vertex data of `mesh`: stores the threshold, fills missing uv and
/// tangent-space lists, creates the vertex data if the mesh has none (animated format with a
/// skeleton, else basic), welds corners whose position, uv and normal all differ by less than
/// `threshold` in every component (threshold 0: takes the lists and `imported.indices` as they
/// are), packs the tangent space, sets attributes 0-4 (and 5-6 from the skeleton) and the
/// indices without uploading, computes the radius and rebuilds the collision factory. Per corner
/// bone data, when given, is welded along and replaces the skeleton's per-vertex arrays.
/// Triangles that would need a vertex beyond MAX_MESH_VERTICES are dropped with one line on
/// standard output; so are unwelded triangles that index outside the lists.
void finalizeVertexData(Mesh& mesh, MeshImportedData& imported, float threshold);

} // namespace Engine::epriv
