#pragma once
// ViewedModel: the model on show. One entity with a model holding one instance of every mesh,
// each with its own material from the file where it has one, else the viewer's surface, and a physical body (the world has no gravity, so it stays put) whose
// collision shape the physics debug lines draw: a box of the first mesh's half extents. A box,
// because Bullet's debug drawing leaves out the scaled hulls the engine builds for the ConvexHull
// and Compound kinds.
// The body sits at minus the model's centre, so the model is centred on the origin. With an
// animation name, every instance whose mesh's skeleton has that animation plays it in a loop.
//
// The mesh instances' animation queues only grow and shrink by finished loops, so another
// animation means another ViewedModel in place of this one (see ViewerScene::play). As with
// every EntityWrapper, destroying the object leaves the entity in the scene.
//
// Main thread only.

#include "ecs/EntityWrapper.h"

#include <glm/vec3.hpp>

#include <cstddef>
#include <string>
#include <vector>

namespace Engine {
class Material;
class Mesh;
class Scene;
} // namespace Engine

namespace Viewer {

class ViewedModel : public EntityWrapper {
public:
    /// `meshMaterials[i]` (when there and not null) draws mesh i; `material` the others.
    ViewedModel(Engine::Scene& scene, const std::vector<Engine::Mesh*>& meshes, Engine::Material* material,
                const glm::vec3& centre, const std::string& animation,
                const std::vector<Engine::Material*>& meshMaterials = {});
    ViewedModel(const ViewedModel&) = delete;
    ViewedModel& operator=(const ViewedModel&) = delete;

    /// The animation the instances play ("" for none).
    [[nodiscard]] const std::string& animation() const { return m_Animation; }
    /// How many instances play it.
    [[nodiscard]] std::size_t animatedInstances() const { return m_AnimatedInstances; }

private:
    std::string m_Animation;
    std::size_t m_AnimatedInstances = 0;
};

} // namespace Viewer
