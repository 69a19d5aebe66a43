/*
 * Sets up the four logic systems, which differ only in the component type whose functions they
 * run; each constructor passes its type to one shared template.
 */
#include "ecs/ComponentLogic.h"

namespace Engine::epriv {

namespace {
template <class T> void installLogicFunctors(ECSSystemCI& ci) {
    // The one function here with work to do; the other four notifications get empty functors.
    ci.setUpdateFunction(LogicUpdateFunction<T>());
    ci.setOnComponentAddedToEntityFunction(FunctorComponentEmpty());
    ci.setOnEntityAddedToSceneFunction(FunctorEntityEmpty());
    ci.setOnSceneEnteredFunction(FunctorSceneEmpty());
    ci.setOnSceneLeftFunction(FunctorSceneEmpty());
}
} // namespace

ComponentLogic_System::ComponentLogic_System() { installLogicFunctors<ComponentLogic>(*this); }
ComponentLogic1_System::ComponentLogic1_System() { installLogicFunctors<ComponentLogic1>(*this); }
ComponentLogic2_System::ComponentLogic2_System() { installLogicFunctors<ComponentLogic2>(*this); }
ComponentLogic3_System::ComponentLogic3_System() { installLogicFunctors<ComponentLogic3>(*this); }

} // namespace Engine::epriv
