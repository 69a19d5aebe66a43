#pragma once
// Scene: a world. Owns one entity registry with a pool and a system for each of the eight
// component types, the render graphs of its four render stages, its light lists, the choice of
// active camera, a background colour and an optional skybox. Constructing a scene enters it in
// the ResourceManager's scene list, which owns it from then on; its id is its position in that
// list plus one. Games derive their scenes from it and override `update`.
//
// Main thread only (the parallel system updates read the active camera while it waits).

#include "core/Event.h"
#include "ecs/Entity.h"
#include "ecs/RenderGraph.h"
#include "ecs/SceneSkybox.h"
#include "resources/EngineResource.h"

#include <glm/vec3.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class Camera;
class SunLight;
class DirectionalLight;
class PointLight;
class SpotLight;
class RodLight;

namespace Engine {

class Skybox;
namespace epriv {
template <class TEntity> class ECS;
}

class Scene : public EngineResource, public EventObserver {
public:
    /// Registers the eight component types (on first use), builds their pools and systems, enters
    /// the scene list and subscribes to SceneChanged.
    explicit Scene(const std::string& name);
    ~Scene() override;
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    /// The scene's own per-frame logic, run after the entity-added notifications and before
    /// the systems.
    virtual void update(const double& dt);

    /// One frame of the scene: entity-added notifications, `update`, every system in
    /// component-type order, removal of the entities destroyed during the frame.
    void updateFrame(const double& dt);

    /// Called by the scene change when this scene becomes current / stops being current: every
    /// system hears of it, in component-type order.
    void onSceneEntered();
    void onSceneLeft();

    /// The window changed size: cameras follow the new aspect ratio.
    void onResize(unsigned width, unsigned height);

    [[nodiscard]] std::uint32_t id() const;

    [[nodiscard]] Camera* getActiveCamera() const;
    void setActiveCamera(Camera& camera);
    [[nodiscard]] const glm::vec3& getBackgroundColor() const;
    void setBackgroundColor(float r, float g, float b);
    [[nodiscard]] Skybox* skybox() const;
    /// Takes ownership; null removes (and deletes) the current skybox.
    template <class Sky> void setSkybox(std::unique_ptr<Sky> skybox) {
        Sky* drawn = skybox.get();
        adoptSkybox(std::unique_ptr<SceneSkybox>(std::move(skybox)), drawn);
    }
    void setSkybox(std::nullptr_t) { adoptSkybox(nullptr, nullptr); }

    [[nodiscard]] std::vector<SunLight*>& sunLights();
    [[nodiscard]] std::vector<DirectionalLight*>& directionalLights();
    [[nodiscard]] std::vector<PointLight*>& pointLights();
    [[nodiscard]] std::vector<SpotLight*>& spotLights();
    [[nodiscard]] std::vector<RodLight*>& rodLights();

    /// Moves every other body of the scene by minus the position of `center`'s body, then puts
    /// `center` at the origin. Does nothing when `center` has no body.
    void centerSceneToObject(const Entity& center);

    // For the engine's other parts ---------------------------------------------------------
    [[nodiscard]] epriv::ECS<Entity>& ecs() { return *m_ECS; }
    static constexpr unsigned RENDER_STAGE_COUNT = 4;
    /// The draw tree of `stage` (0 to 3).
    [[nodiscard]] const epriv::RenderGraph& renderGraph(unsigned stage) const;
    [[nodiscard]] epriv::RenderGraph& renderGraph(unsigned stage);
    /// Enters a mesh instance into the graph of `stage`; a stage beyond 3 or a null mesh is ignored.
    void addToRenderGraph(unsigned stage, ShaderP* program, Material* material, Mesh* mesh, MeshInstance* instance);
    /// Takes a mesh instance out of the graphs of every stage (a model being destroyed).
    void removeFromRenderGraphs(const MeshInstance* instance);

private:
    void adoptSkybox(std::unique_ptr<SceneSkybox> owner, Skybox* skybox);
    struct impl;
    std::unique_ptr<impl> m_i;
    // The registry inside m_i, reachable without a call: every component access through an
    // entity passes here.
    epriv::ECS<Entity>* m_ECS = nullptr;
};

} // namespace Engine
