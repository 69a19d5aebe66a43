#pragma once
// Component access through the entity alone: the owning scene is found from the entity's sceneID,
// so components of any created scene can be read and added, not only those of the current one.

#include "core/EngineGlobals.h"
#include "ecs/ECS.h"
#include "ecs/Entity.h"
#include "ecs/Scene.h"
#include "ecs/SceneManager.h"

#include <utility>

namespace Engine {

namespace epriv {
/// The registry of the scene that owns `entity`, or null (null entity, unknown scene, no
/// scene list).
inline ECS<Entity>* ecsOf(const Entity& entity) {
    const SceneManager* sceneList = Core::sceneManager;
    if (sceneList == nullptr || entity.ID == 0) return nullptr;
    const auto& scenes = sceneList->scenes();
    const std::uint32_t index = entity.sceneID - 1u; // scene id 0 wraps past the end
    if (index >= scenes.size()) return nullptr;
    Scene* scene = scenes[index].get();
    return scene ? &scene->ecs() : nullptr;
}
} // namespace epriv

/**
 * @brief The entity's T, or null.
 * @warning Valid only until the next add or remove of T in the entity's scene: use it at once
 *          and never store it.
 */
template <class T> [[nodiscard]] T* getComponent(const Entity& entity) {
    epriv::ECS<Entity>* ecs = epriv::ecsOf(entity);
    return ecs ? ecs->getComponent<T>(entity) : nullptr;
}

/**
 * @brief Constructs a T for `entity` from (entity, args...).
 * @return The new component, or null when the entity already has a T or has no scene.
 * @warning Valid only until the next add or remove of T in the entity's scene.
 */
template <class T, class... Args> T* addComponent(Entity& entity, Args&&... args) {
    epriv::ECS<Entity>* ecs = epriv::ecsOf(entity);
    return ecs ? ecs->addComponent<T>(entity, std::forward<Args>(args)...) : nullptr;
}

/**
 * @brief Schedules `entity` for destruction at the end of its scene's next update: its
 *        components are removed and its slot is recycled with a new version.
 * @return false when `entity` is not a live entity (null, stale, already scheduled).
 */
bool destroyEntity(const Entity& entity);

} // namespace Engine
