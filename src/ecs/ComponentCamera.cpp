#include "ecs/ComponentCamera.h"

#include <glm/trigonometric.hpp>

ComponentCamera::ComponentCamera(const Entity& owner, float angleDegrees, float aspectRatio_, float nearPlane_,
                                 float farPlane_)
    : ComponentBaseClass(owner), nearPlane(nearPlane_), farPlane(farPlane_), angle(glm::radians(angleDegrees)),
      aspectRatio(aspectRatio_) {}

namespace Engine::epriv {

void ComponentCamera_UpdateFunction::operator()(void*, const double&, Scene&) const {}

ComponentCamera_System::ComponentCamera_System() {
    setUpdateFunction(ComponentCamera_UpdateFunction());
    setOnComponentAddedToEntityFunction(ComponentCamera_ComponentAddedToEntityFunction());
    setOnEntityAddedToSceneFunction(ComponentCamera_EntityAddedToSceneFunction());
    setOnSceneEnteredFunction(ComponentCamera_SceneEnteredFunction());
    setOnSceneLeftFunction(ComponentCamera_SceneLeftFunction());
}

} // namespace Engine::epriv
