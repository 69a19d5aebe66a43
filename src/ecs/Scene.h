#pragma once
// Scene: a named world of entities. Constructing a scene enters it in the ResourceManager's scene
// list, which owns it from then on; its id is its position in that list plus one.

#include "core/Event.h"
#include "resources/EngineResource.h"

#include <cstdint>
#include <string>

namespace Engine {

class Scene : public EngineResource, public EventObserver {
public:
    explicit Scene(const std::string& name);
    ~Scene() override;

    /// The scene's own per-frame logic, run after the entity-added notifications and before
    /// the systems.
    virtual void update(const double& dt);

    /// One frame of the scene: notifications, `update`, systems, removal of destroyed entities.
    void updateFrame(const double& dt);

    /// Called by the scene change when this scene becomes current / stops being current.
    void onSceneEntered();
    void onSceneLeft();

    /// The window changed size: cameras follow the new aspect ratio.
    void onResize(unsigned width, unsigned height);

    [[nodiscard]] std::uint32_t id() const { return m_ID; }

private:
    std::uint32_t m_ID = 0;
};

} // namespace Engine
