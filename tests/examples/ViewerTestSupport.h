#pragma once
// Shared set-up of the viewer's logic tests: a whole engine without window or OpenGL, and meshes
// that exist only on the CPU: boxes, optionally skinned to one bone of a two-node skeleton whose
// animations move the bone along a straight line.

#include "engine/EngineCore.h"
#include "resources/Mesh.h"
#include "resources/MeshSkeleton.h"
#include "resources/VertexData.h"

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace Viewer::test {

/// One bone, "bone", under the node "root", with animations that move it from the origin to
/// `travel` (per animation name) in `seconds`, at one tick per second.
inline std::unique_ptr<Engine::MeshSkeleton> slidingSkeleton(const std::vector<std::pair<std::string, glm::vec3>>& moves,
                                                            double seconds = 1.0) {
    auto skeleton = std::make_unique<Engine::MeshSkeleton>();
    auto root = std::make_shared<Engine::BoneNode>();
    root->Name = "root";
    auto bone = std::make_shared<Engine::BoneNode>();
    bone->Name = "bone";
    bone->Parent = root.get();
    root->Children.push_back(bone);
    skeleton->m_RootNode = root;
    skeleton->m_NumBones = 1;
    skeleton->m_BoneInfo.resize(1);
    skeleton->m_BoneMapping["bone"] = 0;
    for (const auto& [name, travel] : moves) {
        Engine::AnimationData animation;
        animation.TicksPerSecond = 1.0;
        animation.DurationInTicks = seconds;
        Engine::AnimationChannel& channel = animation.KeyframeMap["bone"];
        channel.PositionKeys = {{0.0, glm::vec3(0.0f)}, {seconds, travel}};
        skeleton->addAnimation(name, std::move(animation));
    }
    return skeleton;
}

class EngineTest : public ::testing::Test {
protected:
    EngineTest() : core(Engine::GameHooks{}, Engine::epriv::RunOptions{}) { core.physicsManager->setup(); }

    /// The eight corners of a box from `low` to `high`, in two triangles per face (36 indices),
    /// never uploaded. With a skeleton, every corner hangs on bone 0 with weight `weight`. The
    /// resource table owns the mesh.
    Engine::Mesh* boxMesh(const glm::vec3& low, const glm::vec3& high,
                          std::unique_ptr<Engine::MeshSkeleton> skeleton = nullptr, float weight = 1.0f) {
        auto* mesh = new Engine::Mesh();
        auto data = std::make_unique<Engine::VertexData>(skeleton ? Engine::VertexDataAnimated : Engine::VertexDataBasic);
        std::vector<glm::vec3> corners;
        for (const float x : {low.x, high.x})
            for (const float y : {low.y, high.y})
                for (const float z : {low.z, high.z}) corners.emplace_back(x, y, z);
        data->setData(0, corners);
        std::vector<std::uint16_t> indices;
        for (int i = 0; i < 36; ++i) indices.push_back(static_cast<std::uint16_t>(i % 8));
        data->setIndices(std::move(indices));
        if (skeleton) {
            data->setData(5, std::vector<glm::vec4>(corners.size(), glm::vec4(0.0f)));
            data->setData(6, std::vector<glm::vec4>(corners.size(), glm::vec4(weight, 0.0f, 0.0f, 0.0f)));
            mesh->setSkeleton(std::move(skeleton));
        }
        mesh->setVertexData(std::move(data));
        mesh->calculateRadius();
        core.resourceManager.addResource(mesh, Engine::ResourceType::Mesh);
        return mesh;
    }

    Engine::epriv::EngineCore core;
};

} // namespace Viewer::test
