#pragma once
// EntityWrapper: the base of game objects. Its constructor creates an entity in a scene; derived
// constructors add the components the object needs. Destroying a wrapper leaves the entity and
// its components in the scene.

#include "ecs/ComponentAccess.h"
#include "ecs/Entity.h"

#include <utility>

namespace Engine {
class Scene;
}

class EntityWrapper {
public:
    explicit EntityWrapper(Engine::Scene& scene);
    /// Forgets the entity (it stays in its scene).
    virtual ~EntityWrapper();
    EntityWrapper(const EntityWrapper&) = delete; // one wrapper per game object
    EntityWrapper& operator=(const EntityWrapper&) = delete;

    [[nodiscard]] Entity entity() const { return m_Entity; }

    /**
     * @brief Adds a T to this object's entity.
     * @return The new component or null (already present).
     * @warning Use the pointer at once; it is invalidated by the next add or remove of T.
     */
    template <class T, class... Args> T* addComponent(Args&&... args) {
        return Engine::addComponent<T>(m_Entity, std::forward<Args>(args)...);
    }
    /// @warning Use the pointer at once; it is invalidated by the next add or remove of T.
    template <class T> [[nodiscard]] T* getComponent() const { return Engine::getComponent<T>(m_Entity); }

protected:
    Entity m_Entity;
};
