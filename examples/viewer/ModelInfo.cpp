/*
 * Adds up vertex and triangle counts mesh by mesh, but gathers bone and animation names in sets
 * first, so a name shared by several skeletons counts once.
 */
#include "ModelInfo.h"

#include "resources/Mesh.h"
#include "resources/MeshSkeleton.h"
#include "resources/VertexData.h"

#include <algorithm>
#include <set>

namespace Viewer {

ModelInfo ModelInfo::of(const std::vector<Engine::Mesh*>& meshes) {
    ModelInfo info;
    std::set<std::string> boneNames;
    std::set<std::string> animationNames;
    for (const Engine::Mesh* mesh : meshes) {
        const Engine::VertexData* data = mesh ? mesh->getVertexData() : nullptr;
        if (data == nullptr) continue;
        info.vertices += data->counts.empty() ? 0 : data->counts[0];
        // Three indices make a triangle, so 36 indices add 12.
        info.triangles += data->indices.size() / 3;
        if (const Engine::MeshSkeleton* skeleton = mesh->getSkeleton()) {
            for (const auto& [name, index] : skeleton->m_BoneMapping) boneNames.insert(name);
            for (const auto& [name, animation] : skeleton->m_AnimationData) animationNames.insert(name);
        }
    }
    info.bones = boneNames.size();
    // A std::set iterates in ascending order, so the list comes out sorted, which the binary
    // search in hasAnimation depends on. Filling it in another order would make that search miss
    // names.
    info.animations.assign(animationNames.begin(), animationNames.end());
    return info;
}

bool ModelInfo::hasAnimation(const std::string& name) const {
    return std::binary_search(animations.begin(), animations.end(), name);
}

std::string ModelInfo::describe(const std::string& name, const std::string& playing) const {
    return name + ": " + std::to_string(vertices) + " vertices, " + std::to_string(triangles) + " triangles, " +
           std::to_string(bones) + " bones, animation: " + (playing.empty() ? std::string("none") : playing);
}

} // namespace Viewer
