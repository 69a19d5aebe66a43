#include "ecs/ComponentAccess.h"

#include "ecs/Scene.h"

namespace Engine {

namespace epriv {
ECS<Entity>* ecsOf(const Entity& entity) {
    const ResourceManager* resources = Core::resourceManager;
    if (resources == nullptr || entity.ID == 0) return nullptr;
    Scene* scene = resources->getSceneByID(entity.sceneID);
    return scene ? &scene->ecs() : nullptr;
}
} // namespace epriv

bool destroyEntity(const Entity& entity) {
    epriv::ECS<Entity>* ecs = epriv::ecsOf(entity);
    return ecs && ecs->destroyEntity(entity);
}

} // namespace Engine
