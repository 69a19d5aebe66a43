#pragma once
// ComponentModel: makes an entity drawable. It owns the entity's mesh instances (a mesh with a
// material and a local offset, scale and rotation each) and a bounding sphere around all of them.
// Adding an instance enters it into the render graph of the owner's scene, where the renderer
// finds it. Once per frame the model system culls every instance against the scene's active
// camera, in parallel chunks, and sets the instance's passed-culling flag, which the renderer obeys.
//
// Adding instances and computing the radius run on the main thread; the culling runs on the
// workers while the main thread waits, each chunk writing only its own models' instances.

#include "ecs/ComponentBaseClass.h"
#include "ecs/ECSSystemCI.h"
#include "resources/Handle.h"

#include <glm/vec3.hpp>

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace Engine {
class Mesh;
class Material;
class MeshInstance;
} // namespace Engine
class ComponentCamera;

class ComponentModel : public ComponentBaseClass {
public:
    /// A model of one instance of `mesh` with the material named by `material` (the null handle
    /// gives no material).
    ComponentModel(const Entity& owner, Engine::Mesh* mesh, Engine::Handle material);
    /// The same with the mesh named by a handle.
    ComponentModel(const Entity& owner, Engine::Handle mesh, Engine::Handle material);
    /// A model without instances.
    explicit ComponentModel(const Entity& owner);
    /// Takes every instance out of the owner's scene's render graphs (when that scene still
    /// exists) and deletes it.
    ~ComponentModel() override;
    ComponentModel(const ComponentModel&) = delete; // owns its instances
    ComponentModel& operator=(const ComponentModel&) = delete;
    ComponentModel(ComponentModel&&) noexcept;
    ComponentModel& operator=(ComponentModel&&) noexcept;

    /**
     * @brief Appends an instance of `mesh` with `material` and the default program, enters it into
     * render stage 0 of the owner's scene and recomputes the radius.
     * @return the index of the new instance.
     */
    std::uint32_t addMeshInstance(Engine::Mesh* mesh, Engine::Material* material);
    /// The instance at `index` (std::out_of_range beyond the count).
    [[nodiscard]] Engine::MeshInstance* getMeshInstance(std::size_t index) const;
    [[nodiscard]] std::size_t getNumModels() const { return meshInstances.size(); }
    /**
     * @brief Moves the instance at `index` to render stage `stage` (0 and 1: the geometry pass,
     * unsorted and sorted; 2 and 3: drawn after lighting, unsorted and sorted): it leaves every
     * graph of its scene and enters the graph of its new stage only.
     * @throws std::out_of_range for an index beyond the count; a stage beyond 3 is ignored.
     */
    void setRenderStage(std::size_t index, std::uint32_t stage);

    /**
     * @brief Radius of a sphere around the owner's position holding every instance, and the
     * per-axis extent, both scaled by the largest component of the owner body's scale. A mesh
     * still loading has no size yet; culling computes them again once every mesh has loaded.
     */
    void calculateRadius();
    [[nodiscard]] float radius() const { return m_Radius; }
    [[nodiscard]] const glm::vec3& radiusBox() const { return m_RadiusBox; }

    /**
     * @brief Sets each instance's passed-culling flag: visible, not outside the camera's frustum
     * (the model's whole radius around body position + instance position) and no farther than
     * 1100 radii from the camera's body. A model whose owner has no body fails.
     * @param bodyPosition the owner body's position, or null when it has no body.
     */
    void cull(const glm::vec3* bodyPosition, const ComponentCamera& camera, const glm::vec3& cameraPosition,
              double dt);

private:
    std::vector<std::unique_ptr<Engine::MeshInstance>> meshInstances; // in the order added; index = position
    float m_Radius = 0.0f;
    glm::vec3 m_RadiusBox{0.0f};
    bool m_RadiusAwaitsMeshes = false; // a mesh was not loaded when the radius was computed
    /// The sum of the meshes' data generations when the radius was computed: a mesh that took
    /// new data since (a reload) moves it, and culling computes the radius again.
    std::uint32_t m_MeshGenerations = 0;
    [[nodiscard]] std::uint32_t meshGenerations() const;
};

namespace Engine::epriv {

/// How many bounding radii away from the camera a model is still drawn.
inline constexpr float MODEL_DRAW_DISTANCE_RADII = 1100.0f;

/// Per frame: cull each model against the scene's active camera, in parallel chunks.
struct ComponentModel_UpdateFunction {
    void operator()(void* pool, const double& dt, Scene& scene) const;
};
struct ComponentModel_ComponentAddedToEntityFunction {
    void operator()(void* component, Entity& entity) const {}
};
/// Enters the entity's mesh instances into the scene's render graphs (each at its own stage).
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
