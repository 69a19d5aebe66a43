#pragma once
// ComponentCamera: a camera's view and projection matrices and its six frustum planes.
//
// Current state: the data only, stored from the constructor's perspective parameters; the
// matrices stay identity and the system's five functors are named and installed but do nothing.
// lookAt, setProjection, the frustum planes, sphereIntersectTest, the parallel per-frame refresh
// and the resize hook are still to come.

#include "ecs/ComponentBaseClass.h"
#include "ecs/ECSSystemCI.h"

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <array>

class ComponentCamera : public ComponentBaseClass {
public:
    /// A perspective camera; `angleDegrees` is the vertical field of view.
    ComponentCamera(const Entity& owner, float angleDegrees, float aspectRatio, float nearPlane, float farPlane);

    unsigned type = 0; ///< 0 = perspective, anything else = orthographic
    glm::vec3 eye{0.0f};
    glm::vec3 up{0.0f, 1.0f, 0.0f};
    glm::mat4 viewMatrix{1.0f};
    glm::mat4 viewMatrixNoTranslation{1.0f};
    glm::mat4 projectionMatrix{1.0f};
    std::array<glm::vec4, 6> planes{}; ///< left, right, bottom, top, near, far
    float nearPlane = 0.0f;
    float farPlane = 0.0f;
    float bottom = 0.0f;
    float top = 0.0f;
    float angle = 0.0f;       ///< perspective: vertical field of view in radians; orthographic: left
    float aspectRatio = 0.0f; ///< perspective: width / height; orthographic: right
};

namespace Engine::epriv {

/// Per frame: refresh each camera, in parallel (not yet: does nothing).
struct ComponentCamera_UpdateFunction {
    void operator()(void* pool, const double& dt, Scene& scene) const;
};
struct ComponentCamera_ComponentAddedToEntityFunction {
    void operator()(void* component, Entity& entity) const {}
};
struct ComponentCamera_EntityAddedToSceneFunction {
    void operator()(void* pool, Entity& entity, Scene& scene) const {}
};
struct ComponentCamera_SceneEnteredFunction {
    void operator()(void* pool, Scene& scene) const {}
};
struct ComponentCamera_SceneLeftFunction {
    void operator()(void* pool, Scene& scene) const {}
};

struct ComponentCamera_System final : ECSSystemCI {
    ComponentCamera_System();
};

} // namespace Engine::epriv
