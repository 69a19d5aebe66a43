#include "ecs/ComponentModel.h"

namespace Engine::epriv {

void ComponentModel_UpdateFunction::operator()(void*, const double&, Scene&) const {}
void ComponentModel_EntityAddedToSceneFunction::operator()(void*, Entity&, Scene&) const {}

ComponentModel_System::ComponentModel_System() {
    setUpdateFunction(ComponentModel_UpdateFunction());
    setOnComponentAddedToEntityFunction(ComponentModel_ComponentAddedToEntityFunction());
    setOnEntityAddedToSceneFunction(ComponentModel_EntityAddedToSceneFunction());
    setOnSceneEnteredFunction(ComponentModel_SceneEnteredFunction());
    setOnSceneLeftFunction(ComponentModel_SceneLeftFunction());
}

} // namespace Engine::epriv
