#pragma once
// ComponentBody: an entity's place in the world (position, rotation, scale, model matrix and the
// forward/right/up vectors).
//
// Current state: plain bodies only, with position and scale; the system's five functors are
// named and installed but do nothing yet. Physical bodies (PhysicsBodyData, Bullet rigid body),
// rotation, the per-frame refresh and the scene enter/leave reactions are still to come.

#include "ecs/ComponentBaseClass.h"
#include "ecs/ECSSystemCI.h"

#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include <memory>

/// The transform of a plain body.
struct PlainBodyData {
    glm::vec3 scale{1.0f, 1.0f, 1.0f};
    glm::vec3 position{0.0f, 0.0f, 0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f}; // w, x, y, z: the identity
    glm::mat4 modelMatrix{1.0f};
};

class ComponentBody : public ComponentBaseClass {
public:
    /// A plain body at the origin with the identity rotation and unit scale.
    explicit ComponentBody(const Entity& owner);
    ~ComponentBody() override;
    ComponentBody(const ComponentBody&) = delete; // owns its data
    ComponentBody& operator=(const ComponentBody&) = delete;
    ComponentBody(ComponentBody&&) noexcept = default;
    ComponentBody& operator=(ComponentBody&&) noexcept = default;

    [[nodiscard]] glm::vec3 position() const;
    /// Sets the position and the translation column of the model matrix at once.
    void setPosition(float x, float y, float z);
    void setPosition(const glm::vec3& p) { setPosition(p.x, p.y, p.z); }
    [[nodiscard]] glm::vec3 getScale() const;
    void setScale(float x, float y, float z);
    [[nodiscard]] glm::mat4 modelMatrix() const;
    [[nodiscard]] bool hasPhysics() const { return physics; }

    [[nodiscard]] const glm::vec3& forward() const { return m_Forward; }
    [[nodiscard]] const glm::vec3& right() const { return m_Right; }
    [[nodiscard]] const glm::vec3& up() const { return m_Up; }

private:
    std::unique_ptr<PlainBodyData> data; // null only in a moved-from body
    bool physics = false;
    glm::vec3 m_Forward{0.0f, 0.0f, -1.0f};
    glm::vec3 m_Right{1.0f, 0.0f, 0.0f};
    glm::vec3 m_Up{0.0f, 1.0f, 0.0f};
};

namespace Engine::epriv {

/// Per frame: refresh each body's transform, in parallel (not yet: does nothing).
struct ComponentBody_UpdateFunction {
    void operator()(void* pool, const double& dt, Scene& scene) const;
};
struct ComponentBody_ComponentAddedToEntityFunction {
    void operator()(void* component, Entity& entity) const {}
};
/// Rebuild a physical body's collision shape (not yet: does nothing).
struct ComponentBody_EntityAddedToSceneFunction {
    void operator()(void* pool, Entity& entity, Scene& scene) const;
};
/// Add each physical body's rigid body to the world (not yet: does nothing).
struct ComponentBody_SceneEnteredFunction {
    void operator()(void* pool, Scene& scene) const;
};
/// Remove each physical body's rigid body from the world (not yet: does nothing).
struct ComponentBody_SceneLeftFunction {
    void operator()(void* pool, Scene& scene) const;
};

struct ComponentBody_System final : ECSSystemCI {
    ComponentBody_System();
};

} // namespace Engine::epriv
