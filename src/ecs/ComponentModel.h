#pragma once
// ComponentModel: makes an entity drawable through the mesh instances it owns.
//
// Current state: the data only (an empty instance list, radius 0); the system's five functors are
// named and installed but do nothing. The constructors taking a mesh and a material,
// addMeshInstance, owning and deleting the instances, the bounding radius, the parallel culling
// and entering instances into the scene's render graph are still to come.

#include "ecs/ComponentBaseClass.h"
#include "ecs/ECSSystemCI.h"

#include <glm/vec3.hpp>

#include <vector>

namespace Engine {
class MeshInstance;
}

class ComponentModel : public ComponentBaseClass {
public:
    explicit ComponentModel(const Entity& owner) : ComponentBaseClass(owner) {}
    ComponentModel(const ComponentModel&) = delete; // will own its instances
    ComponentModel& operator=(const ComponentModel&) = delete;
    ComponentModel(ComponentModel&&) noexcept = default;
    ComponentModel& operator=(ComponentModel&&) noexcept = default;
    ~ComponentModel() override = default;

    [[nodiscard]] std::size_t getNumModels() const { return meshInstances.size(); }
    [[nodiscard]] float radius() const { return m_Radius; }
    [[nodiscard]] const glm::vec3& radiusBox() const { return m_RadiusBox; }

private:
    std::vector<Engine::MeshInstance*> meshInstances; // in the order added; index = position
    float m_Radius = 0.0f;
    glm::vec3 m_RadiusBox{0.0f};
};

namespace Engine::epriv {

/// Per frame: cull each model against the scene's active camera, in parallel (not yet).
struct ComponentModel_UpdateFunction {
    void operator()(void* pool, const double& dt, Scene& scene) const;
};
struct ComponentModel_ComponentAddedToEntityFunction {
    void operator()(void* component, Entity& entity) const {}
};
/// Enter the entity's mesh instances into the scene's render graphs (not yet).
struct ComponentModel_EntityAddedToSceneFunction {
    void operator()(void* pool, Entity& entity, Scene& scene) const;
};
struct ComponentModel_SceneEnteredFunction {
    void operator()(void* pool, Scene& scene) const {}
};
struct ComponentModel_SceneLeftFunction {
    void operator()(void* pool, Scene& scene) const {}
};

struct ComponentModel_System final : ECSSystemCI {
    ComponentModel_System();
};

} // namespace Engine::epriv
