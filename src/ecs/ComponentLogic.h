#pragma once
// The four logic components, ComponentLogic, ComponentLogic1, ComponentLogic2 and
// ComponentLogic3: each holds one callable run once per frame with the frame time. They differ
// only in their type id, and so in when their system runs within the frame: ComponentLogic before
// the bodies are refreshed, ComponentLogic1 after the bodies, ComponentLogic2 after the cameras,
// ComponentLogic3 after culling.
//
// A functor is a small struct whose call operator takes (component&, const float& dt). setFunctor
// binds it to a copy of the component taken at that moment, so set the user pointer first.

#include "ecs/ComponentBaseClass.h"
#include "ecs/ECS.h"
#include "ecs/ECSSystemCI.h"

#include <functional>
#include <utility>

namespace Engine::epriv {

/// The content shared by the four logic components; `Derived` is the component type itself, so
/// that the bound copy has the caller's type.
template <class Derived> class ComponentLogicBase : public ComponentBaseClass {
public:
    using Function = std::function<void(const float&)>;

    ComponentLogicBase(const Entity& owner, void* userPointer) : ComponentBaseClass(owner), m_UserPointer(userPointer) {}

    /// `function` becomes a callable that runs functor(copy, dt), with copy a copy of this
    /// component as it is now. Later changes to the component do not reach it.
    template <class Functor> void setFunctor(Functor functor) {
        Derived copy(static_cast<const Derived&>(*this));
        m_Function = [copy = std::move(copy), functor = std::move(functor)](const float& dt) mutable {
            functor(copy, dt);
        };
    }
    void setUserPointer(void* userPointer) { m_UserPointer = userPointer; }
    [[nodiscard]] void* getUserPointer() const { return m_UserPointer; }
    /// Runs the function; throws std::bad_function_call when there is none (moved from).
    void call(const float& dt) { m_Function(dt); }

private:
    void* m_UserPointer = nullptr;
    Function m_Function;
};

/// The update shared by the four logic systems: every component's function, in pool order,
/// with dt converted to float. Runs on the main thread.
template <class T> struct LogicUpdateFunction {
    void operator()(void* pool, const double& dt, Scene&) const {
        const float frameTime = static_cast<float>(dt);
        auto& components = poolCast<T>(pool);
        // By index, over the components present when the update started: a function that adds a
        // T (a spawned object with its own logic) moves the pool, and the new one first runs in
        // the next frame.
        const std::size_t count = components.size();
        for (std::size_t i = 0; i < count; ++i) components.dense()[i].call(frameTime);
    }
};

} // namespace Engine::epriv

#define QUORVO_LOGIC_COMPONENT(Name)                                                                 \
    class Name : public Engine::epriv::ComponentLogicBase<Name> {                                    \
    public:                                                                                          \
        template <class Functor>                                                                     \
        Name(const Entity& owner, Functor functor, void* userPointer = nullptr)                      \
            : ComponentLogicBase(owner, userPointer) {                                               \
            setFunctor(std::move(functor));                                                          \
        }                                                                                            \
    }

QUORVO_LOGIC_COMPONENT(ComponentLogic);
QUORVO_LOGIC_COMPONENT(ComponentLogic1);
QUORVO_LOGIC_COMPONENT(ComponentLogic3);
#undef QUORVO_LOGIC_COMPONENT

class ComponentLogic2;

namespace Engine::epriv {
/// The functor a camera's ComponentLogic2 starts with: does nothing.
struct ComponentLogic2_EmptyFunctor {
    void operator()(ComponentLogic2&, const float&) const {}
};
} // namespace Engine::epriv

class ComponentLogic2 : public Engine::epriv::ComponentLogicBase<ComponentLogic2> {
public:
    template <class Functor>
    ComponentLogic2(const Entity& owner, Functor functor, void* userPointer = nullptr)
        : ComponentLogicBase(owner, userPointer) {
        setFunctor(std::move(functor));
    }
    /// No user pointer, and the empty functor.
    explicit ComponentLogic2(const Entity& owner) : ComponentLogicBase(owner, nullptr) {
        setFunctor(Engine::epriv::ComponentLogic2_EmptyFunctor());
    }
};

namespace Engine::epriv {

#define QUORVO_LOGIC_SYSTEM(Name)                                                                    \
    using Name##_UpdateFunction = LogicUpdateFunction<::Name>;                                      \
    using Name##_ComponentAddedToEntityFunction = FunctorComponentEmpty;                             \
    using Name##_EntityAddedToSceneFunction = FunctorEntityEmpty;                                    \
    using Name##_SceneEnteredFunction = FunctorSceneEmpty;                                           \
    using Name##_SceneLeftFunction = FunctorSceneEmpty;                                              \
    struct Name##_System final : ECSSystemCI {                                                      \
        Name##_System();                                                                             \
    }

QUORVO_LOGIC_SYSTEM(ComponentLogic);
QUORVO_LOGIC_SYSTEM(ComponentLogic1);
QUORVO_LOGIC_SYSTEM(ComponentLogic2);
QUORVO_LOGIC_SYSTEM(ComponentLogic3);
#undef QUORVO_LOGIC_SYSTEM

} // namespace Engine::epriv
