#pragma once
// ECSSystem: the behaviour of one component type in one scene. A system has no code of its own:
// each of its five notifications forwards to a function object copied from an ECSSystemCI.

#include "ecs/ComponentTypeID.h"
#include "ecs/ECSComponentPool.h"
#include "ecs/ECSSystemCI.h"

namespace Engine::epriv {

template <class TEntity> class ECS;
template <class TEntity, class... Ts> class ECSSystem;

template <class TEntity> class ECSSystem<TEntity> {
public:
    ECSSystem() = default;
    virtual ~ECSSystem() = default;
    ECSSystem(const ECSSystem&) = delete;
    ECSSystem& operator=(const ECSSystem&) = delete;

    virtual void onUpdate(const double& dt, Scene& scene) = 0;
    virtual void onComponentAddedToEntity(void* component, TEntity& entity) = 0;
    virtual void onEntityAddedToScene(TEntity& entity, Scene& scene) = 0;
    virtual void onSceneLeft(Scene& scene) = 0;
    virtual void onSceneEntered(Scene& scene) = 0;
};

/// The system of component type T. Calling a notification whose function object is empty
/// throws std::bad_function_call; ECSSystemCI never leaves one empty.
template <class TEntity, class T> class ECSSystem<TEntity, T> final : public ECSSystem<TEntity> {
public:
    /// Copies the functors out of `ci`; the pool of T must already exist in `ecs`.
    ECSSystem(const ECSSystemCI& ci, ECS<TEntity>& ecs)
        : updateFunction(ci.onUpdate.functor), componentAddedFunction(ci.onComponentAddedToEntity.functor),
          entityAddedFunction(ci.onEntityAddedToScene.functor), sceneEnteredFunction(ci.onSceneEntered.functor),
          sceneLeftFunction(ci.onSceneLeft.functor), pool(&ecs.template componentPool<T>()) {}

    void onUpdate(const double& dt, Scene& scene) override { updateFunction(pool, dt, scene); }
    void onComponentAddedToEntity(void* component, TEntity& entity) override { componentAddedFunction(component, entity); }
    void onEntityAddedToScene(TEntity& entity, Scene& scene) override { entityAddedFunction(pool, entity, scene); }
    void onSceneLeft(Scene& scene) override { sceneLeftFunction(pool, scene); }
    void onSceneEntered(Scene& scene) override { sceneEnteredFunction(pool, scene); }

private:
    UpdateFunction updateFunction;
    ComponentFunction componentAddedFunction;
    EntityFunction entityAddedFunction;
    SceneFunction sceneEnteredFunction;
    SceneFunction sceneLeftFunction;
    ECSComponentPool<TEntity, T>* pool;
};

} // namespace Engine::epriv
