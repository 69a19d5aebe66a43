#pragma once
// Camera: the game object that owns a camera. Its entity carries, in this order, a perspective
// ComponentCamera, a plain ComponentBody and a ComponentLogic2 whose function the game replaces
// to steer the camera (its user pointer is the Camera). Making it a scene's active camera is the
// game's choice. Main thread only.

#include "ecs/EntityWrapper.h"

namespace Engine {
class Scene;
}

class Camera : public EntityWrapper {
public:
    /// Builds the three components in `scene`; the view looks from the body's position along
    /// its forward vector (from the origin down -Z for a new body).
    Camera(float angleDegrees, float aspectRatio, float nearPlane, float farPlane, Engine::Scene& scene);
    ~Camera() override;
    Camera(const Camera&) = delete; // its logic component points at it
    Camera& operator=(const Camera&) = delete;
};
