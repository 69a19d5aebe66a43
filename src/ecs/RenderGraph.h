#pragma once
// RenderGraph: the draw tree of one render stage of a scene, shader program -> material -> mesh
// -> mesh instances. Every level keeps insertion order and is searched linearly by pointer;
// nothing is removed before the scene is destroyed. Nodes own their children; the mesh instances
// belong to their models.

#include <glm/vec3.hpp>

#include <memory>
#include <unordered_set>
#include <utility>
#include <vector>

namespace Engine {
class ShaderP;
class Material;
class Mesh;
class MeshInstance;
} // namespace Engine

namespace Engine::epriv {

struct RenderGraphMeshNode {
    Mesh* mesh = nullptr;
    std::vector<MeshInstance*> instances; // not owned
    /// The same instances, for the membership test of every add: a search of `instances` would
    /// make entering n instances cost n squared.
    std::unordered_set<const MeshInstance*> members;
    /// Distance and instance pairs of the last sort, kept so that sorting allocates only once.
    std::vector<std::pair<float, MeshInstance*>> sortScratch;
};

struct RenderGraphMaterialNode {
    Material* material = nullptr;
    std::vector<std::unique_ptr<RenderGraphMeshNode>> meshNodes;
};

struct RenderGraphShaderNode {
    ShaderP* program = nullptr;
    std::vector<std::unique_ptr<RenderGraphMaterialNode>> materialNodes;

    /**
     * @brief Orders the instances of every mesh node nearest first, by the distance from the
     * camera to the near side of each instance's bounding sphere: | |P - C| - r |, with P the
     * body's position, r the model's radius and C the camera body's position. Not stable.
     */
    void sort(const glm::vec3& cameraPosition);
};

using RenderGraph = std::vector<std::unique_ptr<RenderGraphShaderNode>>;

/// Enters `instance` under (program, material, mesh), creating the missing nodes; an instance
/// already present under that mesh is not entered twice.
void addToRenderGraph(RenderGraph& graph, ShaderP* program, Material* material, Mesh* mesh, MeshInstance* instance);
/// Takes `instance` out of every mesh node of `graph` (the nodes stay), so that a deleted
/// instance is never drawn.
void removeFromRenderGraph(RenderGraph& graph, const MeshInstance* instance);

} // namespace Engine::epriv
