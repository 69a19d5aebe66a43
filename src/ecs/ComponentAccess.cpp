/*
 * Hands destruction to the owning scene's registry, or returns false without one.
 */
#include "ecs/ComponentAccess.h"

#include "ecs/Scene.h"

namespace Engine {

bool destroyEntity(const Entity& entity) {
    epriv::ECS<Entity>* ecs = epriv::ecsOf(entity);
    return ecs && ecs->destroyEntity(entity);
}

} // namespace Engine
