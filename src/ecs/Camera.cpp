/*
 * Builds a camera entity whose first view is taken from its body, then attaches logic that starts
 * out empty.
 */
#include "ecs/Camera.h"

#include "ecs/ComponentBody.h"
#include "ecs/ComponentCamera.h"
#include "ecs/ComponentLogic.h"

Camera::Camera(float angleDegrees, float aspectRatio, float nearPlane, float farPlane, Engine::Scene& scene)
    : EntityWrapper(scene) {
    addComponent<ComponentCamera>(angleDegrees, aspectRatio, nearPlane, farPlane);
    if (ComponentBody* body = addComponent<ComponentBody>()) {
        const glm::vec3 position = body->position();
        // The view needs a target point, so forward is added to the position: (0, 0, 0) facing (0,
        // 0, -1) looks at (0, 0, -1).
        if (ComponentCamera* camera = getComponent<ComponentCamera>())
            camera->lookAt(position, position + body->forward(), body->up());
    }
    addComponent<ComponentLogic2>(Engine::epriv::ComponentLogic2_EmptyFunctor(), static_cast<void*>(this));
}

Camera::~Camera() = default;
