#include "ecs/RenderGraph.h"

#include "core/EngineGlobals.h"
#include "core/ThreadManager.h"
#include "ecs/ComponentBody.h"
#include "ecs/ComponentAccess.h"
#include "ecs/ParallelUpdate.h"
#include "resources/Mesh.h"
#include "ecs/MeshInstance.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <array>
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

// The sort key of an instance that will not be drawn this frame.
constexpr float UNSEEN = std::numeric_limits<float>::infinity();
// The key of a drawn instance whose distance is no finite number (an infinite radius from a huge
// scale, a NaN one, a body at infinity): after every finite key and before the culled ones, so
// that the keys keep a strict order (NaN compares with nothing) and the cut before the culled
// instances keeps every drawn one.
constexpr float FARTHEST_DRAWN = std::numeric_limits<float>::max();

float drawnKey(float distance) { return distance <= FARTHEST_DRAWN ? distance : FARTHEST_DRAWN; }

// The most ranges one node is split into.
constexpr std::size_t MAX_RANGES = 64;

// Runs work(range, begin, end) over [0, size) in consecutive ranges shared by the calling thread
// and the pool's idle workers (at most MAX_RANGES), and returns when all are done; without a pool,
// or for fewer items than a parallel update is worth, in one range on this thread. Returns the
// number of ranges, which depends only on the size and the pool. The pool's jobs (a model import)
// and their callbacks are left alone.
template <class Work> std::size_t forRangesInParallel(std::size_t size, const Work& work) {
    ThreadManager* pool = Core::threadManager;
    if (!worthUpdatingInParallel(pool, size)) {
        work(std::size_t(0), std::size_t(0), size);
        return 1;
    }
    const std::size_t ranges = std::min<std::size_t>(parallelChunkCount(size, pool->getWorkerCount()), MAX_RANGES);
    pool->forEachChunk(ranges, [&work, size, ranges](std::size_t r) { work(r, size * r / ranges, size * (r + 1) / ranges); });
    return ranges;
}

} // namespace

void RenderGraphShaderNode::sort(const glm::vec3& cameraPosition) {
    // The model's radius is kept in each of its instances: only the body is looked up.
    const auto distance = [&cameraPosition](const MeshInstance* instance) {
        const ComponentBody* body = getComponent<ComponentBody>(instance->owner());
        const glm::vec3 position = body ? body->position() : glm::vec3(0.0f);
        return std::abs(glm::distance(position, cameraPosition) - instance->modelRadius());
    };
    for (auto& materialNode : materialNodes) {
        for (auto& meshNode : materialNode->meshNodes) {
            auto& keyed = meshNode->sortScratch;
            const auto& instances = meshNode->instances;
            keyed.resize(instances.size());
            // Each key reads the owner's body and model at random places in memory: the workers
            // share that out while the components stay untouched. Instances that failed this
            // frame's culling are not drawn, so their order does not matter: they go last unread.
            forRangesInParallel(instances.size(), [&keyed, &instances, &distance](std::size_t, std::size_t begin, std::size_t end) {
                for (std::size_t i = begin; i < end; ++i) {
                    MeshInstance* instance = instances[i];
                    keyed[i] = {instance->passedRenderCheck ? drawnKey(distance(instance)) : UNSEEN, instance};
                }
            });
            // Where nothing moved since the last frame the order still holds: checking is linear,
            // sorting is not.
            const auto nearer = [](const auto& a, const auto& b) { return a.first < b.first; };
            meshNode->keysFresh = true;
            if (std::is_sorted(keyed.begin(), keyed.end(), nearer)) continue;
            std::sort(keyed.begin(), keyed.end(), nearer);
            for (std::size_t i = 0; i < keyed.size(); ++i) meshNode->instances[i] = keyed[i].second;
        }
    }
}

namespace {

enum DrawKind : std::uint8_t { NOT_DRAWN = 0, IN_RUN = 1, ON_ITS_OWN = 2 };

void prepareMeshNode(RenderGraphMeshNode& node, const glm::vec3& origin) {
    const auto& instances = node.instances;
    std::size_t size = instances.size();
    // Right after a sort the instances that failed culling are the last ones: they need not be
    // read again.
    if (node.keysFresh && node.sortScratch.size() == size)
        size = static_cast<std::size_t>(
            std::partition_point(node.sortScratch.begin(), node.sortScratch.end(),
                                 [](const std::pair<float, MeshInstance*>& k) { return k.first != UNSEEN; }) -
            node.sortScratch.begin());
    node.keysFresh = false;
    node.drawKinds.resize(size);
    std::array<std::uint32_t, MAX_RANGES> counts{};
    std::array<std::uint32_t, MAX_RANGES> offsets{};
    // First the kind of every instance and the records each range will write...
    const std::size_t ranges =
        forRangesInParallel(size, [&node, &instances, &counts](std::size_t r, std::size_t begin, std::size_t end) {
            std::uint32_t plain = 0;
            for (std::size_t i = begin; i < end; ++i) {
                const MeshInstance* instance = instances[i];
                DrawKind kind = NOT_DRAWN;
                if (instance->passedRenderCheck) kind = instance->drawsAsPlainInstance() ? IN_RUN : ON_ITS_OWN;
                node.drawKinds[i] = kind;
                plain += kind == IN_RUN ? 1 : 0;
            }
            counts[r] = plain;
        });
    std::uint32_t total = 0;
    for (std::size_t r = 0; r < ranges; ++r) {
        offsets[r] = total;
        total += counts[r];
    }
    // ...then the records, each range from its own offset. Same split, since the size is the same.
    node.records.resize(total);
    const auto writeRecords = [&node, &instances, &origin](std::uint32_t first, std::size_t begin, std::size_t end) {
        InstanceRecord* out = node.records.data() + first;
        for (std::size_t i = begin; i < end; ++i)
            if (node.drawKinds[i] == IN_RUN) instances[i]->writeInstanceRecord(*out++, origin);
    };
    forRangesInParallel(size, [&writeRecords, &offsets](std::size_t r, std::size_t begin, std::size_t end) {
        writeRecords(offsets[r], begin, end);
    });
    // The draws, in order: one per run of consecutive plain instances, one per other instance.
    node.steps.clear();
    std::uint32_t written = 0;
    bool inRun = false;
    for (std::size_t i = 0; i < size; ++i) {
        const std::uint8_t kind = node.drawKinds[i];
        if (kind == IN_RUN) {
            if (inRun) {
                ++node.steps.back().count;
            } else {
                node.steps.push_back({nullptr, written, 1});
                inRun = true;
            }
            ++written;
        } else if (kind == ON_ITS_OWN) {
            node.steps.push_back({instances[i], 0, 0});
            inRun = false;
        }
    }
    node.prepared = true;
}

} // namespace

void RenderGraphShaderNode::prepareInstances(const glm::vec3& origin) {
    for (auto& materialNode : materialNodes)
        for (auto& meshNode : materialNode->meshNodes) prepareMeshNode(*meshNode, origin);
}

void RenderGraphShaderNode::forgetPreparedInstances() {
    for (auto& materialNode : materialNodes)
        for (auto& meshNode : materialNode->meshNodes) meshNode->prepared = false;
}

void removeFromRenderGraph(RenderGraph& graph, const MeshInstance* instance) {
    for (auto& shaderNode : graph)
        for (auto& materialNode : shaderNode->materialNodes)
            for (auto& meshNode : materialNode->meshNodes)
                if (meshNode->members.erase(instance) != 0) {
                    std::erase(meshNode->instances, instance);
                    meshNode->prepared = false; // its steps may name the instance
                    meshNode->keysFresh = false;
                }
}

} // namespace Engine::epriv
