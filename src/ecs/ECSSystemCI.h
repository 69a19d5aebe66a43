#pragma once
// ECSSystemCI: the construction info of a system, i.e. the five function objects a system copies
// when it is built. Each holder starts with its do-nothing functor; a per-type subclass
// (`ComponentBody_System`, ...) installs its own functors in its constructor.

#include "ecs/Entity.h"

#include <functional>

namespace Engine {
class Scene;
}

namespace Engine::epriv {

/// update: (the system's pool, frame time in seconds, the scene)
using UpdateFunction = std::function<void(void*, const double&, Scene&)>;
/// component added: (the new component, its entity)
using ComponentFunction = std::function<void(void*, Entity&)>;
/// entity added to scene: (the system's pool, the entity, the scene)
using EntityFunction = std::function<void(void*, Entity&, Scene&)>;
/// scene entered / scene left: (the system's pool, the scene)
using SceneFunction = std::function<void(void*, Scene&)>;

template <class F> struct FunctorHolder {
    virtual ~FunctorHolder() = default;
    F functor;
};
struct FunctorUpdate : FunctorHolder<UpdateFunction> {};
struct FunctorComponent : FunctorHolder<ComponentFunction> {};
struct FunctorEntity : FunctorHolder<EntityFunction> {};
struct FunctorScene : FunctorHolder<SceneFunction> {};

struct FunctorUpdateEmpty {
    void operator()(void*, const double&, Scene&) const {}
};
struct FunctorComponentEmpty {
    void operator()(void*, Entity&) const {}
};
struct FunctorEntityEmpty {
    void operator()(void*, Entity&, Scene&) const {}
};
struct FunctorSceneEmpty {
    void operator()(void*, Scene&) const {}
};

struct ECSSystemCI {
    ECSSystemCI() {
        onUpdate.functor = FunctorUpdateEmpty();
        onComponentAddedToEntity.functor = FunctorComponentEmpty();
        onEntityAddedToScene.functor = FunctorEntityEmpty();
        onSceneEntered.functor = FunctorSceneEmpty();
        onSceneLeft.functor = FunctorSceneEmpty();
    }
    virtual ~ECSSystemCI() = default;

    template <class F> void setUpdateFunction(F f) { onUpdate.functor = std::move(f); }
    template <class F> void setOnComponentAddedToEntityFunction(F f) { onComponentAddedToEntity.functor = std::move(f); }
    template <class F> void setOnEntityAddedToSceneFunction(F f) { onEntityAddedToScene.functor = std::move(f); }
    template <class F> void setOnSceneEnteredFunction(F f) { onSceneEntered.functor = std::move(f); }
    template <class F> void setOnSceneLeftFunction(F f) { onSceneLeft.functor = std::move(f); }

    FunctorUpdate onUpdate;
    FunctorComponent onComponentAddedToEntity;
    FunctorEntity onEntityAddedToScene;
    FunctorScene onSceneEntered;
    FunctorScene onSceneLeft;
};

} // namespace Engine::epriv
