#include "ecs/RenderGraph.h"

#include "core/EngineGlobals.h"
#include "core/ThreadManager.h"
#include "ecs/ComponentBody.h"
#include "ecs/ComponentModel.h"
#include "ecs/ComponentAccess.h"
#include "resources/Mesh.h"
#include "ecs/MeshInstance.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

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
    if (meshNode.members.insert(instance).second) meshNode.instances.push_back(instance);
}

namespace {

// Below this many instances a mesh node's keys are computed on the calling thread: handing them
// to the workers would cost more than it saves.
constexpr std::size_t PARALLEL_SORT_KEYS = 4096;

// The sort key of an instance that will not be drawn this frame.
constexpr float UNSEEN = std::numeric_limits<float>::infinity();

// Runs work(begin, end) over [0, size) in one range per worker of the pool and waits for them;
// without a pool, for few items or while the pool has other jobs, in one range on this thread.
// The sort runs inside the frame's drawing: waiting for a pending load there would also run its
// completion callback (a GPU upload) between two draws.
template <class Work> void forRangesInParallel(std::size_t size, const Work& work) {
    ThreadManager* pool = Core::threadManager;
    if (pool == nullptr || size < PARALLEL_SORT_KEYS || pool->getPendingJobCount() != 0) {
        work(std::size_t(0), size);
        return;
    }
    const std::size_t ranges = pool->getWorkerCount();
    for (std::size_t r = 0; r < ranges; ++r)
        pool->addJob([&work, begin = size * r / ranges, end = size * (r + 1) / ranges] { work(begin, end); });
    pool->waitForAll();
}

} // namespace

void RenderGraphShaderNode::sort(const glm::vec3& cameraPosition) {
    const auto distance = [&cameraPosition](const MeshInstance* instance) {
        const Entity owner = instance->owner();
        const ComponentBody* body = getComponent<ComponentBody>(owner);
        const ComponentModel* model = getComponent<ComponentModel>(owner);
        const glm::vec3 position = body ? body->position() : glm::vec3(0.0f);
        const float radius = model ? model->radius() : 0.0f;
        return std::abs(glm::distance(position, cameraPosition) - radius);
    };
    for (auto& materialNode : materialNodes) {
        for (auto& meshNode : materialNode->meshNodes) {
            auto& keyed = meshNode->sortScratch;
            const auto& instances = meshNode->instances;
            keyed.resize(instances.size());
            // Each key reads the owner's body and model at random places in memory: the workers
            // share that out while the components stay untouched. Instances that failed this
            // frame's culling are not drawn, so their order does not matter: they go last unread.
            forRangesInParallel(instances.size(), [&keyed, &instances, &distance](std::size_t begin, std::size_t end) {
                for (std::size_t i = begin; i < end; ++i) {
                    MeshInstance* instance = instances[i];
                    keyed[i] = {instance->passedRenderCheck ? distance(instance) : UNSEEN, instance};
                }
            });
            // Where nothing moved since the last frame the order still holds: checking is linear,
            // sorting is not.
            const auto nearer = [](const auto& a, const auto& b) { return a.first < b.first; };
            if (std::is_sorted(keyed.begin(), keyed.end(), nearer)) continue;
            std::sort(keyed.begin(), keyed.end(), nearer);
            for (std::size_t i = 0; i < keyed.size(); ++i) meshNode->instances[i] = keyed[i].second;
        }
    }
}

void removeFromRenderGraph(RenderGraph& graph, const MeshInstance* instance) {
    for (auto& shaderNode : graph)
        for (auto& materialNode : shaderNode->materialNodes)
            for (auto& meshNode : materialNode->meshNodes)
                if (meshNode->members.erase(instance) != 0) std::erase(meshNode->instances, instance);
}

} // namespace Engine::epriv
