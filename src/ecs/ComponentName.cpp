/*
 * Installs empty functors for all five notifications of the name system, so names cost no
 * per-frame work, and empties a name when its component is destroyed.
 */
#include "ecs/ComponentName.h"

ComponentName::~ComponentName() { m_Name.clear(); }

namespace Engine::epriv {

ComponentName_System::ComponentName_System() {
    setUpdateFunction(ComponentName_UpdateFunction());
    setOnComponentAddedToEntityFunction(ComponentName_ComponentAddedToEntityFunction());
    setOnEntityAddedToSceneFunction(ComponentName_EntityAddedToSceneFunction());
    setOnSceneEnteredFunction(ComponentName_SceneEnteredFunction());
    setOnSceneLeftFunction(ComponentName_SceneLeftFunction());
}

} // namespace Engine::epriv
