#include "ecs/RenderGraph.h"

#include <algorithm>

namespace Engine::epriv {

namespace {
// Finds the node whose key (member `key`) equals `value`, or appends a new one.
template <class Node, class Key> Node& findOrAppend(std::vector<std::unique_ptr<Node>>& nodes, Key* Node::*key, Key* value) {
    for (auto& node : nodes)
        if ((*node).*key == value) return *node;
    auto& node = nodes.emplace_back(std::make_unique<Node>());
    (*node).*key = value;
    return *node;
}
} // namespace

void addToRenderGraph(RenderGraph& graph, ShaderP* program, Material* material, Mesh* mesh, MeshInstance* instance) {
    auto& shaderNode = findOrAppend(graph, &RenderGraphShaderNode::program, program);
    auto& materialNode = findOrAppend(shaderNode.materialNodes, &RenderGraphMaterialNode::material, material);
    auto& meshNode = findOrAppend(materialNode.meshNodes, &RenderGraphMeshNode::mesh, mesh);
    if (std::find(meshNode.instances.begin(), meshNode.instances.end(), instance) == meshNode.instances.end())
        meshNode.instances.push_back(instance);
}

void removeFromRenderGraph(RenderGraph& graph, const MeshInstance* instance) {
    for (auto& shaderNode : graph)
        for (auto& materialNode : shaderNode->materialNodes)
            for (auto& meshNode : materialNode->meshNodes) std::erase(meshNode->instances, instance);
}

} // namespace Engine::epriv
