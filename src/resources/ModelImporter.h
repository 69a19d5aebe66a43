#pragma once
// ModelImporter: one model file read through Assimp (triangulated, with tangent space and
// flipped uvs), its node map and the meshes its node tree references, and the conversion of
// each of them into a Mesh's vertex data (corners, bones and animations, tangent space,
// welding). No GL: usable on a worker thread and by tools without an engine.
//
// Placement, one rule for every mesh: a mesh's vertices are stored where the file's rest pose
// puts them in the model's space (the scene root's own transform included, so an up-axis or
// unit conversion the reader put there applies). A static mesh is placed by its node's global
// transform; a skinned mesh by the matrix its skeleton's rest pose gives its vertices (the
// global transform of its most weighted bone times that bone's offset), which is where a
// viewer shows it unanimated. Bone offsets are stored relative to that placement, so the rest
// pose skins every vertex onto itself and an animation moves vertices from where they stand;
// the bounds and the culling radius come from the placed vertices.
//
//     Engine::epriv::ModelImporter model;
//     std::string error;
//     if (!model.open("ship.fbx", error) || !model.checkBones(error)) { /* one line: error */ }
//     for (std::size_t i = 0; i < model.meshes().size(); ++i) {
//         Engine::Mesh mesh;                  // CPU side only until load()
//         model.fill(i, mesh);                // mesh.getVertexData() holds the welded vertices
//     }

#include "resources/MeshSkeleton.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

struct aiMesh;
struct aiNode;
struct aiScene;
namespace Assimp {
class Importer;
}

namespace Engine {
class Mesh;
}

namespace Engine::epriv {

class ModelImporter final {
public:
    /// aiProcess_Triangulate | aiProcess_CalcTangentSpace | aiProcess_FlipUVs.
    static constexpr unsigned POST_PROCESS_FLAGS = 0x800009;
    /// The welding threshold of imported meshes.
    static constexpr float IMPORT_THRESHOLD = 0.0005f;
    /// How much of a file's start readerWouldHang looks at.
    static constexpr std::size_t HEADER_LOOKAHEAD = 65536;
    /// Shortest text of one OFF vertex ("0 0 0" and a line break) and one face ("0" and a line
    /// break).
    static constexpr std::uint64_t MIN_OFF_VERTEX_BYTES = 6;
    static constexpr std::uint64_t MIN_OFF_FACE_BYTES = 2;
    /// Largest model file given to Assimp, which reads a file whole: 1 GiB.
    static constexpr std::uint64_t MAX_FILE_BYTES = std::uint64_t{1} << 30;

    /// One mesh referenced by a node, in node-tree order (parents before children). A mesh
    /// referenced by two nodes appears twice.
    struct MeshReference {
        const aiMesh* mesh = nullptr;
        std::string name; ///< "<file> - <imported mesh name>"
        /// Global transform of the node that references the mesh, root included.
        glm::mat4 nodeTransform{1.0f};
    };

    ModelImporter();
    ~ModelImporter();
    ModelImporter(const ModelImporter&) = delete; // owns the importer and its scene
    ModelImporter& operator=(const ModelImporter&) = delete;

    /**
     * @brief Reads `file` and builds the node map and the mesh list.
     * @return false, with a one-line reason in `error`, when the file is not a regular file of
     * at most MAX_FILE_BYTES (checked before it is opened), when its header is one Assimp would
     * not come back from (see readerWouldHang), or when Assimp returns no scene, an incomplete
     * one or one without a root node.
     */
    bool open(const std::string& file, std::string& error);
    /**
     * @brief The same for a whole model file held in memory (`size` bytes at `data`, which must
     * outlive the call only); `hint` is its extension without the dot ("glb", "obj"), or "".
     * Textures and files the model names are looked for relative to the working directory.
     */
    bool openMemory(const void* data, std::size_t size, const std::string& hint, std::string& error);

    [[nodiscard]] const std::vector<MeshReference>& meshes() const { return references; }
    [[nodiscard]] const aiScene* scene() const { return importedScene; }

    /**
     * @brief Checks that every bone of every listed mesh names a node of the scene.
     * @return false with a one-line reason naming the first bone that does not.
     */
    [[nodiscard]] bool checkBones(std::string& error) const;

    /**
     * @brief Fills `mesh` (CPU side only) from mesh `index` of the list: one corner per face
     * index (placed, see the class comment; a mirroring placement reverses the corner order so
     * front faces stay front faces; uv from the first channel or (0, 0); normal turned with the
     * placement, or the triangle's own when the file has none; triangles with an infinite or
     * NaN corner left out, with one line), a skeleton when the mesh has bones (bone indices in first-seen order, offset matrices, at most four influences per
     * vertex, the node hierarchy, the scene's animations), then the tangent space and the
     * welding finalisation with `threshold`.
     * @return false, with a reason in `error`, when the index is out of range or a bone names
     * no node (see checkBones); the mesh is then left untouched.
     * @note Meshes of one importer may be filled from one thread at a time.
     */
    bool fill(std::size_t index, Mesh& mesh, std::string& error, float threshold = IMPORT_THRESHOLD);

    /// The matrix that places the vertices of `reference` (see the class comment); fill stores
    /// each vertex p as vec3(placement x vec4(p, 1)).
    [[nodiscard]] glm::mat4 placementOf(const MeshReference& reference) const;

private:
    /// Deepest node tree and most nodes accepted (see checkNodeTree).
    static constexpr std::size_t MAX_NODE_DEPTH = 1000;
    static constexpr std::size_t MAX_NODES = 1000000;
    [[nodiscard]] bool checkNodeTree(std::string& error) const;
    void buildNodeMap(const aiNode* node);
    void listMeshes(const aiNode* node, const glm::mat4& parentTransform);
    /// Refuses, before Assimp sees them, files on which Assimp's readers never return or take
    /// what no file of that size can need: a PLY header (the file starts with "ply") without
    /// "end_header" in its first `size` bytes, and an OFF header whose vertex and face counts
    /// cannot fit in a file of `fileSize` bytes (a vertex takes at least MIN_OFF_VERTEX_BYTES,
    /// a face MIN_OFF_FACE_BYTES).
    [[nodiscard]] static bool readerWouldHang(const char* head, std::size_t size, std::uint64_t fileSize,
                                              std::string& error);
    /// Checks the scene Assimp returned and builds the node map and mesh list.
    bool adopt(std::string& error);
    void linkNodes(const aiNode* node);
    void buildSkeleton(const aiMesh& source, MeshSkeleton& skeleton, std::vector<glm::vec4>& ids,
                       std::vector<glm::vec4>& weights) const;

    std::string file;
    std::unique_ptr<Assimp::Importer> importer;
    const aiScene* importedScene = nullptr;
    const aiNode* root = nullptr;
    /// node name -> record (the first node of that name); the records become skeleton nodes.
    std::unordered_map<std::string, std::shared_ptr<BoneNode>> nodeMap;
    std::unordered_map<std::string, const aiNode*> nodeOfName;
    bool nodesLinked = false;
    std::vector<MeshReference> references;
};

/// Assimp's row-major matrix as a column-major glm matrix.
[[nodiscard]] glm::mat4 toGLM(const float* rowMajor4x4);

} // namespace Engine::epriv
