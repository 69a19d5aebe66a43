#pragma once
// RenderGraph: the draw tree of one render stage of a scene, shader program -> material -> mesh
// -> mesh instances. Every level keeps insertion order and is searched linearly by pointer;
// nothing is removed before the scene is destroyed. Nodes own their children; the mesh instances
// belong to their models.

#include <memory>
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
};

struct RenderGraphMaterialNode {
    Material* material = nullptr;
    std::vector<std::unique_ptr<RenderGraphMeshNode>> meshNodes;
};

struct RenderGraphShaderNode {
    ShaderP* program = nullptr;
    std::vector<std::unique_ptr<RenderGraphMaterialNode>> materialNodes;
};

using RenderGraph = std::vector<std::unique_ptr<RenderGraphShaderNode>>;

/// Enters `instance` under (program, material, mesh), creating the missing nodes; an instance
/// already present under that mesh is not entered twice.
void addToRenderGraph(RenderGraph& graph, ShaderP* program, Material* material, Mesh* mesh, MeshInstance* instance);
/// Takes `instance` out of every mesh node of `graph` (the nodes stay), so that a deleted
/// instance is never drawn.
void removeFromRenderGraph(RenderGraph& graph, const MeshInstance* instance);

} // namespace Engine::epriv
