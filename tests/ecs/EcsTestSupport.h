#pragma once
// Shared set-up of the ECS tests: the managers a scene needs, a system construction info that
// records every notification it receives, and meshes made from corners without a context.

#include "core/EventManager.h"
#include "ecs/ECS.h"
#include "ecs/ECSSystemCI.h"
#include "ecs/Scene.h"
#include "ecs/SceneManager.h"
#include "resources/Mesh.h"
#include "resources/MeshImportedData.h"
#include "resources/ResourceManager.h"

#include <glm/vec3.hpp>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace Engine::test {

/// An event manager, a resource manager and the scene list that owns the scenes made by
/// makeScene.
class SceneFixture : public ::testing::Test {
protected:
    Scene& makeScene(const std::string& name) { return *new Scene(name); }

    epriv::EventManager events; // outlives the scenes, which unsubscribe on destruction
    ResourceManager resources;
    SceneManager scenes;
};

/// A construction info whose five functors append "<tag> <what> <detail>" to `log`.
inline epriv::ECSSystemCI recordingSystem(const std::string& tag, std::vector<std::string>& log) {
    epriv::ECSSystemCI ci;
    ci.setUpdateFunction([tag, &log](void*, const double&, Scene& s) { log.push_back(tag + " update " + s.name()); });
    ci.setOnComponentAddedToEntityFunction(
        [tag, &log](void*, Entity& e) { log.push_back(tag + " component " + std::to_string(e.ID)); });
    ci.setOnEntityAddedToSceneFunction(
        [tag, &log](void*, Entity& e, Scene&) { log.push_back(tag + " added " + std::to_string(e.ID)); });
    ci.setOnSceneEnteredFunction([tag, &log](void*, Scene& s) { log.push_back(tag + " entered " + s.name()); });
    ci.setOnSceneLeftFunction([tag, &log](void*, Scene& s) { log.push_back(tag + " left " + s.name()); });
    return ci;
}

/// A mesh (never uploaded) of the triangles listed corner by corner.
inline std::unique_ptr<Mesh> meshFrom(std::vector<glm::vec3> corners) {
    auto mesh = std::make_unique<Mesh>();
    epriv::MeshImportedData in;
    in.points = std::move(corners);
    epriv::finalizeVertexData(*mesh, in, Mesh::DEFAULT_THRESHOLD);
    return mesh;
}

} // namespace Engine::test
