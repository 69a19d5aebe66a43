#pragma once
// RenderGraph: the draw tree of one render stage of a scene, shader program -> material -> mesh
// -> mesh instances. Every level keeps insertion order and is searched linearly by pointer;
// nothing is removed before the scene is destroyed. Nodes own their children; the mesh instances
// belong to their models.

#include "ecs/InstanceRecord.h"

#include <glm/vec3.hpp>

#include <cstdint>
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

/// One draw of a prepared mesh node: `count` records from `first` in one instanced call, or, when
/// `instance` is set, that instance on its own between its bind and unbind functors.
struct RenderGraphDrawStep {
    MeshInstance* instance = nullptr;
    std::uint32_t first = 0;
    std::uint32_t count = 0;
};

struct RenderGraphMeshNode {
    Mesh* mesh = nullptr;
    std::vector<MeshInstance*> instances; // not owned
    /// The same instances, for the membership test of every add: a search of `instances` would
    /// make entering n instances cost n squared.
    std::unordered_set<const MeshInstance*> members;
    /// Distance and instance pairs of the last sort, kept so that sorting allocates only once.
    std::vector<std::pair<float, MeshInstance*>> sortScratch;
    /// Set by a sort, cleared by the next preparation: `sortScratch` then holds this frame's keys
    /// in the order of `instances`, the unseen ones last.
    bool keysFresh = false;

    // Instanced drawing, written by `RenderGraphShaderNode::prepareInstances` and consumed by the
    // next draw. The vectors keep their capacity: a steady frame allocates nothing.
    /// The per-instance data of the visible plain instances, in the node's order.
    std::vector<InstanceRecord> records;
    /// The draws in the node's order: runs of consecutive plain instances, and the instances
    /// that need their own functors.
    std::vector<RenderGraphDrawStep> steps;
    /// Per instance: 0 not drawn, 1 in a run, 2 drawn on its own.
    std::vector<std::uint8_t> drawKinds;
    /// Whether `steps` and `records` describe this frame's draw.
    bool prepared = false;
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
     * body's position, r the model's radius and C the camera body's position. Not stable. An
     * instance whose distance is infinite or NaN comes after the finite ones; the instances that
     * failed culling come last, whatever the keys.
     */
    void sort(const glm::vec3& cameraPosition);

    /**
     * @brief Prepares every mesh node for instanced drawing: sorts the visible instances that
     * can share a draw (`MeshInstance::drawsAsPlainInstance`) into runs of consecutive ones, in
     * the node's order, and writes their records with the model matrix relative to `origin`.
     * Large nodes are shared out among the worker pool. The other visible instances become
     * draws of their own, in place.
     */
    void prepareInstances(const glm::vec3& origin);
    /// Marks every mesh node unprepared: the next draw binds each instance on its own.
    void forgetPreparedInstances();
};

using RenderGraph = std::vector<std::unique_ptr<RenderGraphShaderNode>>;

/// Enters `instance` under (program, material, mesh), creating the missing nodes; an instance
/// already present under that mesh is not entered twice.
void addToRenderGraph(RenderGraph& graph, ShaderP* program, Material* material, Mesh* mesh, MeshInstance* instance);
/// Takes `instance` out of every mesh node of `graph` (the nodes stay), so that a deleted
/// instance is never drawn.
void removeFromRenderGraph(RenderGraph& graph, const MeshInstance* instance);

} // namespace Engine::epriv
