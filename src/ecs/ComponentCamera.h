#pragma once
// ComponentCamera: a camera's view and projection matrices and its six frustum planes. The view
// changes only through lookAt; the projection follows the type and parameters (setProjection);
// the planes are recomputed once per frame by the camera system, in parallel chunks. A window
// resize gives every perspective camera the new aspect ratio (resizeCameras).
//
// Matrices are column-major (element [column][row]). lookAt, setProjection and the resize run on
// the main thread; the plane update runs on the workers while the main thread waits.

#include "ecs/ComponentBaseClass.h"
#include "ecs/ECSComponentPool.h"
#include "ecs/ECSSystemCI.h"

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <array>
#include <cstdint>

class ComponentCamera : public ComponentBaseClass {
public:
    /// A perspective camera; `angleDegrees` is the vertical field of view. The view looks from
    /// the origin down -Z with +Y up; the planes are filled by the next camera-system update.
    ComponentCamera(const Entity& owner, float angleDegrees, float aspectRatio, float nearPlane, float farPlane);

    /// Stores eye and up, and builds the right-handed view (and its translation-free twin).
    void lookAt(const glm::vec3& eye, const glm::vec3& target, const glm::vec3& up);
    /// Recomputes projectionMatrix from the type and parameters (perspective: depth -1 to 1).
    void setProjection();
    /// Recomputes the six planes from projection * view: left, right, bottom, top, near, far,
    /// unit normals pointing out (a plane's value at a point is its signed distance).
    void updatePlanes();
    /**
     * @brief Where a sphere lies against the frustum.
     * @return 0 outside (or radius not above 0), 1 inside, 2 crossing a plane. A plane counts as
     *         passed only when the centre is more than twice the radius beyond it.
     */
    [[nodiscard]] std::uint32_t sphereIntersectTest(const glm::vec3& center, float radius) const;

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

// Inline: culling calls it once per instance of every model each frame.
inline std::uint32_t ComponentCamera::sphereIntersectTest(const glm::vec3& center, float radius) const {
    if (!(radius > 0.0f)) return 0;
    // All six planes without an early exit: which plane rejects a sphere varies from one sphere
    // to the next, and a mispredicted branch costs more than the remaining planes.
    const float passed = 2.0f * radius;
    bool outside = false;
    bool crossing = false;
    for (const glm::vec4& p : planes) {
        const float s = p.x * center.x + p.y * center.y + p.z * center.z + p.w;
        outside |= s > passed;
        crossing |= s > 0.0f;
    }
    if (outside) return 0;
    return crossing ? 2 : 1;
}

namespace Engine::epriv {

/// The window became `width` x `height`: every perspective camera of `cameras` takes the aspect
/// ratio width / height, and every camera recomputes its projection. A zero height (a minimised
/// window) keeps the aspect ratios.
void resizeCameras(ECSComponentPool<Entity, ComponentCamera>& cameras, unsigned width, unsigned height);

/// Per frame: every camera's planes, in parallel chunks on the worker pool.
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
